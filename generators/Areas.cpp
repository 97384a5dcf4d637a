// "Areas": groups a sheet's elements by area into "{Area}" blocks and numbers the areas.
#include "ByteLines.h"
#include "Generator.h"

#include "text/CaseFold.h"
#include "text/QMProcUtils.h"
#include "text/SipHash.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace rs {

using namespace std::string_view_literals;

namespace {

struct AreasSettings {
    int rgAreaType = 0;
    int colElts = 0;
    int colName = 0;
    int offset = 0;

    explicit AreasSettings(const Settings& s)
        : rgAreaType(s.Index("rgAreaType")),
          colElts(s.Number("edAreaElt")),
          colName(s.Number("edAreaName")),
          offset(s.Number("edAliasOffSet")) {}
};

// The tables' hash: SipHash-1-3 (as the hash tables of several languages use it) under a key
// drawn for each run, so no sheet can be made to collide in it.
using Hash = SipHash<1, 3>;

// Hashes text as UTF-16 units, four to a word.
class UnitHasher {
public:
    explicit UnitHasher(SipKey key) : sip_(key) {}
    // Whether the next unit begins a word.
    bool Aligned() const { return fill_ == 0; }
    void Word(uint64_t w) { sip_.Word(w); }
    void Add(char16_t c) {
        word_ |= static_cast<uint64_t>(c) << (16 * fill_);
        if (++fill_ == 4) {
            sip_.Word(word_);
            word_ = 0;
            fill_ = 0;
        }
    }
    uint64_t Done() { return sip_.Finish(word_, 2 * static_cast<size_t>(fill_)); }

private:
    Hash sip_;
    uint64_t word_ = 0;
    int fill_ = 0;
};

// Four units as a word, the first in the low bits (as UnitHasher::Add puts them).
inline uint64_t Units4(const char16_t* p) {
    return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 16 | static_cast<uint64_t>(p[2]) << 32 |
           static_cast<uint64_t>(p[3]) << 48;
}

constexpr uint64_t kLanes = 0x0001000100010001;  // one in each unit of a word
inline bool Ascii4(uint64_t w) { return (w & (0xFF80 * kLanes)) == 0; }
// Four ASCII units with A-Z in lower case.
inline uint64_t Lower4(uint64_t w) {
    const uint64_t fromA = w + (0x80 - 'A') * kLanes, pastZ = w + (0x80 - 'Z' - 1) * kLanes;
    return w | ((fromA & ~pastZ & (0x80 * kLanes)) >> 2);
}

uint64_t HashExact(SipKey key, std::u16string_view s) {
    UnitHasher h(key);
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) h.Word(Units4(s.data() + i));
    for (; i < s.size(); ++i) h.Add(s[i]);
    return h.Done();
}

// Hash of FoldCase(s), without building it: texts that EqualsIgnoreCase takes as equal hash alike.
uint64_t HashFolded(SipKey key, std::u16string_view s) {
    UnitHasher h(key);
    for (size_t i = 0; i < s.size(); ++i) {
        if (h.Aligned() && i + 4 <= s.size()) {
            const uint64_t w = Units4(s.data() + i);
            if (Ascii4(w)) {
                h.Word(Lower4(w));
                i += 3;
                continue;
            }
        }
        const char16_t c = s[i];
        if (c < 0x80) {
            h.Add((c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            cp = FoldCase(cp) - 0x10000;
            h.Add(static_cast<char16_t>(0xD800 + (cp >> 10)));
            h.Add(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            ++i;
        } else {
            h.Add(static_cast<char16_t>(FoldCase(static_cast<char32_t>(c))));
        }
    }
    return h.Done();
}

// An unkeyed print of a text, far cheaper than HashFolded: equal for texts of one length that
// EqualsIgnoreCase takes as equal, and 0, which matches any print, for a text not all ASCII. Only
// for texts that are all compared with each other anyway: a print saves most of the comparisons,
// and no sheet can make them cost more.
uint64_t Print(std::u16string_view s) {
    constexpr uint64_t kCase = 0x20 * kLanes;  // both cases of an ASCII letter alike
    uint64_t h = s.size(), units = 0;
    const auto mix = [&](uint64_t w) {
        units |= w;
        h = (h ^ (w | kCase)) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    };
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) mix(Units4(s.data() + i));
    if (i < s.size()) {
        // The last four units, some again; a shorter text's units in the low bits.
        uint64_t w = 0;
        if (s.size() >= 4) w = Units4(s.data() + s.size() - 4);
        else
            for (size_t k = 0; k < s.size(); ++k) w |= static_cast<uint64_t>(s[k]) << (16 * k);
        mix(w);
    }
    return Ascii4(units) ? h | 1 : 0;
}

#if defined(__GNUC__) || defined(__clang__)
inline void Prefetch(const void* p) { __builtin_prefetch(p); }
#else
inline void Prefetch(const void*) {}
#endif

inline uint32_t Short(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }

// A slot of the tables: a key's number + 1 (0: empty) and its hash.
struct Slot {
    uint32_t idPlus1 = 0;
    uint32_t hash = 0;
};

// Open addressing with linear probing over a power-of-two table at most half full.
class Probing {
public:
    explicit Probing(size_t expected) { Reset(expected); }
    // Empty, with room for `expected` keys before it grows.
    void Reset(size_t expected) {
        size_t n = 8;
        while (n < expected * 2) n *= 2;
        slots_.assign(n, Slot{});
        count_ = 0;
    }
    void PrefetchSlot(uint64_t hash) const { Prefetch(&slots_[Short(hash) & (slots_.size() - 1)]); }

protected:
    // Gives the slots' memory back; Reset before the next use.
    void Free() {
        std::vector<Slot>().swap(slots_);
        count_ = 0;
    }
    // The slot of the key that `matches` (given the key's number), or the empty slot where it goes.
    template <class Matches>
    Slot& Find(uint32_t h, Matches&& matches) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.idPlus1 == 0 || (s.hash == h && matches(s.idPlus1 - 1))) return s;
        }
    }
    // Puts key number `id` into the empty slot that Find gave (which may move after).
    void Added(Slot& s, uint32_t h, size_t id) {
        s.idPlus1 = static_cast<uint32_t>(id) + 1;
        s.hash = h;
        if (++count_ * 2 <= slots_.size()) return;
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& o : old) {
            if (o.idPlus1 == 0) continue;
            size_t i = o.hash & mask;
            while (slots_[i].idPlus1 != 0) i = (i + 1) & mask;
            slots_[i] = o;
        }
    }

private:
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// AreaName: the distinct area names, exact text, numbered in order of first appearance.
class AreaNames : public Probing {
public:
    AreaNames() : Probing(512) {}

    uint32_t FindOrAdd(uint64_t hash, std::u16string_view name) {
        const uint32_t h = Short(hash);
        Slot& s = Find(h, [&](size_t id) { return EqualBytes(Name(id), name); });
        if (s.idPlus1 != 0) return s.idPlus1 - 1;
        const size_t id = starts_.size();
        starts_.push_back(text_.size());
        text_ += name;
        Added(s, h, id);
        return static_cast<uint32_t>(id);
    }

    std::u16string_view Name(size_t id) const {
        const size_t end = id + 1 < starts_.size() ? starts_[id + 1] : text_.size();
        return std::u16string_view(text_).substr(starts_[id], end - starts_[id]);
    }

private:
    std::u16string text_;
    std::vector<size_t> starts_;
};

// AreaElts of one area: its distinct elements, equal when equal without regard to case as
// EqualsIgnoreCase compares, in order of first appearance. Their texts are those of the area's list
// line, so the set keeps only where each one is in it. An area of a few rows, the usual kind,
// compares each element with those before it, by their prints first; a larger one looks them up
// in a table under the run's key.
class AreaElements : public Probing {
public:
    explicit AreaElements(SipKey key) : Probing(0), key_(key) {}
    // Empty, for an area of at most `rows` elements.
    void Start(size_t rows) {
        few_ = rows <= kFew;
        wild_ = false;
        if (!few_) Reset(rows);
        where_.clear();
        where_.reserve(rows);
    }
    // After the area: a large area's memory is given back before its line is written.
    void Finish() {
        if (where_.capacity() <= kKept) return;
        Free();
        std::vector<std::pair<size_t, size_t>>().swap(where_);
    }
    // Whether `text` is new to the area; if so, it is at `at` in `line` from now on.
    bool Add(std::u16string_view text, const std::u16string& line, size_t at) {
        const auto same = [&](size_t id) {
            const auto [from, size] = where_[id];
            return size == text.size() && EqualsIgnoreCase(std::u16string_view(line).substr(from, size), text);
        };
        const size_t id = where_.size();
        if (few_) {
            const uint64_t print = Print(text);
            // While no print of the area is 0, which matches any, equal prints alone tell which to compare.
            if (print == 0 || wild_) {
                for (size_t k = 0; k < id; ++k)
                    if ((prints_[k] == print || prints_[k] == 0 || print == 0) && same(k)) return false;
            } else {
                for (size_t k = 0; k < id; ++k)
                    if (prints_[k] == print && same(k)) return false;
            }
            wild_ = wild_ || print == 0;
            prints_[id] = print;
            where_.emplace_back(at, text.size());
            return true;
        }
        const uint32_t h = Short(HashFolded(key_, text));
        Slot& s = Find(h, same);
        if (s.idPlus1 != 0) return false;
        where_.emplace_back(at, text.size());
        Added(s, h, id);
        return true;
    }

private:
    static constexpr size_t kFew = 16;                // elements of an area compared one by one at most
    static constexpr size_t kKept = size_t(1) << 16;  // elements of an area whose memory is kept for the next
    SipKey key_;
    bool few_ = false;
    bool wild_ = false;  // whether an element so far has the print 0, which matches any
    std::array<uint64_t, kFew> prints_{};
    std::vector<std::pair<size_t, size_t>> where_;
};

// The rows of an area, chained through their links in row order.
struct AreaRows {
    uint32_t first = 0, last = 0, count = 0;
};

// A row's link to the next row of its area (0: none), and where its element is in the line
// (`at` kFar: beyond 16 bits), so that it is found again without splitting the row.
struct RowLink {
    static constexpr uint16_t kFar = UINT16_MAX;
    uint32_t next = 0;
    uint16_t at = 0, size = 0;
};

// One row's area, hashed before it is looked up; `same`: the area of the entry before it.
struct Entry {
    std::u16string_view area;
    uint64_t hash = 0;
    uint32_t row = 0;
    bool same = false;
};

// The walk: the rows of each area, up to where the walk ends. The elements are read again
// when the areas are written, so the walk keeps only where they are.
std::vector<RowLink> RowsOfAreas(const Sheet& slCSVFile, const AreasSettings& set, SipKey key, AreaNames& AreaName,
                                 std::vector<AreaRows>& areas) {
    // A link for each row walked (the header's unused), so a walk that ends early costs little.
    std::vector<RowLink> links(1);
    links.reserve(static_cast<size_t>(std::max(slCSVFile.Count(), 1)));
    // Rows are entered a few rows behind their reading, so that their table slots are
    // already loading when they are looked up.
    constexpr size_t kAhead = 32;
    std::array<Entry, kAhead> ahead;
    std::array<std::u16string, kAhead> aheadLines;  // the rows whose texts the entries view
    const FieldFinder<3> fields({2, set.colName, set.colElts});
    size_t first = 0, queued = 0;
    bool ended = false;
    uint32_t last = 0;  // the area of the last entry entered
    const int count = slCSVFile.Count();
    for (int i = 1;;) {
        while (queued < kAhead && !ended && i < count) {
            WalkedRows(i);
            std::u16string& line = aheadLines[(first + queued) % kAhead];
            ReadPadded(slCSVFile, i, line);
            links.emplace_back();
            const auto [ends, cuAreaName, cuAreaElt] = fields.Find(line);
            if (ends == u"NULL"sv) {
                ended = true;
                break;
            }
            const auto at = static_cast<uint32_t>(i++);
            if (cuAreaName == u"NULL"sv || cuAreaName == u"-1"sv) continue;
            const size_t from = cuAreaElt.empty() ? 0 : static_cast<size_t>(cuAreaElt.data() - line.data());
            if (from < RowLink::kFar && cuAreaElt.size() < RowLink::kFar)
                links[at] = {0, static_cast<uint16_t>(from), static_cast<uint16_t>(cuAreaElt.size())};
            else links[at].at = RowLink::kFar;
            // Rows of an area mostly come together: the area of the row before needs no look-up.
            const Entry* before = queued > 0 ? &ahead[(first + queued - 1) % kAhead] : nullptr;
            Entry& x = ahead[(first + queued++) % kAhead];
            x.area = cuAreaName;
            x.row = at;
            // Names of neighbouring rows that differ mostly differ in their last unit.
            x.same = before && before->area.size() == cuAreaName.size() &&
                     (cuAreaName.empty() || before->area.back() == cuAreaName.back()) &&
                     EqualBytes(before->area, cuAreaName);
            if (x.same) continue;
            x.hash = HashExact(key, cuAreaName);
            AreaName.PrefetchSlot(x.hash);
        }
        if (queued == 0) break;
        const Entry& x = ahead[first];
        if (!x.same) last = AreaName.FindOrAdd(x.hash, x.area);
        if (last == areas.size()) {
            areas.push_back({x.row, x.row, 1});
        } else {
            AreaRows& a = areas[last];
            links[a.last].next = x.row;
            a.last = x.row;
            ++a.count;
        }
        first = (first + 1) % kAhead;
        --queued;
    }
    return links;
}

// The text of one more than the number, not negative, that `text` ends with from `from` on, as
// ITS writes it: the areas' alias numbers count up by one, and counting is cheaper than writing
// each one anew.
void CountUp(std::string& text, size_t from) {
    size_t d = text.size();
    while (d > from && text[d - 1] == '9') text[--d] = '0';
    if (d == from) text.insert(text.begin() + static_cast<std::ptrdiff_t>(from), '1');
    else ++text[d - 1];
}

void MakeAreas(const Sheet& slCSVFile, const AreasSettings& set, RunContext& ctx) {
    const bool AreaOfAreas = set.rgAreaType == 2;
    const SipKey key = RandomSipKey();
    AreaNames AreaName;
    std::vector<AreaRows> areas;
    const std::vector<RowLink> links = RowsOfAreas(slCSVFile, set, key, AreaName, areas);

    ByteLines OutList(ctx.Stream(u"Areas.ini"));
    ByteLines slAliases(ctx.Stream(AreaOfAreas ? u"MetaAreas_Aliases.ini" : u"Areas_Aliases.ini"));
    if (AreaOfAreas) {
        OutList.Add("// Area of Areas: Grand Regions & Theaters of Operations");
        OutList.Add("");
    }
    const std::u16string level = ITS(static_cast<long long>(set.rgAreaType) - 1);
    const std::string hierarchy = "Hierarchy = " + std::string(level.begin(), level.end());
    const std::u16string_view mark = AreaOfAreas ? u"\u00A7$"sv : u"$"sv;
    std::u16string line, list;
    // The alias number, after the text before it on each line that has it.
    constexpr std::string_view kNumbered = "// Area #", kAliased = " = ";
    std::string numbered, aliased;
    AreaElements AreaElts(key);
    const FieldFinder<1> element({set.colElts});
    for (size_t k = 0; k < areas.size(); ++k) {
        const long long uid = static_cast<long long>(set.offset) + static_cast<long long>(k);
        if (k > 0 && uid > 0) {
            CountUp(numbered, kNumbered.size());
            CountUp(aliased, kAliased.size());
        } else {
            const std::u16string digits = ITS(uid);
            numbered.assign(kNumbered).append(digits.begin(), digits.end());
            aliased.assign(kAliased).append(digits.begin(), digits.end());
        }
        const std::u16string_view name = AreaName.Name(k);
        OutList.Begin(name);
        OutList.Add(numbered);
        OutList.Add("{Area}");
        OutList.Add("UID = $", name);
        OutList.Add("Name = ", name);
        OutList.Add(hierarchy);
        list.assign(u"ListParams = "sv);
        // An area of one row has nothing to tell apart.
        const bool several = areas[k].count > 1;
        if (several) AreaElts.Start(areas[k].count);
        for (uint32_t r = areas[k].first; r != 0; r = links[r].next) {
            slCSVFile.Read(r, line);
            std::u16string_view cuAreaElt;
            if (links[r].at != RowLink::kFar) {
                cuAreaElt = std::u16string_view(line).substr(links[r].at, links[r].size);
            } else {
                line.append(kPadding, u';');
                cuAreaElt = element.Find(line)[0];
            }
            if (several && !AreaElts.Add(cuAreaElt, list, list.size() + mark.size())) continue;
            list += mark;
            list += cuAreaElt;
            list += u'|';
        }
        if (several) AreaElts.Finish();
        const std::u16string_view whole = list;
        if (!OutList.AddParts(&whole, 1)) OutList.AddText(list);
        OutList.Add("{/Area}");
        OutList.Add("");
        OutList.Next();
        slAliases.Begin(name);
        slAliases.Add("$", name, aliased);
        slAliases.Next();
    }
    OutList.Send();
    slAliases.Send();
}

void RunAreas(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    MakeAreas(rows, AreasSettings(settings), ctx);
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "areas";
    g.button = "btMakeAreas";
    g.caption = u"Make Areas";
    g.handler = "btMakeAreasClick";
    SettingSpec type{"rgAreaType", u"Area type", u"0", SettingKind::Radio};
    type.items = {u"Outside Hierarchy (-1)", u"Areas of region (0)", u"Grand Areas (theaters) (1)"};
    g.settings.push_back(type);
    g.settings.push_back({"edAreaElt", u"Element Column", u"2", SettingKind::Column});
    g.settings.push_back({"edAreaName", u"Area Name", u"5", SettingKind::Column});
    g.settings.push_back({"edAliasOffSet", u"Alias Offset", u"0", SettingKind::Number});
    g.texts.push_back({PageText::Kind::Label, "lbHintMetaAreas", u"For meta-areas (ie theaters, use columns 5 and 6)"});
    g.texts.push_back({PageText::Kind::Label, "lbHintAliasOffSet",
                       u"For Areas of Areas, you need to continue with the last 'area of provinces' UID+1"});
    g.run = RunAreas;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
