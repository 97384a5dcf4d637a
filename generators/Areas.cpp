// "Areas": groups a sheet's elements by area into "{Area}" blocks and numbers the areas.
#include "Generator.h"

#include "text/CaseFold.h"
#include "text/QMProcUtils.h"
#include "text/SipHash.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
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

// The tables' hash: SipHash-1-3 (as the hash tables of several languages use it) under a key
// drawn for each run, so no sheet can be made to collide in it.
using Hash = SipHash<1, 3>;

// Hashes text as UTF-16 units, four to a word.
class UnitHasher {
public:
    explicit UnitHasher(SipKey key) : sip_(key) {}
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

uint64_t HashExact(SipKey key, std::u16string_view s) {
    UnitHasher h(key);
    for (char16_t c : s) h.Add(c);
    return h.Done();
}

// Hash of an area's hash and FoldCase(s), without building it: texts that IndexOf takes as
// equal hash alike.
uint64_t HashFolded(SipKey key, uint64_t area, std::u16string_view s) {
    UnitHasher h(key);
    h.Word(area);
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
    return h.Done();
}

#if defined(__GNUC__) || defined(__clang__)
inline void Prefetch(const void* p) { __builtin_prefetch(p); }
#else
inline void Prefetch(const void*) {}
#endif

inline uint32_t Short(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }

// Open addressing with linear probing over a power-of-two table at most half full.
template <class Slot>
class Probing {
public:
    explicit Probing(size_t expected) {
        size_t n = 1024;
        while (n < expected * 2) n *= 2;
        slots_.resize(n);
    }
    void PrefetchSlot(uint64_t hash) const { Prefetch(&slots_[Short(hash) & (slots_.size() - 1)]); }

protected:
    // The slot holding a key that `matches`, or the empty slot where it goes.
    template <class Matches>
    Slot& Find(uint32_t h, Matches&& matches) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.idPlus1 == 0 || (s.hash == h && matches(s))) return s;
        }
    }
    void Added() {
        if (++count_ * 2 <= slots_.size()) return;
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

private:
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// AreaName: the distinct area names, exact text, numbered in order of first appearance.
// A short name is also kept in its slot, so that looking it up reads nothing else.
struct AreaSlot {
    static constexpr uint16_t kInline = 11, kOutside = 0xFFFF;
    uint32_t idPlus1 = 0;
    uint32_t hash = 0;
    uint16_t size = 0;  // kOutside: only in the name list
    char16_t text[kInline] = {};
};

class AreaNames : public Probing<AreaSlot> {
public:
    AreaNames() : Probing(0) {}

    uint32_t FindOrAdd(uint64_t hash, std::u16string_view name) {
        const uint32_t h = Short(hash);
        AreaSlot& s = Find(h, [&](const AreaSlot& t) {
            if (t.size == AreaSlot::kOutside) return Name(t.idPlus1 - 1) == name;
            return t.size == name.size() && std::u16string_view(t.text, t.size) == name;
        });
        if (s.idPlus1 != 0) return s.idPlus1 - 1;
        const auto id = static_cast<uint32_t>(starts_.size());
        s.idPlus1 = id + 1;
        s.hash = h;
        if (name.size() <= AreaSlot::kInline) {
            s.size = static_cast<uint16_t>(name.size());
            std::copy(name.begin(), name.end(), s.text);
        } else {
            s.size = AreaSlot::kOutside;
        }
        starts_.push_back(text_.size());
        text_ += name;
        Added();
        return id;
    }

    size_t Count() const { return starts_.size(); }
    std::u16string_view Name(size_t id) const {
        const size_t end = id + 1 < starts_.size() ? starts_[id + 1] : text_.size();
        return std::u16string_view(text_).substr(starts_[id], end - starts_[id]);
    }

private:
    std::u16string text_;
    std::vector<size_t> starts_;
};

// AreaElts: the distinct elements of every area, equal when equal without regard to case
// as IndexOf compares, in order of first appearance. Their texts are kept here, in blocks that
// never move (a text longer than a block has one of its own): the rows they come from are read
// one at a time. An element costs its text and 16 bytes.
struct ElementSlot {
    uint32_t idPlus1 = 0;
    uint32_t hash = 0;
};

class AreaElements : public Probing<ElementSlot> {
public:
    explicit AreaElements(size_t rows) : Probing(rows) { elements_.reserve(rows); }

    void Add(uint64_t hash, uint32_t area, std::u16string_view text) {
        const uint32_t h = Short(hash);
        ElementSlot& s = Find(h, [&](const ElementSlot& t) {
            const Element& e = elements_[t.idPlus1 - 1];
            return e.area == area && Size(e) == text.size() && EqualsIgnoreCase(Text(e), text);
        });
        if (s.idPlus1 != 0) return;
        s.idPlus1 = static_cast<uint32_t>(elements_.size()) + 1;
        s.hash = h;
        elements_.push_back(Store(text, area));
        Added();
    }

    // The elements grouped by area in area order, each area's in order of first appearance;
    // `ends[a]` is where the elements of area a end.
    std::vector<uint32_t> ByArea(size_t areas, std::vector<size_t>& ends) const {
        ends.assign(areas, 0);
        for (const Element& e : elements_) ++ends[e.area];
        size_t at = 0;
        for (size_t& n : ends) {
            const size_t count = n;
            n = at;  // for now where the area begins
            at += count;
        }
        std::vector<uint32_t> ids(elements_.size());
        for (size_t id = 0; id < elements_.size(); ++id) ids[ends[elements_[id].area]++] = static_cast<uint32_t>(id);
        return ids;
    }
    std::u16string_view Text(uint32_t id) const { return Text(elements_[id]); }

private:
    static constexpr size_t kBlock = size_t(1) << 20;  // characters of a shared block
    static constexpr uint32_t kWhole = UINT32_MAX;     // size of a text with a block of its own
    struct Block {
        std::unique_ptr<char16_t[]> data;
        size_t size;
    };
    struct Element {
        uint64_t at;  // block * kBlock + offset in it
        uint32_t size;
        uint32_t area;
    };

    Element Store(std::u16string_view text, uint32_t area) {
        const size_t n = text.size();
        if (n >= kBlock / 4) {
            // A long text gets a block of its own, so that no shared block is left mostly empty.
            blocks_.push_back({std::unique_ptr<char16_t[]>(new char16_t[n]), n});
            std::copy(text.begin(), text.end(), blocks_.back().data.get());
            return {static_cast<uint64_t>(blocks_.size() - 1) * kBlock, kWhole, area};
        }
        if (shared_ == kNone || used_ + n > kBlock) {
            blocks_.push_back({std::unique_ptr<char16_t[]>(new char16_t[kBlock]), kBlock});
            shared_ = blocks_.size() - 1;
            used_ = 0;
        }
        std::copy(text.begin(), text.end(), blocks_[shared_].data.get() + used_);
        const Element e{static_cast<uint64_t>(shared_) * kBlock + used_, static_cast<uint32_t>(n), area};
        used_ += n;
        return e;
    }
    const Block& BlockOf(const Element& e) const { return blocks_[static_cast<size_t>(e.at / kBlock)]; }
    size_t Size(const Element& e) const { return e.size == kWhole ? BlockOf(e).size : e.size; }
    std::u16string_view Text(const Element& e) const { return {BlockOf(e).data.get() + e.at % kBlock, Size(e)}; }

    static constexpr size_t kNone = SIZE_MAX;
    std::vector<Block> blocks_;
    size_t shared_ = kNone, used_ = 0;  // the shared block being filled
    std::vector<Element> elements_;
};

// One row's area and element, hashed before they are looked up.
struct Entry {
    std::u16string_view area, element;
    uint64_t areaHash = 0, elementHash = 0;
};

Entry MakeEntry(SipKey key, std::u16string_view cuAreaName, std::u16string_view cuAreaElt) {
    Entry e{cuAreaName, cuAreaElt, HashExact(key, cuAreaName), 0};
    // Equal elements belong to the same area, hence to the same area name.
    e.elementHash = HashFolded(key, e.areaHash, cuAreaElt);
    return e;
}

void MakeAreas(const Sheet& slCSVFile, const AreasSettings& set, RunContext& ctx) {
    const bool AreaOfAreas = set.rgAreaType == 2;
    const SipKey key = RandomSipKey();
    AreaNames AreaName;
    AreaElements AreaElts(static_cast<size_t>(slCSVFile.Count()));
    // Rows are entered a few rows behind their reading, so that their table slots are
    // already loading when they are looked up.
    constexpr size_t kAhead = 32;
    std::array<Entry, kAhead> ahead;
    std::array<Fields, kAhead> aheadRows;  // the rows whose texts the entries view
    size_t first = 0, queued = 0;
    bool ended = false;
    for (int i = 1;;) {
        while (queued < kAhead && !ended && i < slCSVFile.Count()) {
            WalkedRows(i);
            Fields& row = aheadRows[(first + queued) % kAhead];
            row.Read(slCSVFile, i++);
            if (row[2] == u"NULL") {
                ended = true;
                break;
            }
            const std::u16string_view cuAreaName = row[set.colName];
            if (cuAreaName == u"NULL" || cuAreaName == u"-1") continue;
            Entry& x = ahead[(first + queued++) % kAhead];
            x = MakeEntry(key, cuAreaName, row[set.colElts]);
            AreaName.PrefetchSlot(x.areaHash);
            AreaElts.PrefetchSlot(x.elementHash);
        }
        if (queued == 0) break;
        const Entry& x = ahead[first];
        AreaElts.Add(x.elementHash, AreaName.FindOrAdd(x.areaHash, x.area), x.element);
        first = (first + 1) % kAhead;
        --queued;
    }

    OutputWriter& OutList = ctx.Stream(u"Areas.ini");
    OutputWriter& slAliases = ctx.Stream(AreaOfAreas ? u"MetaAreas_Aliases.ini" : u"Areas_Aliases.ini");
    const size_t areas = AreaName.Count();
    if (AreaOfAreas) {
        OutList.Add(u"// Area of Areas: Grand Regions & Theaters of Operations");
        OutList.Add(u"");
    }
    const std::u16string hierarchy = u"Hierarchy = " + ITS(static_cast<long long>(set.rgAreaType) - 1);
    const std::u16string_view mark = AreaOfAreas ? u"\u00A7$" : u"$";
    std::vector<size_t> ends;
    const std::vector<uint32_t> elements = AreaElts.ByArea(areas, ends);
    size_t e = 0;
    for (size_t k = 0; k < areas; ++k) {
        const std::u16string AliasUID = ITS(static_cast<long long>(set.offset) + static_cast<long long>(k));
        const std::u16string_view name = AreaName.Name(k);
        OutList.AddJoined({u"// Area #", AliasUID});
        OutList.Add(u"{Area}");
        OutList.AddJoined({u"UID = $", name});
        OutList.AddJoined({u"Name = ", name});
        OutList.Add(hierarchy);
        size_t size = 13;
        for (size_t j = e; j < ends[k]; ++j) size += mark.size() + AreaElts.Text(elements[j]).size() + 1;
        std::u16string list;
        list.reserve(size);
        list += u"ListParams = ";
        for (; e < ends[k]; ++e) {
            list += mark;
            list += AreaElts.Text(elements[e]);
            list += u'|';
        }
        OutList.Add(std::move(list));
        OutList.Add(u"{/Area}");
        OutList.Add(u"");
        slAliases.AddJoined({u"$", name, u" = ", AliasUID});
    }
}

Outputs RunAreas(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    MakeAreas(rows, AreasSettings(settings), ctx);
    return {};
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
