// "Setup, Events": the row walk, the keyword dispatch, the one-line commands and the output name.
#include "ScenarioScript.h"

#include "Pieces.h"

#include "text/Failure.h"
#include "text/Parts.h"
#include "text/QMProcUtils.h"
#include "text/Simd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace std::string_view_literals;

namespace rs {

ScenarioScriptSettings::ScenarioScriptSettings(const Settings& s)
    : edNationTag_OOB(s.Text("edNationTag_OOB")),
      edName_OOB(s.Text("edName_OOB")),
      edAlias_OOB(s.Text("edAlias_OOB")),
      edParam0_OOB(s.Text("edParam0_OOB")),
      edArrival_OOB(s.Text("edArrival_OOB")),
      edRemoval_OOB(s.Text("edRemoval_OOB")),
      edFixed_OOB(s.Text("edFixed_OOB")),
      edRegionUID_OOB(s.Text("edRegionUID_OOB")),
      edEntrenched_OOB(s.Text("edEntrenched_OOB")),
      edinFort_OOB(s.Text("edinFort_OOB")),
      ed_NumOfHeadersCol_OOB(s.Text("ed_NumOfHeadersCol_OOB")),
      edFileName_OOB(s.Text("edFileName_OOB")) {}

namespace scenario {

void Add(Walk& w, std::initializer_list<std::u16string_view> parts) { w.Script.Add(parts.begin(), parts.size()); }

void AddList(Walk& w, std::u16string_view head, std::initializer_list<std::u16string_view> items) {
    std::array<std::u16string_view, ScriptLines::kMaxParts> parts;
    size_t n = 0;
    parts[n++] = head;
    for (const auto p : items) {
        if (n > 1) parts[n++] = u"|"sv;
        parts[n++] = p;
    }
    w.Script.Add(parts.data(), n);
}

void SelectRowFaction(const Row& r, Walk& w) {
    if (IsNull(r.Faction)) return;
    w.cuFaction = r.Faction;
    Add(w, {u"SelectFaction = "sv, r.Faction});
}

void SelectRowRegion(const Row& r, Walk& w) {
    if (IsNull(r.Region)) return;
    w.cuRegion = r.Region;
    Add(w, {u"SelectRegion = "sv, r.Region});
}

void FinishApplyCreate(const Row& r, Walk& w) {
    if (!IsNull(r.Name)) Add(w, {u"  SetName = "sv, r.Name});
    else Add(w, {u"  SetName = _genName"sv});
    Add(w, {u"  Apply"sv});
}

namespace {

// ---- The dispatch table ----------------------------------------------------------------

enum class Test { Equals, Prefix };
struct Keyword {
    Test test;
    std::u16string_view word;
};
Keyword Is(std::u16string_view w) { return {Test::Equals, w}; }
Keyword Begins(std::u16string_view w) { return {Test::Prefix, w}; }

enum class Value { None, Param0, Name };

// A row command: an optional line (empty line first, fixed text, value), then an optional handler.
struct Command {
    std::vector<Keyword> keywords;
    bool emptyFirst = false;
    std::u16string_view text;
    Value value = Value::None;
    Handler handler = nullptr;
    bool namesScript = false;  // Param0 is the script's file name (found before the walk)
};

Command Line(std::u16string_view keyword, bool emptyFirst, std::u16string_view text, Value value,
             Handler then = nullptr) {
    return {{Is(keyword)}, emptyFirst, text, value, then};
}
Command Call(std::vector<Keyword> keywords, Handler h) { return {std::move(keywords), false, {}, Value::None, h}; }
Command Call(std::u16string_view keyword, Handler h) { return Call({Is(keyword)}, h); }

constexpr bool kEmpty = true, kNoEmpty = false;

Command NamesScript(Command c) {
    c.namesScript = true;
    return c;
}

void SelectRegion(Row& r, Walk& w) {
    if (!IsNull(r.Param0)) Add(w, {u"SelectRegion = "sv, r.Param0});
}

// An included file may select any faction: the next row with a faction selects it again.
void Include(Row& r, Walk& w) {
    Add(w, {u"  "sv, r.Param0});
    w.cuFaction.clear();
}

// In the order of the tests: the first that holds decides.
const std::vector<Command>& Commands() {
    using V = Value;
    static const std::vector<Command> table = {
        NamesScript(Call(u"SCRIPTNAME"sv, nullptr)),
        Line(u"ADDLOYFACCOEFF"sv, kNoEmpty, u"AddLoyFacCoeff = "sv, V::Param0),
        Line(u"ADDSUBFACRGN"sv, kNoEmpty, u"AddSubFacRgn = "sv, V::Param0),
        Line(u"AUTORAISEON"sv, kNoEmpty, u"AutoRaiseON = "sv, V::Param0),
        Line(u"CHANGEFIXING"sv, kEmpty, u"ChangeFixing = "sv, V::Param0),
        Call(u"CHANGELOYALTY"sv, ChangeLoyalty),
        Line(u"CHANGESUPPLY"sv, kEmpty, u"ChangeSupply = "sv, V::Param0),
        Line(u"CHANGEVPCOUNT"sv, kEmpty, u"ChangeVPCount = "sv, V::Param0),
        Line(u"CHECKAILEVEL"sv, kEmpty, u"CheckAILevel = "sv, V::Param0),
        Line(u"COUNTVP"sv, kEmpty, u"CountVP = "sv, V::Param0),
        Line(u"SCENDISPNAME"sv, kEmpty, u"  ScenDispName = "sv, V::Name),
        NamesScript(Line(u"SCENNAME"sv, kNoEmpty, u"ScenName = "sv, V::Param0)),
        Call(u"STARTEVENT"sv, StartEvent),
        Line(u"ENDEVENT"sv, kEmpty, u"EndEvent"sv, V::None),
        Line(u"EVALRGNOWNED"sv, kEmpty, u"EvalRgnOwned = "sv, V::Param0),
        Line(u"EVALRGNVP"sv, kEmpty, u"EvalRgnVP = "sv, V::Param0),
        Line(u"EVALRGNOBJ"sv, kEmpty, u"EvalRgnObj = "sv, V::Param0),
        Line(u"CHGEVTOCCURS"sv, kEmpty, u"  ChgEvtOccurs = "sv, V::Param0),
        Line(u"CONDITIONS"sv, kEmpty, u"Conditions"sv, V::None),
        Line(u"FIXEDDATE"sv, kNoEmpty, u"  FixedDate = "sv, V::Param0),
        Line(u"MINDATE"sv, kNoEmpty, u"  MinDate = "sv, V::Param0),
        Line(u"MAXDATE"sv, kNoEmpty, u"  MaxDate = "sv, V::Param0),
        Line(u"MOVEUNIT"sv, kNoEmpty, u"  MoveUnit = "sv, V::Param0),
        Line(u"NOTENEMY"sv, kNoEmpty, u"  NotEnemy = "sv, V::Param0),
        Line(u"EVALUNQUNIT"sv, kNoEmpty, u"  EvalUnqUnit = "sv, V::Param0),
        Line(u"COUNTCTRLAREAS"sv, kEmpty, u"  CountCtrlAreas = "sv, V::Param0),
        Line(u"TURNINDEX"sv, kNoEmpty, u"  TurnIndex = "sv, V::Param0),
        Line(u"ACTIONS"sv, kEmpty, u"Actions"sv, V::None),
        Call(u"ADDTOREGLIST"sv, AddToRegList),
        Line(u"COUNTUNITS"sv, kNoEmpty, u"  CountUnits = "sv, V::Param0),
        Line(u"EVALEVENT"sv, kNoEmpty, u"  EvalEvent = "sv, V::Param0),
        Call({Is(u"SELECTREGINAREA"sv), Is(u"SELREGINAREA"sv)}, SelectRegInArea),
        Call(u"PICKFROMREGLIST"sv, PickFromRegList),
        Call(u"PICKUNIT"sv, PickUnit),
        Line(u"ONATTACK"sv, kNoEmpty, u"  OnAttack = "sv, V::Param0),
        Line(u"PROBABILITY"sv, kNoEmpty, u"  Probability = "sv, V::Param0),
        Line(u"LOYALTYRULE"sv, kNoEmpty, u"  LoyaltyRule = "sv, V::Param0),
        Line(u"RULSUDDENDEATH"sv, kNoEmpty, u"  RulSuddenDeath = "sv, V::Param0),
        Line(u"RULPETTYWAR"sv, kNoEmpty, u"  RulPettyWar = "sv, V::Param0),
        Call(u"SELECTREGION"sv, SelectRegion),
        Call(u"SELMOSTNUMGROUP"sv, SelMostNumGroup),
        Line(u"GENMSG"sv, kNoEmpty, u"  GenMsg"sv, V::None),
        Call(u"REMOVEUNIT"sv, RemoveUnit),
        Call(u"SELUNQUNIT"sv, SelUnqUnit),
        Line(u"CREATEFACTION"sv, kEmpty, u"  CreateFaction = "sv, V::Param0),
        Line(u"MAPOFFSETS"sv, kNoEmpty, u"  MapOffSets = "sv, V::Param0),
        Line(u"ALLIANCE"sv, kNoEmpty, u"  Alliance = "sv, V::Param0),
        Line(u"SCENTURNS"sv, kNoEmpty, u"  ScenTurns = "sv, V::Param0),
        Line(u"SCENSTART"sv, kNoEmpty, u"  ScenStart = "sv, V::Param0),
        Line(u"SCENEND"sv, kNoEmpty, u"  ScenEnd = "sv, V::Param0),
        Call(u"INCLUDE"sv, Include),
        Call(u"GROUP"sv, GroupRow),
        // The key is the Alias upper-cased, so "UNI_" on the key is "uni_" on the Alias in any case.
        Call({Begins(u"UNI_"sv), Begins(u"LDR_"sv), Begins(u"STARTUNIT"sv), Begins(u"ENDUNIT"sv), Begins(u"STARTGHQ"sv),
              Begins(u"ENDGHQ"sv), Begins(u"MAKEGHQ"sv), Begins(u"MAKEHQ"sv)},
             UnitRow),
        Call({Is(u"FORT"sv), Is(u"DEPOT"sv), Is(u"CITY"sv), Is(u"HARBOR"sv), Begins(u"SITE"sv),
              Begins(u"STRUCTURE_"sv)},
             StructureRow),
        Call(u"AUTORAISE"sv, AutoRaise),
        Line(u"ISTUTORIAL"sv, kNoEmpty, u"  IsTutorial = "sv, V::Param0),
        Line(u"SETWINLEVEL"sv, kNoEmpty, u"  SetWinLevel = "sv, V::Param0),
        Line(u"OBJECTIVES"sv, kNoEmpty, u"  Objectives = "sv, V::Param0),
        Line(u"SETFACPASSIVE"sv, kNoEmpty, u"  SetFacPassive = "sv, V::Param0),
        Line(u"SETFACUNSELECT"sv, kNoEmpty, u"  SetFacUnselect = "sv, V::Param0),
        Call(u"POPUPTEXT"sv, PopUpText),
        Call(u"POPUPADVTEXT"sv, PopUpAdvText),
        Call(u"WINPARAMS"sv, WinParams),
        Call({Is(u"LOSEPARAMS"sv), Is(u"LOOSEPARAMS"sv)}, LooseParams),
        Call({Is(u"LOSEPARAMSVP"sv), Is(u"LOOSEPARAMSVP"sv)}, LooseParamsVP),
        Call(u"WINPARAMSVP"sv, WinParamsVP),
        Line(u"SCENVICTORYCOND"sv, kNoEmpty, u"  ScenVictoryCond = "sv, V::Name),
        Line(u"SCENTEXT"sv, kNoEmpty, u"  ScenText = "sv, V::Name),
        Line(u"SCENBACKGROUND1"sv, kNoEmpty, u"  ScenBackGround1 = "sv, V::Name),
        Line(u"SCENBACKGROUND2"sv, kNoEmpty, u"  ScenBackGround2 = "sv, V::Name),
        Line(u"SCENDURATION"sv, kNoEmpty, u"  ScenDuration = "sv, V::Name),
        Line(u"SCENFAVORED"sv, kNoEmpty, u"  ScenFavored = "sv, V::Name),
        Call(u"BLOCKSTATE"sv, BlockState),
        Line(u"SIDE1"sv, kNoEmpty, u"  Side1 = "sv, V::Param0),
        Line(u"TURNSPERYEAR"sv, kNoEmpty, u"  TurnsPerYear = "sv, V::Param0),
        Line(u"SIDE2"sv, kNoEmpty, u"  Side2 = "sv, V::Param0),
        Line(u"REMPLACEMENT"sv, kNoEmpty, u"  Remplacement = "sv, V::Param0),
    };
    return table;
}

// Finds the first command whose test holds without trying the tests one by one: the
// equality tests exclude each other, so only the prefix tests placed before the equal
// keyword can come first.
class Dispatcher {
public:
    Dispatcher() : commands_(Commands()) {
        for (size_t i = 0; i < commands_.size(); ++i)
            for (const Keyword& k : commands_[i].keywords) {
                if (k.test == Test::Prefix) {
                    prefixes_.emplace_back(k.word, i);
                    continue;
                }
                maxLength_ = std::max(maxLength_, k.word.size());
                size_t s = Hash(k.word) & (kSlots - 1);
                while (slots_[s].command != kNone && !EqualBytes(slots_[s].word, k.word)) s = (s + 1) & (kSlots - 1);
                if (slots_[s].command == kNone) slots_[s] = {k.word, i};
            }
        // The table's naming commands are found by equal keywords only.
        for (const Command& c : commands_)
            if (c.namesScript)
                for (const Keyword& k : c.keywords)
                    if (k.test == Test::Equals && Find(k.word) == &c) namers_.push_back(k.word);
    }

    const Command* Find(std::u16string_view key) const {
        size_t best = Exact(key);
        for (const auto& [word, i] : prefixes_) {
            if (i >= best) break;
            if (key.starts_with(word)) {
                best = i;
                break;
            }
        }
        return best < commands_.size() ? &commands_[best] : nullptr;
    }

    // Whether Find(Key(alias)) names the script, without making the key.
    bool NamesScript(std::u16string_view alias) const {
        return std::any_of(namers_.begin(), namers_.end(), [&](auto word) { return UpperEquals(alias, word); });
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    static constexpr size_t kSlots = 256;  // a power of two, well above the number of keywords
    struct Slot {
        std::u16string_view word;
        size_t command = kNone;
    };

    // The size and the first, middle and last characters tell the keywords apart well enough.
    static size_t Hash(std::u16string_view s) {
        if (s.empty()) return 0;
        const uint64_t first = s.front(), middle = s[s.size() / 2], last = s.back();
        const uint64_t v = s.size() ^ first << 8 ^ middle << 24 ^ last << 40;
        return static_cast<size_t>((v * 0x9E3779B97F4A7C15u) >> 32);
    }

    size_t Exact(std::u16string_view key) const {
        if (key.size() > maxLength_) return kNone;
        for (size_t s = Hash(key) & (kSlots - 1);; s = (s + 1) & (kSlots - 1)) {
            if (slots_[s].command == kNone) return kNone;
            if (EqualBytes(slots_[s].word, key)) return slots_[s].command;
        }
    }

    const std::vector<Command>& commands_;
    std::array<Slot, kSlots> slots_{};
    size_t maxLength_ = 0;
    std::vector<std::pair<std::u16string_view, size_t>> prefixes_;  // in table order
    std::vector<std::u16string_view> namers_;
};

const Dispatcher& TheDispatcher() {
    static const Dispatcher dispatcher;
    return dispatcher;
}

void RunCommand(const Command& c, Row& r, Walk& w) {
    if (!c.text.empty()) {
        if (c.emptyFirst) AddEmpty(w);
        switch (c.value) {
            case Value::None: Add(w, {c.text}); break;
            case Value::Param0: Add(w, {c.text, r.Param0}); break;
            case Value::Name: Add(w, {c.text, r.Name}); break;
        }
    }
    if (c.handler) c.handler(r, w);
}

// ---- The walk ----------------------------------------------------------------------------

struct Columns {
    int NationTag, Name, Alias, Param0, Arrival, Removal, Fixed, RegionUID, Entrenched, InFort;
    explicit Columns(const ScenarioScriptSettings& s)
        : NationTag(Number(s.edNationTag_OOB)),
          Name(Number(s.edName_OOB)),
          Alias(Number(s.edAlias_OOB)),
          Param0(Number(s.edParam0_OOB)),
          Arrival(Number(s.edArrival_OOB)),
          Removal(Number(s.edRemoval_OOB)),
          Fixed(Number(s.edFixed_OOB)),
          RegionUID(Number(s.edRegionUID_OOB)),
          Entrenched(Number(s.edEntrenched_OOB)),
          InFort(Number(s.edinFort_OOB)) {}
    // The last column a row is read to.
    int Last() const {
        return std::max({NationTag, Name, Alias, Param0, Arrival, Removal, Fixed, RegionUID, Entrenched, InFort});
    }
};

// The ";" among the sixteen characters of a row from i, or as many as are left, as bits; and the
// "|" if Bars.
struct Block {
    unsigned delims = 0, bars = 0, width = 0;
};
template <bool Bars>
Block BlockAt(const char16_t* p, size_t n, size_t i) {
    Block b;
    b.width = static_cast<unsigned>(std::min<size_t>(16, n - i));
    if (b.width == 16) {
        b.delims = simd::EqualMask16(p + i, u';');
        if (Bars) b.bars = simd::EqualMask16(p + i, u'|');
    } else if (n >= 16) {  // the last sixteen, less what is done
        b.delims = simd::EqualMask16(p + n - 16, u';') >> (16 - b.width);
        if (Bars) b.bars = simd::EqualMask16(p + n - 16, u'|') >> (16 - b.width);
    } else {
        for (unsigned j = 0; j < b.width; ++j) {
            b.delims |= static_cast<unsigned>(p[j] == u';') << j;
            if (Bars) b.bars |= static_cast<unsigned>(p[j] == u'|') << j;
        }
    }
    return b;
}

// Whether the block has a run of ";", or one at the row's start (after: the character before
// it is a ";", or the row begins). Without one, each ";" ends a field and begins the next.
bool HasRun(const Block& b, unsigned after) { return (b.delims & (b.delims << 1 | after)) != 0; }

// Field n of a row as FieldAt gives it, in the steps of RowFields, keeping none before it.
std::u16string_view FieldOf(std::u16string_view row, int n) {
    if (n < 1) return {};
    const char16_t* const p = row.data();
    const size_t size = row.size();
    size_t begin = 0;
    int k = 0;
    unsigned after = 1;
    for (size_t i = 0; i < size; i += 16) {
        const Block b = BlockAt<false>(p, size, i);
        if (HasRun(b, after)) return FieldAt(row, n);
        for (unsigned t = b.delims; t; t &= t - 1) {
            const size_t at = i + static_cast<size_t>(std::countr_zero(t));
            if (++k == n) return {p + begin, at - begin};
            begin = at + 1;
        }
        after = b.delims >> (b.width - 1) & 1;
    }
    return !after && ++k == n ? std::u16string_view(p + begin, size - begin) : std::u16string_view();
}

// The fields of a row as Fields splits them, as far as the last one asked for, sixteen
// characters looked at in one go; and whether those characters hold a "|".
class RowFields {
public:
    void Split(std::u16string_view row, int last);
    std::u16string_view operator[](int n) const {
        if (n < 1 || static_cast<size_t>(n) > count_) return {};
        const size_t k = static_cast<size_t>(n) - 1;
        return {row_ + begins_[k], ends_[k] - begins_[k]};
    }
    // Whether a "|" may be in the fields: most rows hold none, and their values stay views.
    bool Bars() const { return bars_ != 0; }

private:
    void SplitRuns(std::u16string_view row, size_t want);

    const char16_t* row_ = nullptr;
    std::vector<size_t> begins_, ends_;
    size_t count_ = 0;
    unsigned bars_ = 0;
};

void RowFields::Split(std::u16string_view row, int last) {
    const char16_t* const p = row.data();
    const size_t n = row.size();
    // A row of n characters has at most (n + 1) / 2 fields.
    const size_t want = std::min(static_cast<size_t>(std::max(last, 0)), (n + 1) / 2);
    // Sixteen characters end at most eight fields, and begin one more.
    if (begins_.size() < want + 10) {
        begins_.resize(want + 10);
        ends_.resize(want + 10);
    }
    row_ = p;
    size_t* const begins = begins_.data();
    size_t* const ends = ends_.data();
    size_t k = 0;
    begins[0] = 0;
    unsigned after = 1;  // the character before is a ";", or the row begins
    unsigned bars = 0;
    size_t i = 0;
    for (; i < n && k < want; i += 16) {
        const Block b = BlockAt<true>(p, n, i);
        if (HasRun(b, after)) {
            SplitRuns(row, want);
            return;
        }
        bars |= b.bars;
        after = b.delims >> (b.width - 1) & 1;
        for (unsigned t = b.delims; t; t &= t - 1) {
            const size_t at = i + static_cast<size_t>(std::countr_zero(t));
            ends[k++] = at;
            begins[k] = at + 1;
        }
    }
    if (i >= n && !after) ends[k++] = n;
    count_ = std::min(k, want);
    bars_ = bars;
}

// A row with a run of ";": a field at a time, and a "|" taken to be there.
void RowFields::SplitRuns(std::u16string_view row, size_t want) {
    size_t k = 0;
    for (size_t pos = 0; k < want;) {
        const std::u16string_view field = NextField(row, pos);
        if (field.empty()) break;
        begins_[k] = static_cast<size_t>(field.data() - row.data());
        ends_[k++] = pos;
    }
    count_ = k;
    bars_ = 1;
}

// The cell, or a copy in buf with every "|" turned into ";".
std::u16string_view Semicolons(std::u16string_view cell, std::u16string& buf) {
    if (cell.find(u'|') == std::u16string_view::npos) return cell;
    buf.assign(cell);
    std::replace(buf.begin(), buf.end(), u'|', u';');
    return buf;
}

// The Alias with a-z upper-cased, in buf.
std::u16string_view Key(std::u16string_view alias, std::u16string& buf) {
    buf.resize(alias.size());
    std::transform(alias.begin(), alias.end(), buf.begin(), AsciiUpper);
    return buf;
}

void ReadRow(const RowFields& f, const Columns& c, Row& r) {
    r.Faction = f[c.NationTag];
    r.Name = f[c.Name];
    r.Alias = f[c.Alias];
    r.Param0 = f[c.Param0];
    r.Arrival = f[c.Arrival];
    r.Removal = f[c.Removal];
    r.Fixed = f[c.Fixed];
    r.Region = f[c.RegionUID];
    r.Entrenched = f[c.Entrenched];
    r.InFort = f[c.InFort];
    r.Param1 = r.Arrival;
    r.Param2 = r.Removal;
    r.Param3 = r.Fixed;
    r.Param4 = r.Region;
    r.Param5 = r.Entrenched;
    if (f.Bars()) {
        std::u16string_view* params[] = {&r.Param0, &r.Param1, &r.Param2, &r.Param3, &r.Param4, &r.Param5};
        for (size_t k = 0; k < std::size(params); ++k) *params[k] = Semicolons(*params[k], r.paramText[k]);
    }
    r.key = Key(r.Alias, r.keyText);
    r.SubAlias = {};
}

bool IsBlank(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t ch) { return ch <= 32; });
}


constexpr std::string_view kNullLine = "NULL = NULL";

// Whether the line is "NULL = NULL" but for blanks around.
bool IsNullLine(std::string_view line) {
    size_t b = 0, e = line.size();
    while (b < e && static_cast<unsigned char>(line[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= 32) --e;
    return line.substr(b, e - b) == kNullLine;
}

constexpr std::u16string_view kDefaultScriptName = u"Script.ini";

// Calls each(row) for every row the walk reads from `from` to before `to`, up to one that starts
// with ";;", past comments and blank rows; returns that row, or -1. A negative first row reads
// before the first line, which fails with the list error.
template <typename Each>
int ForEachRow(const Sheet& rows, int from, int to, bool walked, Each&& each) {
    std::u16string Datas;
    for (int i = from; i < to; ++i) {
        if (walked) WalkedRows(i);
        rows.Read(i, Datas);
        if (Datas.starts_with(u";;"sv)) return i;
        if (Datas.starts_with(u"//"sv)) continue;
        if (IsBlank(Datas)) continue;
        each(std::u16string_view(Datas));
    }
    return -1;
}

// One row after another into a script.
class Walker {
public:
    explicit Walker(const Columns& c) : columns_(c), last_(c.Last()) {}
    // Rows from `from` to before `to`; the row that ends the sheet, or -1.
    int Rows(const Sheet& rows, int from, int to, bool walked, Walk& w) {
        return ForEachRow(rows, from, to, walked, [&](std::u16string_view row) { OneRow(row, w); });
    }

private:
    void OneRow(std::u16string_view row, Walk& w) {
        Row& r = r_;
        f_.Split(row, last_);
        ReadRow(f_, columns_, r);
        if (!EqualBytes(r.Faction, w.cuFaction) && !IsNull(r.Faction)) {
            w.cuFaction = r.Faction;
            AddEmpty(w);
            Add(w, {u"SelectFaction = "sv, r.Faction});
            if (!IsNull(r.Param4)) Add(w, {u"SelectRegion = "sv, r.Param4});
        }
        if (!EqualBytes(r.Region, w.cuRegion) && !IsNull(r.Region) && !r.Region.empty() &&
            !EqualBytes(r.key, u"STARTEVENT"sv)) {
            w.cuRegion = r.Region;
            AddEmpty(w);
            Add(w, {u"SelectRegion = "sv, r.Region});
        }

        if (const Command* c = TheDispatcher().Find(r.key)) RunCommand(*c, r, w);
        else Add(w, {u"  "sv, r.Alias, u" = "sv, r.Param0});

        w.Script.EndRow();
    }

    const Columns& columns_;
    const int last_;
    Row r_;
    RowFields f_;
};

// ---- A long sheet in pieces ----------------------------------------------------------------
//
// Where the walk stands: the faction and region it selected, and the lines the tidy may still
// change. And whether any line went before, which is the one thing the tidy asks of the count.

struct State {
    ScriptLines::Tail script;
    std::u16string cuFaction, cuRegion;
    bool operator==(const State&) const = default;
};

// Where the walk stands, once every line that may go has gone.
State Settle(Walk& w) { return {w.Script.Settle(), w.cuFaction, w.cuRegion}; }
// The walk goes on from where another one stood.
void Continue(Walk& w, const State& s) {
    w.Script.Continue(s.script);
    w.cuFaction = s.cuFaction;
    w.cuRegion = s.cuRegion;
}

struct Piece : pieces::Piece {
    State start, end;
    long long sentBefore = 0;  // lines handed on at its start
    long long peak = 0;        // the most lines counted after those, at a test of the limit
};

constexpr long long kNoLimit = std::numeric_limits<long long>::max() / 4;

// Walks piece p ahead into memory.
void MakeAhead(const Sheet& rows, int first, Walker& walker, pieces::Memory& memory, Piece& p,
               std::vector<std::string>& spare) {
    memory.Begin();
    OutputWriter& out = memory[0];
    Walk w{ScriptLines(out, kNoLimit), {}, {}};
    if (walker.Rows(rows, pieces::WalkFrom(p, first), p.from, false, w) >= 0) return;
    p.start = Settle(w);
    // The tidy asks the count whether lines went before: it counts from the walk's start.
    p.sentBefore = out.Count();
    memory.Skip();  // the walk before the piece hands these on
    w.Script.ResetPeak();
    p.stop = walker.Rows(rows, p.from, p.to, false, w);
    p.end = Settle(w);
    p.peak = w.Script.Peak() - p.sentBefore;
    memory.End(p, spare);
    p.made = true;
}

// Whether the walk, standing at `now` with `sent` lines handed on, would go on as the piece did.
bool GoesOnAs(const Piece& p, const State& now, long long sent, long long limit) {
    return p.made && p.start == now &&
           // The tidy asks whether a script with a line to space has another: the same answer
           // where lines went before both walks, or before neither.
           (sent == 0) == (p.sentBefore == 0) && sent + p.peak < limit;
}

// The script's name as the rows from `from` to before `to` give it: the last naming row before
// a row that ends the sheet, and whether one does.
pieces::NameScan ScanNames(const Sheet& rows, int from, int to, const Columns& columns) {
    pieces::NameScan scan;
    std::u16string param;
    // A row is read only as far as the Alias, and the Param0 of a naming row.
    scan.ended = ForEachRow(rows, from, to, false, [&](std::u16string_view row) {
                     if (!TheDispatcher().NamesScript(FieldOf(row, columns.Alias))) return;
                     scan.name.assign(Semicolons(FieldOf(row, columns.Param0), param));
                     scan.named = true;
                 }) >= 0;
    return scan;
}

// Walks the rows from `first` on into w, whose lines go to out, with `ahead`'s pieces where they
// go on as the walk would.
void WalkPieces(const Sheet& rows, const Columns& columns, int first, Walk& w, OutputWriter& out, long long limit,
                pieces::Ahead<Piece>* ahead) {
    Walker walker(columns);
    if (!ahead) {
        walker.Rows(rows, first, rows.Count(), true, w);
        return;
    }
    pieces::WalkAll(
        *ahead,
        [&](const Piece& p) {
            const State now = Settle(w);  // before the count, which it changes
            if (!GoesOnAs(p, now, out.Count(), limit) || !pieces::AddLines(p, {&out})) return false;
            Continue(w, p.end);
            return true;
        },
        [&](const Piece& p) { return walker.Rows(rows, p.from, p.to, true, w); });
}

}  // namespace

ScriptLines::ScriptLines(OutputWriter& out, long long limit) : lines_(out, limit), limit_(limit) {
    out.SetLimit(limit);  // the file's own cap holds when it is committed
    lines_.Hold();
}

void ScriptLines::Room() {
    const long long n = Count();
    peak_ = std::max(peak_, n);
    if (n >= limit_) ThrowOutputTooLarge(MaxOutputLines());
}

void ScriptLines::Add(const std::u16string_view* parts, size_t count) {
    Room();
    lines_.Next();
    if (!lines_.AddParts(parts, count)) return AddWide(parts, count);
    const std::string_view line = lines_.Last();
    // Most lines fail at their last character.
    const auto last = static_cast<unsigned char>(line.empty() ? 0 : line.back());
    if (line.size() >= kNullLine.size() && (last <= 32 || last == kNullLine.back()) && IsNullLine(line)) {
        ++nulls_;
        return;
    }
    // The lines before it are settled; after an anchor of other characters, once it is written.
    if (wide_) WriteWideAnchor();
    lines_.HoldLast();
    nulls_ = 0;
    hasAnchor_ = true;
}

void ScriptLines::AddWide(const std::u16string_view* parts, size_t count) {
    // Other characters: the writer encodes the line once it is settled.
    WriteHeld();
    wideAnchor_.clear();
    for (size_t k = 0; k < count; ++k) wideAnchor_.append(parts[k]);
    wide_ = true;
    hasAnchor_ = true;
}

void ScriptLines::EndRow() {
    if (nulls_ > 0) {
        lines_.TakeBack();
        --nulls_;
    }
    if (!hasAnchor_) return;
    // Only this tidy asks whether the last line starts an event: once a row, not once a line.
    if (!StartsEvent()) {
        // Nothing can go before it any more.
        if (wide_) WriteWideAnchor();
        else lines_.Release();
        hasAnchor_ = false;
        return;
    }
    if (Count() <= 1 || nulls_ > 0) return;
    Room();
    // Everything before an anchor of other characters is written: an empty line goes before it.
    if (wide_) lines_.Pass({});
    else lines_.InsertEmptyBeforeLast();
}

bool ScriptLines::StartsEvent() const {
    if (wide_) return std::u16string_view(wideAnchor_).find(u"StartEvent"sv) != std::u16string_view::npos;
    return lines_.FirstHeld().find("StartEvent") != std::string_view::npos;
}

void ScriptLines::WriteWideAnchor() {
    lines_.Pass(wideAnchor_);
    wide_ = false;
}

ScriptLines::Tail ScriptLines::Settle() {
    lines_.SendSettled();
    return {lines_.Waits(), hasAnchor_, wide_, wide_ ? wideAnchor_ : std::u16string(), nulls_};
}

void ScriptLines::Continue(const Tail& t) {
    lines_.WaitWith(t.waiting);
    hasAnchor_ = t.hasAnchor;
    wide_ = t.wide;
    wideAnchor_ = t.wideAnchor;
    nulls_ = t.nulls;
}

void ScriptLines::WriteHeld() {
    if (wide_) WriteWideAnchor();
    lines_.Send();
    hasAnchor_ = false;
    nulls_ = 0;
}

}  // namespace scenario

void MakeScenarioScript(const Sheet& rows, const ScenarioScriptSettings& settings, RunContext& ctx) {
    using namespace scenario;
    const Columns columns(settings);
    const int headers = Number(settings.ed_NumOfHeadersCol_OOB);
    // A long sheet's pieces are walked ahead from now on, while the name is found.
    std::vector<Piece> cut = pieces::Cut<Piece>(rows, headers);
    std::optional<pieces::Ahead<Piece>> ahead;
    if (!cut.empty())
        ahead.emplace(std::move(cut), 1, [&] {
            auto walker = std::make_shared<Walker>(columns);
            auto memory = std::make_shared<pieces::Memory>(1);
            return [&rows, headers, walker, memory](Piece& p, std::vector<std::string>& spare) {
                MakeAhead(rows, headers, *walker, *memory, p, spare);
            };
        });

    // The name the walk ends with, found first so that the script is written as it is made.
    const std::optional<std::u16string> sheetName =
        pieces::LastName(rows, headers, ahead ? pieces::Threads() : 1, [&](int from, int to) {
            return ScanNames(rows, from, to, columns);
        });
    const bool nameFromSheet = sheetName.has_value();
    const std::u16string FileName = sheetName.value_or(settings.edFileName_OOB);
    // A name from the sheet is used only when it looks like a script or include file. One that
    // is not a plain file name fails after the walk.
    const bool useSheetName = Pos(u"sct"sv, FileName) > 0 || Pos(u"inc"sv, FileName) > 0;
    const std::u16string name = useSheetName ? FileName : settings.edFileName_OOB;
    const bool checkName = useSheetName && nameFromSheet;
    // The tidy after a row may take its last line back: for a moment the script may hold one
    // line more than it may be saved with.
    const long long limit = std::max(MaxOutputLines(), 0LL) + 1;
    OutputWriter& out = checkName ? ctx.StreamNamedBySheet(name, kDefaultScriptName) : ctx.Stream(name);
    Walk w{ScriptLines(out, limit), {}, {}};
    WalkPieces(rows, columns, headers, w, out, limit, ahead ? &*ahead : nullptr);
    w.Script.WriteHeld();

    if (checkName) RequirePlainFileName(name);
}

namespace {

void RunScenario(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    MakeScenarioScript(rows, ScenarioScriptSettings(settings), ctx);
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "scenario";
    g.button = "Button1";
    g.caption = u"Make Script";
    g.handler = "Button1Click";
    g.settings = {
        {"edNationTag_OOB", u"NationTag", u"1", SettingKind::Column},
        {"edName_OOB", u"Name", u"2", SettingKind::Column},
        {"edAlias_OOB", u"Alias", u"3", SettingKind::Column},
        {"edParam0_OOB", u"Param0", u"4", SettingKind::Column},
        {"edArrival_OOB", u"Arrival", u"5", SettingKind::Column},
        {"edRemoval_OOB", u"Removal", u"6", SettingKind::Column},
        {"edFixed_OOB", u"Fixed", u"7", SettingKind::Column},
        {"edRegionUID_OOB", u"RegionUID", u"8", SettingKind::Column},
        {"edEntrenched_OOB", u"Entrenched", u"9", SettingKind::Column},
        {"edinFort_OOB", u"InFort", u"10", SettingKind::Column},
        {"ed_NumOfHeadersCol_OOB", u"# of Headers", u"2", SettingKind::Number},
        {"edFileName_OOB", u"FileName", u"Script.ini", SettingKind::Text},
    };
    g.run = RunScenario;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
