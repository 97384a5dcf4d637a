/*
 * Keeps the registered generators, lays their buttons out on pages and puts given settings into a
 * run's record. Registrars fill Store, while the compiled table kRows knows just names and places;
 * Rank joins the two by name for sorting. The first call of Pages builds the pages from both and
 * closes registration, so the registrars must have run by then. For settings, CheckSetting refuses
 * bad values, and ApplySettings relies on that having been done.
 */
#include "core/Registry.h"

#include "text/QMProcUtils.h"
#include "text/Utf.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace rs {

namespace {

struct TablePage {
    const char* control;
    const char16_t* caption;
};

struct TableRow {
    const char* name;
    const char* page;
    int button;  // place among the page's buttons
};

// Generators.def is included twice under different macros. Here the page rows become initializers
// and the generator rows expand to nothing; the second inclusion does the reverse.
#define ROWSMITH_PAGE(control, caption) {control, caption},
#define ROWSMITH_GENERATOR(name, page, button)
constexpr TablePage kPages[] = {
#include "core/Generators.def"
};
#undef ROWSMITH_PAGE
#undef ROWSMITH_GENERATOR

#define ROWSMITH_PAGE(control, caption)
#define ROWSMITH_GENERATOR(name, page, button) {name, page, button},
constexpr TableRow kRows[] = {
#include "core/Generators.def"
};
#undef ROWSMITH_PAGE
#undef ROWSMITH_GENERATOR

// A registered generator and, for one outside the table, the page it asked for.
struct Entry {
    std::unique_ptr<GeneratorSpec> spec;
    std::string page;
    std::u16string caption;
};

// A static inside the function is built on first use, so registrars in other source files can add
// entries during static initialization, whatever order the files are initialized in.
std::vector<Entry>& Store() {
    static std::vector<Entry> store;
    return store;
}

bool pagesBuilt = false;

// A name outside the table gets the row count as its rank, one past the last row. InTable tests
// for that value, and Generators sorts such names to the end by it.
size_t Rank(std::string_view name) {
    const auto it = std::find_if(std::begin(kRows), std::end(kRows), [&](const TableRow& r) { return r.name == name; });
    return static_cast<size_t>(it - std::begin(kRows));
}

bool InTable(std::string_view name) { return Rank(name) < std::size(kRows); }

void Register(GeneratorSpec spec, std::string page, std::u16string caption) {
    // Pages() hands out its pages once; a generator registered later would be missing from them.
    if (pagesBuilt) throw std::logic_error("Generator registered after the pages were built: " + spec.name);
    if (FindGenerator(spec.name)) throw std::logic_error("Generator registered twice: " + spec.name);
    // The table already gives this name a page; accepting a second one would put its button on two
    // pages.
    if (!page.empty() && InTable(spec.name))
        throw std::logic_error("Generator of the table registered with a page of its own: " + spec.name);
    // The spec is held by pointer, so the addresses that FindGenerator and Generators hand out
    // stay valid when the vector grows.
    Store().push_back({std::make_unique<GeneratorSpec>(std::move(spec)), std::move(page), std::move(caption)});
}

// The pointer returned is good until the vector grows; BuildPages looks it up anew for each
// generator.
PageSpec* PageNamed(std::vector<PageSpec>& pages, std::string_view control) {
    for (PageSpec& p : pages)
        if (p.control == control) return &p;
    return nullptr;
}

std::vector<PageSpec> BuildPages() {
    std::vector<PageSpec> pages;
    for (const TablePage& p : kPages) pages.push_back({p.control, p.caption, {}});
    std::vector<const TableRow*> rows;
    for (const TableRow& r : kRows) rows.push_back(&r);
    // Sorting by place alone is enough, because the rows of one page then arrive in rising order
    // even with other pages' rows between them.
    std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->button < b->button; });
    for (const TableRow* r : rows) {
        PageSpec* page = PageNamed(pages, r->page);
        if (!page) throw std::logic_error(std::string("Generator on a page that the table has not: ") + r->name);
        // The next place must equal the number of buttons already there. Places 0 and 2 fail at 2,
        // when the size is 1; places 0 and 0 fail at the second 0 for the same reason.
        if (page->generators.size() != static_cast<size_t>(r->button))
            throw std::logic_error(std::string("Button places of page ") + r->page + " do not run 0, 1, 2...");
        page->generators.push_back(r->name);
    }
    for (const Entry& e : Store()) {
        if (e.page.empty()) continue;
        PageSpec* page = PageNamed(pages, e.page);
        // The first generator to name a page creates it with its caption; captions given by later
        // ones for that page are ignored.
        if (!page) page = &pages.emplace_back(PageSpec{e.page, e.caption, {}});
        page->generators.push_back(e.spec->name);
    }
    // Set once the build has succeeded. If it throws, registration stays open and the next call of
    // Pages builds again.
    pagesBuilt = true;
    return pages;
}

}  // namespace

Registrar::Registrar(GeneratorSpec (*make)()) { Register(make(), {}, {}); }

Registrar::Registrar(GeneratorSpec (*make)(), std::string page, std::u16string caption) {
    if (page.empty()) throw std::logic_error("A page of its own needs a control name");
    Register(make(), std::move(page), std::move(caption));
}

const std::vector<PageSpec>& Pages() {
    static const std::vector<PageSpec> pages = BuildPages();
    return pages;
}

// Goes through Pages, so this lookup also closes registration.
const PageSpec* PageOf(std::string_view generator) {
    for (const PageSpec& p : Pages())
        if (std::find(p.generators.begin(), p.generators.end(), generator) != p.generators.end()) return &p;
    return nullptr;
}

std::vector<const GeneratorSpec*> Generators() {
    std::vector<const GeneratorSpec*> out;
    for (const Entry& e : Store()) out.push_back(e.spec.get());
    // Generators outside the table share one rank, and the stable sort keeps them in the order
    // they were registered.
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return Rank(a->name) < Rank(b->name); });
    return out;
}

const GeneratorSpec* FindGenerator(std::string_view name) {
    for (const Entry& e : Store())
        if (e.spec->name == name) return e.spec.get();
    return nullptr;
}
const SettingSpec* FindSetting(const GeneratorSpec& g, std::string_view name) {
    for (const auto& s : g.settings)
        if (s.name == name) return &s;
    return nullptr;
}

// Column, number and text settings pass with any value; check boxes and radio groups are the kinds
// with a fixed choice.
std::optional<std::string> CheckSettingValue(const SettingSpec& s, std::u16string_view value) {
    if (s.kind == SettingKind::Check) {
        if (value != u"1" && value != u"0" && !UpperEquals(value, u"TRUE") && !UpperEquals(value, u"FALSE"))
            return s.name + " takes 1, 0, true or false, not \"" + ToUtf8(value) + "\"";
    } else if (s.kind == SettingKind::Radio) {
        // At most nine digits, so the value stays below 1000000000 and fits an int before it is
        // compared. With three items, "2" passes and "3" is refused.
        bool digits = !value.empty() && value.size() < 10;
        for (char16_t c : value) digits = digits && c >= u'0' && c <= u'9';
        if (!digits || static_cast<size_t>(STI(value, true, -1)) >= s.items.size())
            return s.name + " takes an item index from 0 to " + std::to_string(s.items.size() - 1) + ", not \"" +
                   ToUtf8(value) + "\"";
    }
    return std::nullopt;
}

// The radio's own text is set even when the index has no preset; the other fields then keep what
// they had.
void ApplyPreset(const SettingSpec& radio, int index, Settings& settings) {
    settings.Set(radio.name, ITS(index));
    if (index >= 0 && static_cast<size_t>(index) < radio.presets.size())
        for (const auto& [name, value] : radio.presets[static_cast<size_t>(index)]) settings.Set(name, value);
}

std::optional<std::string> CheckSetting(const GeneratorSpec& g, std::string_view name, std::u16string_view value) {
    const SettingSpec* s = FindSetting(g, name);
    if (!s) return "Unknown setting for " + g.name + ": " + std::string(name);
    return CheckSettingValue(*s, value);
}

void ApplySettings(const GeneratorSpec& g, const std::vector<std::pair<std::string, std::u16string>>& given,
                   Settings& settings) {
    std::vector<std::pair<const SettingSpec*, std::u16string>> values;
    for (const auto& [name, value] : given) {
        const SettingSpec* s = FindSetting(g, name);
        // Unknown names are skipped silently here; reporting them is the job of CheckSetting.
        if (!s) continue;
        values.emplace_back(s, s->kind == SettingKind::Check
                                   ? std::u16string(UpperEquals(value, u"TRUE") || value == u"1" ? u"1" : u"0")
                                   : value);
    }
    // Keyed by setting, so a radio given twice loads the preset of its last value alone. The keys
    // point into g.settings, which makes several radios load in the order of that list.
    std::map<const SettingSpec*, std::u16string> radios;
    for (const auto& [s, v] : values)
        if (s->kind == SettingKind::Radio && !s->presets.empty()) radios[s] = v;
    for (const auto& [s, v] : radios) ApplyPreset(*s, Number(v), settings);
    // Runs after the presets so that given values win: if a preset sets a field to 9 and the
    // caller gave 5, the field ends as 5, wherever the radio stood in the list.
    for (const auto& [s, v] : values) settings.Set(s->name, v);
}

}  // namespace rs
