#include "core/Registry.h"

#include "text/QMProcUtils.h"
#include "text/Utf.h"

#include <algorithm>
#include <map>
#include <memory>

namespace rs {

namespace {

// The command line lists the generators in this order.
const char* const kOrder[] = {"convert", "regions", "regions-adv", "scenario", "areas", "area-infos", "colonial-areas",
                              "terrain", "weather", "weather2", "levies", "soi", "revolts", "code-strings"};

std::vector<std::unique_ptr<GeneratorSpec>>& Store() {
    static std::vector<std::unique_ptr<GeneratorSpec>> store;
    return store;
}

size_t Rank(const std::string& name) {
    const auto it = std::find(std::begin(kOrder), std::end(kOrder), name);
    return static_cast<size_t>(it - std::begin(kOrder));
}

}  // namespace

Registrar::Registrar(GeneratorSpec (*make)()) { Store().push_back(std::make_unique<GeneratorSpec>(make())); }

const std::vector<PageSpec>& Pages() {
    static const std::vector<PageSpec> pages = {
        {"tabConvertData", u"Convert Data", {"convert"}},
        {"tabExtractCities", u"Regions.CSV", {"regions", "regions-adv"}},
        {"tsAreas", u"Areas", {"areas"}},
        {"tsRaiseDismiss", u"Raise/Dismiss", {"levies"}},
        {"tsTerrains", u"Terrains", {"terrain"}},
        {"tsOOB", u"Setup, Events", {"scenario"}},
        {"tbWeather", u"Weather", {"weather", "weather2"}},
        {"tsLocalize", u"Localize", {"code-strings"}},
        {"TabSheet1", u"AreaExInf", {"area-infos"}},
        {"TabSheet2", u"Col/Revs", {"soi", "revolts", "colonial-areas"}},
    };
    return pages;
}

std::vector<const GeneratorSpec*> Generators() {
    std::vector<const GeneratorSpec*> out;
    for (const auto& g : Store()) out.push_back(g.get());
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return Rank(a->name) < Rank(b->name); });
    return out;
}

const GeneratorSpec* FindGenerator(std::string_view name) {
    for (const auto& g : Store())
        if (g->name == name) return g.get();
    return nullptr;
}

const SettingSpec* FindSetting(const GeneratorSpec& g, std::string_view name) {
    for (const auto& s : g.settings)
        if (s.name == name) return &s;
    return nullptr;
}

std::optional<std::string> CheckSettingValue(const SettingSpec& s, std::u16string_view value) {
    if (s.kind == SettingKind::Check) {
        const std::u16string v = UpperCase(value);
        if (v != u"1" && v != u"0" && v != u"TRUE" && v != u"FALSE")
            return s.name + " takes 1, 0, true or false, not \"" + ToUtf8(value) + "\"";
    } else if (s.kind == SettingKind::Radio) {
        bool digits = !value.empty() && value.size() < 10;
        for (char16_t c : value) digits = digits && c >= u'0' && c <= u'9';
        if (!digits || static_cast<size_t>(STI(value, true, -1)) >= s.items.size())
            return s.name + " takes an item index from 0 to " + std::to_string(s.items.size() - 1) + ", not \"" +
                   ToUtf8(value) + "\"";
    }
    return std::nullopt;
}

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
        if (!s) continue;
        values.emplace_back(s, s->kind == SettingKind::Check
                                   ? std::u16string(UpperCase(value) == u"TRUE" || value == u"1" ? u"1" : u"0")
                                   : value);
    }
    std::map<const SettingSpec*, std::u16string> radios;
    for (const auto& [s, v] : values)
        if (s->kind == SettingKind::Radio && !s->presets.empty()) radios[s] = v;
    for (const auto& [s, v] : radios) ApplyPreset(*s, STI(v, true, 0), settings);
    for (const auto& [s, v] : values) settings.Set(s->name, v);
}

}  // namespace rs
