// "Setup, Events": the row walk, the keyword dispatch, the one-line commands and the output name.
#include "ScenarioScript.h"

#include "text/QMProcUtils.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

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

void Add(Walk& w, std::initializer_list<std::u16string_view> parts) {
    size_t n = 0;
    for (auto p : parts) n += p.size();
    std::u16string line;
    line.reserve(n);
    for (auto p : parts) line.append(p);
    w.Script.Add(std::move(line));
}

void AddList(Walk& w, std::u16string_view head, std::initializer_list<std::u16string_view> items) {
    size_t n = head.size() + items.size();
    for (auto p : items) n += p.size();
    std::u16string line;
    line.reserve(n);
    line.append(head);
    bool first = true;
    for (auto p : items) {
        if (!first) line += u'|';
        first = false;
        line.append(p);
    }
    w.Script.Add(std::move(line));
}

void SelectRowFaction(const Row& r, Walk& w) {
    if (IsNull(r.Faction)) return;
    w.cuFaction = r.Faction;
    Add(w, {u"SelectFaction = ", w.cuFaction});
}

void SelectRowRegion(const Row& r, Walk& w) {
    if (IsNull(r.Region)) return;
    w.cuRegion = r.Region;
    Add(w, {u"SelectRegion = ", w.cuRegion});
}

void FinishApplyCreate(const Row& r, Walk& w) {
    if (!IsNull(r.Name))
        Add(w, {u"  SetName = ", r.Name});
    else
        w.Script.Add(u"  SetName = _genName");
    w.Script.Add(u"  Apply");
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
};

Command Line(std::u16string_view keyword, bool emptyFirst, std::u16string_view text, Value value,
             Handler then = nullptr) {
    return {{Is(keyword)}, emptyFirst, text, value, then};
}
Command Call(std::vector<Keyword> keywords, Handler h) { return {std::move(keywords), false, {}, Value::None, h}; }
Command Call(std::u16string_view keyword, Handler h) { return Call({Is(keyword)}, h); }

constexpr bool kEmpty = true, kNoEmpty = false;

void ScriptName(Row& r, Walk& w) {
    w.FileName = r.Param0;
    w.nameFromSheet = true;
}

void SelectRegion(Row& r, Walk& w) {
    if (!IsNull(r.Param0)) Add(w, {u"SelectRegion = ", r.Param0});
}

// An included file may select any faction: the next row with a faction selects it again.
void Include(Row& r, Walk& w) {
    Add(w, {u"  ", r.Param0});
    w.cuFaction.clear();
}

// In the order of the tests: the first that holds decides.
const std::vector<Command>& Commands() {
    using V = Value;
    static const std::vector<Command> table = {
        Call(u"SCRIPTNAME", ScriptName),
        Line(u"ADDLOYFACCOEFF", kNoEmpty, u"AddLoyFacCoeff = ", V::Param0),
        Line(u"ADDSUBFACRGN", kNoEmpty, u"AddSubFacRgn = ", V::Param0),
        Line(u"AUTORAISEON", kNoEmpty, u"AutoRaiseON = ", V::Param0),
        Line(u"CHANGEFIXING", kEmpty, u"ChangeFixing = ", V::Param0),
        Call(u"CHANGELOYALTY", ChangeLoyalty),
        Line(u"CHANGESUPPLY", kEmpty, u"ChangeSupply = ", V::Param0),
        Line(u"CHANGEVPCOUNT", kEmpty, u"ChangeVPCount = ", V::Param0),
        Line(u"CHECKAILEVEL", kEmpty, u"CheckAILevel = ", V::Param0),
        Line(u"COUNTVP", kEmpty, u"CountVP = ", V::Param0),
        Line(u"SCENDISPNAME", kEmpty, u"  ScenDispName = ", V::Name),
        Line(u"SCENNAME", kNoEmpty, u"ScenName = ", V::Param0, ScriptName),
        Call(u"STARTEVENT", StartEvent),
        Line(u"ENDEVENT", kEmpty, u"EndEvent", V::None),
        Line(u"EVALRGNOWNED", kEmpty, u"EvalRgnOwned = ", V::Param0),
        Line(u"EVALRGNVP", kEmpty, u"EvalRgnVP = ", V::Param0),
        Line(u"EVALRGNOBJ", kEmpty, u"EvalRgnObj = ", V::Param0),
        Line(u"CHGEVTOCCURS", kEmpty, u"  ChgEvtOccurs = ", V::Param0),
        Line(u"CONDITIONS", kEmpty, u"Conditions", V::None),
        Line(u"FIXEDDATE", kNoEmpty, u"  FixedDate = ", V::Param0),
        Line(u"MINDATE", kNoEmpty, u"  MinDate = ", V::Param0),
        Line(u"MAXDATE", kNoEmpty, u"  MaxDate = ", V::Param0),
        Line(u"MOVEUNIT", kNoEmpty, u"  MoveUnit = ", V::Param0),
        Line(u"NOTENEMY", kNoEmpty, u"  NotEnemy = ", V::Param0),
        Line(u"EVALUNQUNIT", kNoEmpty, u"  EvalUnqUnit = ", V::Param0),
        Line(u"COUNTCTRLAREAS", kEmpty, u"  CountCtrlAreas = ", V::Param0),
        Line(u"TURNINDEX", kNoEmpty, u"  TurnIndex = ", V::Param0),
        Line(u"ACTIONS", kEmpty, u"Actions", V::None),
        Call(u"ADDTOREGLIST", AddToRegList),
        Line(u"COUNTUNITS", kNoEmpty, u"  CountUnits = ", V::Param0),
        Line(u"EVALEVENT", kNoEmpty, u"  EvalEvent = ", V::Param0),
        Call({Is(u"SELECTREGINAREA"), Is(u"SELREGINAREA")}, SelectRegInArea),
        Call(u"PICKFROMREGLIST", PickFromRegList),
        Call(u"PICKUNIT", PickUnit),
        Line(u"ONATTACK", kNoEmpty, u"  OnAttack = ", V::Param0),
        Line(u"PROBABILITY", kNoEmpty, u"  Probability = ", V::Param0),
        Line(u"LOYALTYRULE", kNoEmpty, u"  LoyaltyRule = ", V::Param0),
        Line(u"RULSUDDENDEATH", kNoEmpty, u"  RulSuddenDeath = ", V::Param0),
        Line(u"RULPETTYWAR", kNoEmpty, u"  RulPettyWar = ", V::Param0),
        Call(u"SELECTREGION", SelectRegion),
        Call(u"SELMOSTNUMGROUP", SelMostNumGroup),
        Line(u"GENMSG", kNoEmpty, u"  GenMsg", V::None),
        Call(u"REMOVEUNIT", RemoveUnit),
        Call(u"SELUNQUNIT", SelUnqUnit),
        Line(u"CREATEFACTION", kEmpty, u"  CreateFaction = ", V::Param0),
        Line(u"MAPOFFSETS", kNoEmpty, u"  MapOffSets = ", V::Param0),
        Line(u"ALLIANCE", kNoEmpty, u"  Alliance = ", V::Param0),
        Line(u"SCENTURNS", kNoEmpty, u"  ScenTurns = ", V::Param0),
        Line(u"SCENSTART", kNoEmpty, u"  ScenStart = ", V::Param0),
        Line(u"SCENEND", kNoEmpty, u"  ScenEnd = ", V::Param0),
        Call(u"INCLUDE", Include),
        Call(u"GROUP", GroupRow),
        // The key is the Alias upper-cased, so "UNI_" on the key is "uni_" on the Alias in any case.
        Call({Begins(u"UNI_"), Begins(u"LDR_"), Begins(u"STARTUNIT"), Begins(u"ENDUNIT"), Begins(u"STARTGHQ"),
              Begins(u"ENDGHQ"), Begins(u"MAKEGHQ"), Begins(u"MAKEHQ")},
             UnitRow),
        Call({Is(u"FORT"), Is(u"DEPOT"), Is(u"CITY"), Is(u"HARBOR"), Begins(u"SITE"), Begins(u"STRUCTURE_")},
             StructureRow),
        Call(u"AUTORAISE", AutoRaise),
        Line(u"ISTUTORIAL", kNoEmpty, u"  IsTutorial = ", V::Param0),
        Line(u"SETWINLEVEL", kNoEmpty, u"  SetWinLevel = ", V::Param0),
        Line(u"OBJECTIVES", kNoEmpty, u"  Objectives = ", V::Param0),
        Line(u"SETFACPASSIVE", kNoEmpty, u"  SetFacPassive = ", V::Param0),
        Line(u"SETFACUNSELECT", kNoEmpty, u"  SetFacUnselect = ", V::Param0),
        Call(u"POPUPTEXT", PopUpText),
        Call(u"POPUPADVTEXT", PopUpAdvText),
        Call(u"WINPARAMS", WinParams),
        Call({Is(u"LOSEPARAMS"), Is(u"LOOSEPARAMS")}, LooseParams),
        Call({Is(u"LOSEPARAMSVP"), Is(u"LOOSEPARAMSVP")}, LooseParamsVP),
        Call(u"WINPARAMSVP", WinParamsVP),
        Line(u"SCENVICTORYCOND", kNoEmpty, u"  ScenVictoryCond = ", V::Name),
        Line(u"SCENTEXT", kNoEmpty, u"  ScenText = ", V::Name),
        Line(u"SCENBACKGROUND1", kNoEmpty, u"  ScenBackGround1 = ", V::Name),
        Line(u"SCENBACKGROUND2", kNoEmpty, u"  ScenBackGround2 = ", V::Name),
        Line(u"SCENDURATION", kNoEmpty, u"  ScenDuration = ", V::Name),
        Line(u"SCENFAVORED", kNoEmpty, u"  ScenFavored = ", V::Name),
        Call(u"BLOCKSTATE", BlockState),
        Line(u"SIDE1", kNoEmpty, u"  Side1 = ", V::Param0),
        Line(u"TURNSPERYEAR", kNoEmpty, u"  TurnsPerYear = ", V::Param0),
        Line(u"SIDE2", kNoEmpty, u"  Side2 = ", V::Param0),
        Line(u"REMPLACEMENT", kNoEmpty, u"  Remplacement = ", V::Param0),
    };
    return table;
}

// Finds the first command whose test holds, without trying the tests one by one: the
// equality tests exclude each other, so only the prefix tests before the equal keyword's
// place can come first.
class Dispatcher {
public:
    Dispatcher() : commands_(Commands()) {
        for (size_t i = 0; i < commands_.size(); ++i)
            for (const Keyword& k : commands_[i].keywords) {
                if (k.test == Test::Equals)
                    exact_.emplace(k.word, i);
                else
                    prefixes_.emplace_back(k.word, i);
            }
    }

    const Command* Find(std::u16string_view key) const {
        size_t best = commands_.size();
        if (const auto it = exact_.find(key); it != exact_.end()) best = it->second;
        for (const auto& [word, i] : prefixes_) {
            if (i >= best) break;
            if (StartsWith(key, word)) {
                best = i;
                break;
            }
        }
        return best < commands_.size() ? &commands_[best] : nullptr;
    }

private:
    const std::vector<Command>& commands_;
    std::unordered_map<std::u16string_view, size_t> exact_;
    std::vector<std::pair<std::u16string_view, size_t>> prefixes_;  // in table order
};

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
        : NationTag(STI(s.edNationTag_OOB, true, 0)),
          Name(STI(s.edName_OOB, true, 0)),
          Alias(STI(s.edAlias_OOB, true, 0)),
          Param0(STI(s.edParam0_OOB, true, 0)),
          Arrival(STI(s.edArrival_OOB, true, 0)),
          Removal(STI(s.edRemoval_OOB, true, 0)),
          Fixed(STI(s.edFixed_OOB, true, 0)),
          RegionUID(STI(s.edRegionUID_OOB, true, 0)),
          Entrenched(STI(s.edEntrenched_OOB, true, 0)),
          InFort(STI(s.edinFort_OOB, true, 0)) {}
};

void ReadRow(const Fields& f, const Columns& c, Row& r) {
    r.Faction.assign(f[c.NationTag]);
    r.Name.assign(f[c.Name]);
    r.Alias.assign(f[c.Alias]);
    r.Param0.assign(f[c.Param0]);
    r.Arrival.assign(f[c.Arrival]);
    r.Removal.assign(f[c.Removal]);
    r.Fixed.assign(f[c.Fixed]);
    r.Region.assign(f[c.RegionUID]);
    r.Entrenched.assign(f[c.Entrenched]);
    r.InFort.assign(f[c.InFort]);
    r.Param1 = r.Arrival;
    r.Param2 = r.Removal;
    r.Param3 = r.Fixed;
    r.Param4 = r.Region;
    r.Param5 = r.Entrenched;
    for (std::u16string* p : {&r.Param0, &r.Param1, &r.Param2, &r.Param3, &r.Param4, &r.Param5})
        std::replace(p->begin(), p->end(), u'|', u';');
    r.key = r.Alias;
    for (char16_t& ch : r.key)
        if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
    r.SubAlias.clear();
}

bool IsBlank(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t ch) { return ch <= 32; });
}

bool TrimmedEquals(std::u16string_view s, std::u16string_view text) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= 32) ++b;
    while (e > b && s[e - 1] <= 32) --e;
    return s.substr(b, e - b) == text;
}

// The tidy after each row looks only at the last line. A row that appends nothing leaves
// the same last line, so what was found in it is kept: a long line followed by many quiet
// rows is searched once, not once per row.
class Tidy {
public:
    void operator()(LineList& s) {
        if (s.Count() != seen_) Look(s);
        if (s.Count() > 0 && nullLine_) {
            s.Delete(s.Count() - 1);
            Look(s);
        }
        if (s.Count() > 1 && startEvent_) s.Insert(s.Count() - 1, std::u16string());
        seen_ = s.Count();
    }

private:
    void Look(const LineList& s) {
        nullLine_ = startEvent_ = false;
        if (s.Count() == 0) return;
        const std::u16string& last = s.Get(s.Count() - 1);
        nullLine_ = TrimmedEquals(last, u"NULL = NULL");
        startEvent_ = last.find(u"StartEvent") != std::u16string::npos;
    }

    int seen_ = -1;
    bool nullLine_ = false, startEvent_ = false;
};

}  // namespace
}  // namespace scenario

Outputs MakeScenarioScript(const LineList& rows, const ScenarioScriptSettings& settings) {
    using namespace scenario;
    static const Dispatcher dispatcher;
    const Columns columns(settings);
    const int headers = STI(settings.ed_NumOfHeadersCol_OOB, true, 0);

    Walk w;
    w.FileName = settings.edFileName_OOB;
    Row r;
    Fields f;
    Tidy tidy;
    // A negative header count reads before the first line, which fails with the list error.
    for (int i = headers; i < rows.Count(); ++i) {
        const std::u16string& Datas = rows.Get(i);
        if (StartsWith(Datas, u";;")) break;
        if (StartsWith(Datas, u"//")) continue;
        if (IsBlank(Datas)) continue;

        f.Split(Datas);
        ReadRow(f, columns, r);

        if (r.Faction != w.cuFaction && !IsNull(r.Faction)) {
            w.cuFaction = r.Faction;
            AddEmpty(w);
            Add(w, {u"SelectFaction = ", w.cuFaction});
            if (!IsNull(r.Param4)) Add(w, {u"SelectRegion = ", r.Param4});
        }
        if (r.Region != w.cuRegion && !IsNull(r.Region) && !r.Region.empty() && r.key != u"STARTEVENT") {
            w.cuRegion = r.Region;
            AddEmpty(w);
            Add(w, {u"SelectRegion = ", w.cuRegion});
        }

        if (const Command* c = dispatcher.Find(r.key))
            RunCommand(*c, r, w);
        else
            Add(w, {u"  ", r.Alias, u" = ", r.Param0});

        tidy(w.Script);
    }

    // A name from the sheet is used only when it looks like a script or include file.
    const bool useSheetName = Pos(u"sct", w.FileName) > 0 || Pos(u"inc", w.FileName) > 0;
    std::u16string name = useSheetName ? w.FileName : settings.edFileName_OOB;
    if (useSheetName && w.nameFromSheet) RequirePlainFileName(name);

    Outputs out;
    out.push_back({std::move(name), std::move(w.Script)});
    return out;
}

namespace {

Outputs RunScenario(const LineList& rows, const Settings& settings, RunContext&) {
    return MakeScenarioScript(rows, ScenarioScriptSettings(settings));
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
