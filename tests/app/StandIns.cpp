// Stand-ins for generators that this binary does not link, under names of their own on the
// real generators' pages (which stay empty here otherwise); they write back the settings
// record they were given.
#include "StandIns.h"
#include "generators/Generator.h"
#include "text/QMProcUtils.h"

#include <thread>

namespace rs::test {

// Supplies four small generators that register themselves during static initialisation, so the
// window has pages, buttons and fields to test. Each function fills a spec with controls and a run
// callback, and the Registrar constants at the end tie it to a page. Three callbacks pass through
// EchoSettings, which writes the row count and the received values to a text file that a test can
// compare; the fourth throws. The two atomics are shared between a test and the run of
// test-weather2, which counts itself first and then waits for the hold to clear.
std::atomic<bool> gHoldWeather2{false};
std::atomic<int> gWeather2Runs{0};

namespace {

// "Settings.txt": one "name=value" line per setting, in the registry's order.
void EchoSettings(const std::string& generator, const std::vector<std::string>& names, const Sheet& rows,
                  const Settings& settings, RunContext& ctx) {
    // The name is widened char by char, which is right for ASCII names such as terrain, giving
    // terrain.txt.
    OutputWriter& lines = ctx.Stream(std::u16string(generator.begin(), generator.end()) + u".txt");
    lines.Add(u"rows=" + ITS(rows.Count()));
    for (const auto& n : names) lines.Add(std::u16string(n.begin(), n.end()) + u"=" + settings.Text(n));
}

GeneratorSpec Terrain() {
    GeneratorSpec g;
    g.name = "test-terrain";
    g.button = "btMakeTerrains";
    g.caption = u"Make Script";
    g.handler = "btMakeTerrainsClick";
    g.settings.push_back({"edUniquesKeys", u"Uniques keys last line", u"15", SettingKind::Number,
                          u"The last line where uniques keys (not depending of a weather) end"});
    // The start value 14 differs from the 12 in both presets of rgGame, so a test can tell an
    // untouched field from a preset one.
    g.settings.push_back({"edNumberOfMove", u"Number of units move", u"14", SettingKind::Number});
    g.settings.push_back({"edName", u"Name <with> & sign", u"a<b>", SettingKind::Text});
    g.settings.push_back({"ckFlag", u"Flag & more", u"0", SettingKind::Check, u"Ticks <b>this</b>"});
    SettingSpec game{"rgGame", u"Game", u"0", SettingKind::Radio};
    game.items = {u"KTR/LUT and newer", u"Previous"};
    // A preset belongs to the item at the same index. Previous, index 1, sets 8, 12 and the tick;
    // the first one omits ckFlag, so switching back leaves that box alone.
    game.presets = {{{"edUniquesKeys", u"15"}, {"edNumberOfMove", u"12"}},
                    {{"edUniquesKeys", u"8"}, {"edNumberOfMove", u"12"}, {"ckFlag", u"1"}}};
    g.settings.push_back(game);
    g.texts.push_back({PageText::Kind::Label, "lbTerrainsUse", u"Use Terrains_xxx.xls, one sheet for each export"});
    g.texts.push_back({PageText::Kind::Label, "lbMarkup", u"<----- not <b>bold</b>"});
    g.texts.push_back({PageText::Kind::Note, "MemoTerrain", u"first line \nsecond line"});
    g.run = [](const Sheet& rows, const Settings& s, RunContext& ctx) {
        EchoSettings("terrain", {"edUniquesKeys", "edNumberOfMove", "edName", "ckFlag", "rgGame"}, rows, s, ctx);
    };
    return g;
}

// Two generators of one page that share a field.
GeneratorSpec Weather() {
    GeneratorSpec g;
    g.name = "test-weather";
    g.button = "btMakeWeather";
    g.caption = u"Make Script ZIFO - HEW - BUQ";
    g.handler = "btMakeWeatherClick";
    g.settings.push_back({"edShared", u"Shared", u"11", SettingKind::Number});
    g.texts.push_back({PageText::Kind::Label, "lbWeatherUse", u"Use Weather.xls"});
    g.run = [](const Sheet& rows, const Settings& s, RunContext& ctx) {
        EchoSettings("weather", {"edShared"}, rows, s, ctx);
    };
    return g;
}

GeneratorSpec Weather2() {
    GeneratorSpec g;
    g.name = "test-weather2";
    g.button = "btMakeWeather2";
    g.caption = u"Make Script KTR - SAV and others...";
    g.handler = "btMakeWeather2Click";
    // Same name as the field of Weather but another start value, which shows whose value the
    // shared field takes.
    g.settings.push_back({"edShared", u"Shared again", u"5", SettingKind::Number});
    g.settings.push_back({"edOwn", u"Own", u"x", SettingKind::Text});
    g.texts.push_back({PageText::Kind::Label, "lbWeatherUse", u"Use Weather.xls"});
    g.run = [](const Sheet& rows, const Settings& s, RunContext& ctx) {
        // Counted before the wait, so a test can see that the run has begun while it is still
        // held.
        ++gWeather2Runs;
        while (gHoldWeather2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EchoSettings("weather2", {"edShared", "edOwn"}, rows, s, ctx);
    };
    return g;
}

// A help button, and a failure that is no std::exception: it escapes the frame.
GeneratorSpec ColonialAreas() {
    GeneratorSpec g;
    g.name = "test-colonial-areas";
    g.button = "btColAreas";
    g.caption = u"ColonialAreas.ini";
    g.handler = "btColAreasClick";
    g.helpButton = "btHelpColonialAreas";
    g.helpText = u"Help <b>text</b>\n\rsecond line";
    g.run = [](const Sheet&, const Settings&, RunContext&) { throw 42; };
    return g;
}

// Initialised in the order written, so Weather registers before Weather2 on their common page, and
// the shared field is expected to start at 11.
const Registrar terrain{Terrain, "tsTerrains", u"Terrains"};
const Registrar weather{Weather, "tbWeather", u"Weather"};
const Registrar weather2{Weather2, "tbWeather", u"Weather"};
const Registrar colonial{ColonialAreas, "TabSheet2", u"Col/Revs"};

}  // namespace
}  // namespace rs::test
