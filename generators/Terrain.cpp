// "Terrains": one terrain sheet to one terrain data file (.ter).
#include "Generator.h"

#include "text/Failure.h"
#include "text/QMProcUtils.h"

#include <algorithm>
#include <vector>

namespace rs {
namespace {

// Where the parts of the sheet lie. The Line members are 1-based sheet lines, the Num members are
// counts, and none is range-checked here: Line() rejects a bad position when it is read, and
// MakeTerrainFile treats negative counts as zero.
struct TerrainSettings {
    int LastLineUK = 0;
    int UIDLine = 0;
    int FileNameLine = 0;
    // The labels line. The move rows start on the next line and the various rows follow them
    // without a gap.
    int WeatherLine = 0;
    int NumOfMoves = 0;
    int NumWeathers = 0;
    int NumVarious = 0;

    explicit TerrainSettings(const Settings& s)
        : LastLineUK(s.Number("edUniquesKeys")),
          UIDLine(s.Number("edUIDLine")),
          FileNameLine(s.Number("edFileNameLine")),
          WeatherLine(s.Number("edWeathersLine")),
          NumOfMoves(s.Number("edNumberOfMove")),
          NumWeathers(s.Number("edNumWeathers")),
          NumVarious(s.Number("edNumVariousKeys")) {}
};

// Line numbers are 1-based and computed without wrap-around.
std::u16string Line(const Sheet& rows, long long line) {
    const long long index = line - 1;
    // Tested while still 64 bits wide, so the cast below cannot turn a huge line number into a
    // valid index.
    if (index < 0 || index >= rows.Count()) ThrowListIndexError(index);
    return rows[static_cast<int>(index)];
}

// Field n counted from 1, or empty text when the row is shorter. Comparing before the cast keeps a
// large weather number from wrapping.
std::u16string_view Field(const Fields& f, long long n) {
    return n > f.Count() ? std::u16string_view{} : f[static_cast<int>(n)];
}

// Writes the unique keys first, then one tagged block for each weather. The output name joins
// field 2 of the UID line and field 2 of the file name line: "12" and "Desert" give
// "12Desert.ter".
void MakeTerrainFile(const Sheet& slCSVFile, const TerrainSettings& set, RunContext& ctx) {
    const std::u16string FileName = Fields(Line(slCSVFile, set.FileNameLine)).Get(2);
    const std::u16string UID = Fields(Line(slCSVFile, set.UIDLine)).Get(2);
    const std::u16string name = UID + FileName + u".ter";
    OutputWriter& Script = ctx.StreamNamedBySheet(name, u"Terrain.ter");

    for (long long i = 1; i <= set.LastLineUK; ++i) {
        const Fields f(Line(slCSVFile, i));
        if (f[2] != u"NULL") Script.AddJoined({f[1], u" = ", f[2]});
    }

    // Without weathers the labels line is not read, so its number may then lie outside the sheet.
    if (set.NumWeathers > 0) {
        // Every weather reads the same rows, so each is split once, in the order the blocks read them.
        const Fields labels(Line(slCSVFile, set.WeatherLine));
        // Each count is clamped by itself, so a negative one cannot take rows away from the other.
        const long long moves = std::max(set.NumOfMoves, 0);
        const long long various = std::max(set.NumVarious, 0);
        std::vector<Fields> keyRows;
        // The reservation is capped by the sheet's size: an oversized count then fails in Line()
        // at the first row that does not exist, not on a giant allocation.
        keyRows.reserve(static_cast<size_t>(std::min<long long>(moves + various, slCSVFile.Count())));
        for (long long k = 1; k <= moves + various; ++k) keyRows.emplace_back(Line(slCSVFile, set.WeatherLine + k));

        // The size is known before building: a weather count in the millions must not fill the disk first.
        long long lines = Script.Count() + set.NumWeathers * (2 + static_cast<long long>(keyRows.size()));
        // Takes off the lines the loop below skips, so both must apply the same "NULL" rule. Field
        // j belongs to weather j - 1. Five weathers and 69 key rows make 5 * (2 + 69) = 355 lines,
        // less one for each "NULL". Fields a short row lacks are not taken off, because they are
        // still written, with an empty value.
        for (const Fields& f : keyRows)
            for (int j = 2; j <= f.Count() && j - 1 <= set.NumWeathers; ++j) lines -= f[j] == u"NULL";
        RequireOutputLines(lines);

        // A 64-bit counter, so that stepping past the largest int count does not overflow.
        for (long long w = 1; w <= set.NumWeathers; ++w) {
            const std::u16string_view WeatherLabel = Field(labels, w);
            Script.AddJoined({u"{", WeatherLabel, u"}"});
            for (const Fields& f : keyRows) {
                // Weather w has its label in field w but its value in field w + 1, since field 1
                // of a key row is the key.
                const std::u16string_view value = Field(f, w + 1);
                if (value == u"NULL") continue;
                Script.AddJoined({u"  ", f[1], u" = ", value});
            }
            Script.AddJoined({u"{/", WeatherLabel, u"}"});
        }
    }

    // Checked last, so a missing sheet row is reported before an unusable name.
    RequirePlainFileName(name);
}

void RunTerrain(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    MakeTerrainFile(rows, TerrainSettings(settings), ctx);
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "terrain";
    g.button = "btMakeTerrains";
    g.caption = u"Make Script";
    g.handler = "btMakeTerrainsClick";
    g.settings.push_back({"edUniquesKeys", u"Uniques keys last line", u"15", SettingKind::Number,
                          u"The last line where uniques keys (not depending of a weather) end"});
    g.settings.push_back({"edUIDLine", u"UID Line", u"1", SettingKind::Number, u"Line where to get the UID"});
    g.settings.push_back(
        {"edFileNameLine", u"FileName Line", u"2", SettingKind::Number, u"Line where to get the filename"});
    g.settings.push_back({"edWeathersLine", u"Weathers labels Line", u"17", SettingKind::Number,
                          u"Line where to get the weathers labels"});
    g.settings.push_back({"edNumberOfMove", u"Number of units move", u"14", SettingKind::Number});
    g.settings.push_back({"edNumWeathers", u"Number of weathers", u"5", SettingKind::Number});
    g.settings.push_back({"edNumVariousKeys", u"Number of various keys", u"55", SettingKind::Number,
                          u"Number of various keys, for each weather: Harshiness, Supply, ATKFire 0 to 6, etc."});
    // MakeTerrainFile does not read this choice; it acts only through the presets, which stand in
    // the same order as the items. The UID and file name lines are in neither preset.
    SettingSpec game{"rgGame", u"Game", u"0", SettingKind::Radio};
    game.items = {u"KTR/LUT and newer", u"Previous"};
    // rgGameClick: the first item loads one layout, any other the older one. The start value
    // of edNumberOfMove (14) is in neither.
    game.presets = {
        {{"edUniquesKeys", u"15"},
         {"edWeathersLine", u"17"},
         {"edNumberOfMove", u"12"},
         {"edNumWeathers", u"5"},
         {"edNumVariousKeys", u"55"}},
        {{"edUniquesKeys", u"8"},
         {"edWeathersLine", u"11"},
         {"edNumberOfMove", u"12"},
         {"edNumWeathers", u"5"},
         {"edNumVariousKeys", u"53"}},
    };
    g.settings.push_back(game);
    g.texts.push_back({PageText::Kind::Label, "lbTerrainsUse", u"Use Terrains_xxx.xls, one sheet for each export"});
    g.run = RunTerrain;
    return g;
}

// Built during static initialization, which hands over MakeSpec without a call from elsewhere in
// this code.
const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
