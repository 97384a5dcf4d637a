// "Weather": a weather sheet to a weather-pattern file, in the two layouts of the page's buttons.
#include "Generator.h"

#include "text/Failure.h"
#include "text/QMProcUtils.h"

#include <algorithm>
#include <vector>

namespace rs {
namespace {

enum class WeatherLayout {
    NamedMonths,    // "Make Script ZIFO - HEW - BUQ": months named on line 6, two columns each
    CalendarMonths  // "Make Script KTR - SAV and others...": one weather column, one percentage per month
};

const char16_t* const kMonths[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                     u"July",    u"August",   u"September", u"October", u"November", u"December"};

// Line numbers are 1-based and computed without wrap-around.
std::u16string Line(const Sheet& rows, long long line) {
    const long long index = line - 1;
    if (index < 0 || index >= rows.Count()) ThrowListIndexError(index);
    return rows[static_cast<int>(index)];
}

void MakeWeatherPatterns(const Sheet& slCSVFile, WeatherLayout layout, int n, RunContext& ctx) {
    const std::u16string FileName = Fields(Line(slCSVFile, 2)).Get(2);
    const std::u16string name = u"WeatherPatterns_" + FileName + u".ini";

    // Every month reads the same lines, so each is split once, in the order the months read them.
    Fields monthLine;
    if (layout == WeatherLayout::NamedMonths) monthLine.Split(Line(slCSVFile, 6));
    const long long last = 6 + 5 * static_cast<long long>(n);
    std::vector<Fields> terrainRows;
    if (last >= 7) terrainRows.reserve(static_cast<size_t>(std::min<long long>(last - 6, slCSVFile.Count())));
    for (long long i = 7; i <= last; ++i) terrainRows.emplace_back(Line(slCSVFile, i));
    RequireOutputLines(12 * static_cast<long long>(terrainRows.size()));

    OutputWriter& out = ctx.StreamNamedBySheet(name, u"WeatherPatterns.ini");
    const bool named = layout == WeatherLayout::NamedMonths;
    for (int m = 1; m <= 12; ++m) {
        const std::u16string_view MonthName = named ? monthLine[2 * m] : std::u16string_view(kMonths[m - 1]);
        for (const Fields& f : terrainRows) {
            const std::u16string_view TerrainName = f[1];
            const std::u16string_view WeatherName = named ? f[2 * m] : f[2];
            const std::u16string_view WeatherPerc = named ? f[2 * m + 1] : f[m + 2];
            std::u16string line;
            line.reserve(FileName.size() + MonthName.size() + TerrainName.size() + WeatherName.size() +
                         WeatherPerc.size() + 4);
            line.append(FileName).append(u"|").append(MonthName).append(u"|").append(TerrainName);
            line.append(u"|").append(WeatherName).append(u"|").append(WeatherPerc);
            // The whole line loses its "$" (DeleteChar), in place.
            std::erase(line, u'$');
            out.Add(line);
        }
    }

    RequirePlainFileName(name);
}

void RunWeather(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    MakeWeatherPatterns(rows, WeatherLayout::NamedMonths, settings.Number("edTerrainsCat"), ctx);
}

void RunWeather2(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    MakeWeatherPatterns(rows, WeatherLayout::CalendarMonths, settings.Number("edTerrainsCat2"), ctx);
}

GeneratorSpec MakeWeatherSpec() {
    GeneratorSpec g;
    g.name = "weather";
    g.button = "btMakeWeather";
    g.caption = u"Make Script ZIFO - HEW - BUQ";
    g.handler = "btMakeWeatherClick";
    g.settings.push_back({"edTerrainsCat", u"Terrains Categories", u"11", SettingKind::Number});
    g.run = RunWeather;
    return g;
}

GeneratorSpec MakeWeather2Spec() {
    GeneratorSpec g;
    g.name = "weather2";
    g.button = "btMakeWeather2";
    g.caption = u"Make Script KTR - SAV and others...";
    g.handler = "btMakeWeather2Click";
    g.settings.push_back({"edTerrainsCat2", u"Terrains Categories", u"5", SettingKind::Number});
    g.run = RunWeather2;
    return g;
}

const Registrar reg{MakeWeatherSpec};
const Registrar reg2{MakeWeather2Spec};

}  // namespace
}  // namespace rs
