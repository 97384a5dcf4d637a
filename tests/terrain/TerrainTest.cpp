// Terrain files end to end: presets, the sheet layouts, list errors, names.
#include "support/TestSupport.h"
#include "text/Files.h"

#include <gtest/gtest.h>

using namespace rs;
using rs::test::Crlf;
using rs::test::RunGenerator;
using rs::test::TempDir;

namespace {

using rs::test::SettingList;
using Files = std::map<std::string, std::string>;

// The trailing slash is part of the value, so a caller appends a path relative to the examples
// folder, as in kExamples + "terrain/Terrains_Forest_KTR.csv".
const std::string kExamples = std::string(ROWSMITH_SOURCE_DIR) + "/examples/";

// The page's seven numbers, in the order of the settings table.
std::vector<std::u16string> Numbers(const Settings& s) {
    // The values stay text and are not parsed, so a setting that is not a number, such as the "x"
    // set below for edFileNameLine, can be compared as it stands.
    std::vector<std::u16string> v;
    for (const char* n : {"edUniquesKeys", "edUIDLine", "edFileNameLine", "edWeathersLine", "edNumberOfMove",
                          "edNumWeathers", "edNumVariousKeys"})
        v.push_back(s.Text(n));
    return v;
}

// The steps share one Settings object and build on each other: start values, two edits by hand,
// item 1, then item 0. Each expected list holds what the earlier steps left behind, so a step
// cannot be moved or dropped without changing the lists after it.
TEST(TerrainRegistry, PresetsOfGame) {
    const GeneratorSpec* g = FindGenerator("terrain");
    // ASSERT, not EXPECT: g is dereferenced on the next line, and game further down, so a missing
    // entry has to end the test here.
    ASSERT_NE(g, nullptr);
    const SettingSpec* game = FindSetting(*g, "rgGame");
    ASSERT_NE(game, nullptr);
    Settings s(g->settings);
    EXPECT_EQ(Numbers(s), (std::vector<std::u16string>{u"15", u"1", u"2", u"17", u"14", u"5", u"55"}));
    // The UID and file name lines are the user's: no preset touches them.
    s.Set("edUIDLine", u"3");
    s.Set("edFileNameLine", u"x");
    // Item 1 takes the unique keys from 15 to 8, the labels line from 17 to 11, the move rows from
    // 14 to 12 and the various keys from 55 to 53. It also stores its own index in rgGame, which
    // is checked separately because Numbers leaves that setting out.
    ApplyPreset(*game, 1, s);
    EXPECT_EQ(Numbers(s), (std::vector<std::u16string>{u"8", u"3", u"x", u"11", u"12", u"5", u"53"}));
    EXPECT_EQ(s.Text("rgGame"), u"1");
    ApplyPreset(*game, 0, s);
    // Back on the first item the move count stays 12: the start value 14 is in no preset.
    EXPECT_EQ(Numbers(s), (std::vector<std::u16string>{u"15", u"3", u"x", u"17", u"12", u"5", u"55"}));
    EXPECT_EQ(s.Text("rgGame"), u"0");
}

// A small layout: unique keys on lines 1-3, labels on line 5, two move rows, two various rows.
const SettingList kSmall = {{"edUniquesKeys", u"3"},
                            {"edWeathersLine", u"5"},
                            {"edNumberOfMove", u"2"},
                            {"edNumWeathers", u"3"},
                            {"edNumVariousKeys", u"2"}};

// Overrides are appended, not merged, so a name can occur twice and the later entry has to win
// when the list is applied in order. With(kSmall, {{"edUniquesKeys", u"0"}}) holds 3 and then 0,
// and the run uses 0. base is taken by value, so kSmall itself stays unchanged.
SettingList With(SettingList base, const SettingList& more) {
    for (const auto& [k, v] : more) base.emplace_back(k, v);
    return base;
}

const std::string kSmallSheet =
    "UID;12\n"
    "FileName;Forest\n"
    "Color;NULL\n"
    "Not read;x\n"
    ";Clear;Rain;Snow\n"
    "MoveInf;1;NULL;3\n"
    "MoveCav;2;4;NULL\n"
    "Harshiness;0;1;2\n"
    "Supply;NULL;NULL;NULL\n"
    "Not read either;9;9;9\n";

// expected maps each file name to its whole contents. Comparing the full map also catches a file
// too many, not just wrong bytes.
struct Case {
    const char* name;
    std::string sheet;
    SettingList settings;
    Files expected;
};

TEST(Terrain, Scenarios) {
    // Empty cells are dropped before columns are counted. Weather w, counted from 0, takes its
    // label from cell w of the labels line and its value from cell w+1 of a row. ";Clear;Rain"
    // thus gives Clear as label 0, while "Weather;Clear;Rain" gives Weather, and "Move;1;2" then
    // puts 1 under Weather and 2 under Clear. Likewise "Move;;1;2" reads as Move, 1, 2 and leaves
    // the third weather empty. The file is named by the UID and the file name joined without a
    // separator.
    const Case cases[] = {
        {"NULL leaves a key out of one weather only",
         kSmallSheet,
         kSmall,
         {{"12Forest.ter", Crlf({"UID = 12", "FileName = Forest", "{Clear}", "  MoveInf = 1", "  MoveCav = 2",
                                 "  Harshiness = 0", "{/Clear}", "{Rain}", "  MoveCav = 4", "  Harshiness = 1",
                                 "{/Rain}", "{Snow}", "  MoveInf = 3", "  Harshiness = 2", "{/Snow}"})}}},
        {"labels line with its first cell shifts the labels",
         "UID;12\nFileName;Forest\nWeather;Clear;Rain\nMove;1;2\n",
         {{"edUniquesKeys", u"0"},
          {"edWeathersLine", u"3"},
          {"edNumberOfMove", u"1"},
          {"edNumWeathers", u"2"},
          {"edNumVariousKeys", u"0"}},
         {{"12Forest.ter", Crlf({"{Weather}", "  Move = 1", "{/Weather}", "{Clear}", "  Move = 2", "{/Clear}"})}}},
        {"no weathers: unique keys alone, labels line not read",
         "UID;12\nFileName;Forest\nKey;v\n",
         {{"edUniquesKeys", u"3"}, {"edWeathersLine", u"0"}, {"edNumWeathers", u"0"}},
         {{"12Forest.ter", Crlf({"UID = 12", "FileName = Forest", "Key = v"})}}},
        {"negative counts read nothing",
         "UID;12\nFileName;Forest\n",
         {{"edUniquesKeys", u"-3"}, {"edNumWeathers", u"-1"}, {"edWeathersLine", u"99"}},
         {{"12Forest.ter", ""}}},
        {"no move rows: various keys follow the labels",
         kSmallSheet,
         With(kSmall, {{"edUniquesKeys", u"0"}, {"edNumberOfMove", u"-4"}, {"edNumWeathers", u"1"}}),
         {{"12Forest.ter", Crlf({"{Clear}", "  MoveInf = 1", "  MoveCav = 2", "{/Clear}"})}}},
        {"empty cells shift, missing fields are empty, values untrimmed",
         "UID;12\nFileName;Forest\n;A;B;C\nMove;;1;2\nShort;1\nSpaced; 4 ; null \n",
         {{"edUniquesKeys", u"0"},
          {"edWeathersLine", u"3"},
          {"edNumberOfMove", u"3"},
          {"edNumWeathers", u"3"},
          {"edNumVariousKeys", u"0"}},
         {{"12Forest.ter", Crlf({"{A}", "  Move = 1", "  Short = 1", "  Spaced =  4 ", "{/A}", "{B}", "  Move = 2",
                                 "  Short = ", "  Spaced =  null ", "{/B}", "{C}",
                                 "  Move = ", "  Short = ", "  Spaced = ", "{/C}"})}}},
        {"UID and file name from other lines, NULL UID still names the file",
         "Key;1\nUID;NULL\nName;Forest\n;Clear\nMove;1\n",
         {{"edUniquesKeys", u"2"},
          {"edUIDLine", u"2"},
          {"edFileNameLine", u"3"},
          {"edWeathersLine", u"4"},
          {"edNumberOfMove", u"1"},
          {"edNumWeathers", u"1"},
          {"edNumVariousKeys", u"0"}},
         {{"NULLForest.ter", Crlf({"Key = 1", "{Clear}", "  Move = 1", "{/Clear}"})}}},
        {"missing UID and file name give the bare extension",
         "x\ny\n",
         {{"edUniquesKeys", u"0"}, {"edNumWeathers", u"0"}},
         {{".ter", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = rs::test::RunOnSheet("terrain", c.sheet, c.settings);
        // EXPECT lets the loop go on to the remaining cases after a failure, and the trace above
        // tells which case a failure belongs to.
        EXPECT_TRUE(RanCleanly(r));
        EXPECT_EQ(r.files, c.expected);
    }
}

// The number in the error is a zero-based index, one less than the line number in the settings.
// Where several lines are out of range, the reported index shows which was read first: file name,
// UID, unique keys, labels, then the rows of the first weather block.
TEST(Terrain, ReadsBeyondTheSheetFailAndWriteNothing) {
    struct Fail {
        const char* name;
        std::string sheet;
        SettingList settings;
        std::string error;
    };
    std::string sheet80;  // the start layout wants 86 lines
    for (int i = 1; i <= 80; ++i) sheet80 += "K" + std::to_string(i) + ";1;2;3;4;5\n";
    const Fail cases[] = {
        {"short sheet: first line beyond the file", sheet80, {}, "List index out of bounds (80)"},
        {"file name line read first",
         "UID;1\n",
         {{"edFileNameLine", u"-4"}, {"edUIDLine", u"0"}},
         "List index out of bounds (-5)"},
        {"file name line beyond",
         "UID;1\nName;x\n",
         {{"edFileNameLine", u"9"}, {"edUIDLine", u"7"}},
         "List index out of bounds (8)"},
        {"UID line before the unique keys", "UID;1\nName;x\n", {{"edUIDLine", u"0"}}, "List index out of bounds (-1)"},
        {"UID line not a number", "UID;1\nName;x\n", {{"edUIDLine", u"one"}}, "List index out of bounds (-1)"},
        {"unique keys before the labels",
         "UID;1\nName;x\n",
         {{"edWeathersLine", u"0"}},
         "List index out of bounds (2)"},
        {"labels line 0 with a weather", kSmallSheet, With(kSmall, {{"edWeathersLine", u"0"}}),
         "List index out of bounds (-1)"},
        {"labels line beyond", kSmallSheet, With(kSmall, {{"edWeathersLine", u"2147483647"}}),
         "List index out of bounds (2147483646)"},
        {"move rows beyond", kSmallSheet,
         With(kSmall, {{"edNumberOfMove", u"2147483647"}, {"edNumVariousKeys", u"2147483647"}}),
         "List index out of bounds (10)"},
        {"various rows beyond", kSmallSheet, With(kSmall, {{"edNumVariousKeys", u"6"}}),
         "List index out of bounds (10)"},
        {"huge weather count fails in the first block", kSmallSheet,
         With(kSmall, {{"edNumWeathers", u"2147483647"}, {"edNumVariousKeys", u"9"}}), "List index out of bounds (10)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = rs::test::RunOnSheet("terrain", c.sheet, c.settings);
        EXPECT_TRUE(FailedWith(r, {c.error}));
        // The error alone is not enough: a run that fails midway must not leave a partial file
        // behind.
        EXPECT_EQ(r.Names(), std::vector<std::string>{});
    }
}

TEST(Terrain, NamesFromTheSheetMustBePlain) {
    // The check has to cover the joined name, since UID and file name each supply a part of it.
    // "12.." and "/x" become "12../x.ter". A backslash is refused as well as a slash.
    const std::pair<std::string, std::string> cases[] = {
        {"UID;12..\nFileName;/x\n", "Invalid output file name: 12../x.ter"},
        {"UID;a\\b\nFileName;c\n", "Invalid output file name: a\\bc.ter"},
    };
    for (const auto& [sheet, error] : cases) {
        SCOPED_TRACE(error);
        TempDir dir;
        // Two unique keys and no weathers keep every read inside the two-line sheet, so the name
        // is the only thing that can fail.
        const auto r = RunGenerator("terrain", dir.Write("in.csv", sheet), dir.u16(),
                                    {{"edUniquesKeys", u"2"}, {"edNumWeathers", u"0"}});
        EXPECT_TRUE(FailedWith(r, {error}));
        EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
    }
}

// A name that is not plain fails after the reads even when its lines have begun to go to disk
// (more than a piece of them): nothing is left in the output folder, beside it or below it.
TEST(Terrain, NameThatIsNotPlainWritesNothingAnywhere) {
    std::string keys;
    // Each key becomes one output line of up to 29 bytes with its CR LF, about 1.7 MB in all, to
    // get past the amount held back before writing to disk. A much smaller count would let the
    // test pass without reaching that path.
    for (int i = 0; i < 60000; ++i) keys += "Key" + std::to_string(i) + ";value of the key\n";
    const std::pair<std::string, std::string> cases[] = {
        {"UID;\nFileName;../x\n", "Invalid output file name: ../x.ter"},
        {"UID;sub\nFileName;/x\n", "Invalid output file name: sub/x.ter"},
    };
    for (const auto& [names, error] : cases) {
        SCOPED_TRACE(error);
        // 60002 is the 60000 keys plus the two name lines at the top of the sheet. The loop count
        // and this number have to change together.
        test::ExpectNotPlainNameLeavesNothing("terrain", names + keys,
                                              {{"edUniquesKeys", u"60002"}, {"edNumWeathers", u"0"}}, error);
    }
}

// With no move or various rows, no read past the sheet can end the run, and weathers without a
// label do not fail either. Each weather still writes an opening and a closing line, so the limit
// of 50000000 lines is passed after about 25 million of the 2147483647 blocks.
TEST(Terrain, HugeWeatherCountStopsBeforeFillingMemory) {
    TempDir dir;
    const auto r = RunGenerator("terrain", dir.Write("in.csv", "UID;1\nName;x\n;Clear\n"), dir.u16(),
                                {{"edUniquesKeys", u"0"},
                                 {"edWeathersLine", u"3"},
                                 {"edNumberOfMove", u"0"},
                                 {"edNumVariousKeys", u"0"},
                                 {"edNumWeathers", u"2147483647"}});
    EXPECT_TRUE(FailedWith(r, {"Output too large (more than 50000000 lines)"}));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
}

// rowsmith-cli as a process.
using rs::test::CliResult;
CliResult Cli(const std::vector<std::string>& args) { return rs::test::RunCli(args); }

TEST(TerrainCli, GamePresetLoadsBeforeTheOtherValues) {
    const std::string ktr = kExamples + "terrain/Terrains_Forest_KTR.csv";
    // One weather, move rows only: the number of rows read shows the move count in force.
    const std::vector<std::string> moveRowsOnly = {"--set",           "edUniquesKeys=0", "--set",
                                                   "edNumWeathers=1", "--set",           "edNumVariousKeys=0"};
    const std::vector<std::string> moves = {
        "  Infantry = 1",  "  LightInfantry = 1", "  Cavalry = 5",    "  HeavyCavalry = 2",
        "  Artillery = 7", "  Militia = 4",       "  Irregulars = 7", "  Wagons = 3",
        "  Elephants = 7", "  Camels = 2",        "  Leaders = 3"};  // HeavyArtillery, SupplyTrain, Engineers are NULL
    // first and last index the moves list, not sheet rows, and last is excluded. NULL rows are
    // missing from the list, so 14 rows give 11 entries and block(0, 11), while 12 rows give 9
    // entries and block(0, 9).
    auto block = [&](size_t first, size_t last) {
        std::vector<std::string> v = {"{Clear}"};
        v.insert(v.end(), moves.begin() + static_cast<long>(first), moves.begin() + static_cast<long>(last));
        v.push_back("{/Clear}");
        return Crlf(v);
    };
    struct Run {
        const char* name;
        std::vector<std::string> sets;
        std::string expected;
    };
    // Without rgGame no preset is applied and the start value 14 holds. In the last run
    // edNumberOfMove stands before rgGame on the command line and still wins, so the preset is
    // loaded first wherever it is given.
    const Run runs[] = {
        {"start values: 14 move rows", {}, block(0, 11)},
        // The preset's 12 rows stop before Camels (row 13) and Leaders (row 14).
        {"KTR/LUT and newer: 12 move rows", {"--set", "rgGame=0"}, block(0, 9)},
        {"a later value wins over the preset", {"--set", "edNumberOfMove=14", "--set", "rgGame=0"}, block(0, 11)},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        TempDir dir;
        std::vector<std::string> args = {"terrain", "--input", ktr, "--output", dir.path().string()};
        args.insert(args.end(), run.sets.begin(), run.sets.end());
        args.insert(args.end(), moveRowsOnly.begin(), moveRowsOnly.end());
        const CliResult r = Cli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The input lies in the examples folder and not in dir, so no name is left out and the map
        // must hold the output file alone.
        EXPECT_EQ(dir.ReadAllBut(""), (Files{{"12Forest.ter", run.expected}}));
    }
}

TEST(TerrainCli, ShortSheetExitsOne) {
    TempDir dir;
    const std::string in = ToUtf8(dir.Write("in.csv", kSmallSheet));
    // No settings are given, so the start layout wants 15 unique keys from a ten-line sheet and
    // fails at index 10, before it gets to the labels.
    const CliResult r = Cli({"terrain", "--input", in, "--output", dir.path().string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "List index out of bounds (10)\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
}

}  // namespace
