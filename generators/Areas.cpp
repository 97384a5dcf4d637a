// "Areas": groups a sheet's elements by area into "{Area}" blocks and numbers the areas.
#include "Generator.h"

#include "text/CaseFold.h"
#include "text/QMProcUtils.h"

#include <cstdint>
#include <vector>

namespace rs {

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

// Hashing of text as UTF-16 units, four at a time.
uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

class UnitHasher {
public:
    void Add(char16_t c) {
        word_ |= static_cast<uint64_t>(c) << (16 * fill_);
        if (++fill_ == 4) Flush();
    }
    uint64_t Done(size_t size) {
        if (fill_) Flush();
        return Mix(h_ ^ size);
    }

private:
    void Flush() {
        h_ = (h_ ^ word_) * 0x9E3779B97F4A7C15ULL;
        h_ = (h_ << 29) | (h_ >> 35);
        word_ = 0;
        fill_ = 0;
    }
    uint64_t h_ = 0x243F6A8885A308D3ULL;
    uint64_t word_ = 0;
    int fill_ = 0;
};

uint64_t HashExact(std::u16string_view s) {
    UnitHasher h;
    for (char16_t c : s) h.Add(c);
    return h.Done(s.size());
}

// Hash of FoldCase(s), without building it: texts that IndexOf takes as equal hash alike.
uint64_t HashFolded(std::u16string_view s) {
    UnitHasher h;
    for (size_t i = 0; i < s.size(); ++i) {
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
    return h.Done(s.size());
}

// Open-addressing table of dense ids; the caller keeps the keys and says which id matches.
class IdTable {
public:
    IdTable() : slots_(1024) {}

    // The id whose key matches, or newId, which is then entered.
    template <class Matches>
    uint32_t FindOrAdd(uint64_t hash, uint32_t newId, Matches&& matches) {
        const uint32_t h = static_cast<uint32_t>(hash ^ (hash >> 32));
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.idPlus1 == 0) {
                s = {newId + 1, h};
                if (++count_ * 2 > slots_.size()) Grow();
                return newId;
            }
            if (s.hash == h && matches(s.idPlus1 - 1)) return s.idPlus1 - 1;
        }
    }

private:
    struct Slot {
        uint32_t idPlus1 = 0;
        uint32_t hash = 0;
    };

    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.idPlus1 == 0) continue;
            size_t i = s.hash & mask;
            while (slots_[i].idPlus1 != 0) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

constexpr uint32_t kNone = UINT32_MAX;

struct Area {
    std::u16string_view name;
    uint32_t first = kNone, last = kNone;  // chain of its elements, in order of first appearance
    size_t count = 0, textSize = 0;        // of its elements, to size the list line
};

struct Element {
    std::u16string_view text;
    uint32_t area;
    uint32_t next = kNone;
};

// AreaName and AreaElts: every distinct area, and per area its distinct elements. The texts
// stay views into the loaded rows, which outlive the walk.
class AreaIndex {
public:
    void Add(std::u16string_view cuAreaName, std::u16string_view cuAreaElt) {
        const auto a = areaIds_.FindOrAdd(HashExact(cuAreaName), static_cast<uint32_t>(areas_.size()),
                                          [&](uint32_t id) { return areas_[id].name == cuAreaName; });
        if (a == areas_.size()) areas_.push_back({cuAreaName});
        const uint64_t h = Mix(HashFolded(cuAreaElt) + a * 0x9E3779B97F4A7C15ULL);
        const auto e = eltIds_.FindOrAdd(h, static_cast<uint32_t>(elements_.size()), [&](uint32_t id) {
            const Element& x = elements_[id];
            return x.area == a && x.text.size() == cuAreaElt.size() && EqualsIgnoreCase(x.text, cuAreaElt);
        });
        if (e != elements_.size()) return;
        elements_.push_back({cuAreaElt, a});
        Area& area = areas_[a];
        if (area.last == kNone) area.first = e;
        else elements_[area.last].next = e;
        area.last = e;
        ++area.count;
        area.textSize += cuAreaElt.size();
    }

    const std::vector<Area>& areas() const { return areas_; }
    const Element& element(uint32_t id) const { return elements_[id]; }

private:
    std::vector<Area> areas_;
    std::vector<Element> elements_;
    IdTable areaIds_, eltIds_;
};

Outputs MakeAreas(const LineList& slCSVFile, const AreasSettings& set) {
    const bool AreaOfAreas = set.rgAreaType == 2;
    AreaIndex index;
    Fields row;
    for (int i = 1; i < slCSVFile.Count(); ++i) {
        row.Split(slCSVFile[i]);
        if (row[2] == u"NULL") break;
        const std::u16string_view cuAreaName = row[set.colName];
        if (cuAreaName == u"NULL" || cuAreaName == u"-1") continue;
        index.Add(cuAreaName, row[set.colElts]);
    }

    LineList OutList, slAliases;
    const auto& areas = index.areas();
    OutList.Reserve(areas.size() * 8 + 2);
    slAliases.Reserve(areas.size());
    if (AreaOfAreas) {
        OutList.Add(u"// Area of Areas: Grand Regions & Theaters of Operations");
        OutList.Add(u"");
    }
    const std::u16string hierarchy = u"Hierarchy = " + ITS(static_cast<long long>(set.rgAreaType) - 1);
    const std::u16string_view mark = AreaOfAreas ? u"\u00A7$" : u"$";
    for (size_t k = 0; k < areas.size(); ++k) {
        const Area& area = areas[k];
        const std::u16string AliasUID = ITS(static_cast<long long>(set.offset) + static_cast<long long>(k));
        const std::u16string name(area.name);
        OutList.Add(u"// Area #" + AliasUID);
        OutList.Add(u"{Area}");
        OutList.Add(u"UID = $" + name);
        OutList.Add(u"Name = " + name);
        OutList.Add(hierarchy);
        std::u16string list = u"ListParams = ";
        list.reserve(list.size() + area.textSize + area.count * (mark.size() + 1));
        for (uint32_t e = area.first; e != kNone; e = index.element(e).next) {
            list += mark;
            list += index.element(e).text;
            list += u'|';
        }
        OutList.Add(std::move(list));
        OutList.Add(u"{/Area}");
        OutList.Add(u"");
        slAliases.Add(u"$" + name + u" = " + AliasUID);
    }

    Outputs out;
    out.push_back({u"Areas.ini", std::move(OutList)});
    out.push_back({AreaOfAreas ? u"MetaAreas_Aliases.ini" : u"Areas_Aliases.ini", std::move(slAliases)});
    return out;
}

Outputs RunAreas(const LineList& rows, const Settings& settings, RunContext&) {
    return MakeAreas(rows, AreasSettings(settings));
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
