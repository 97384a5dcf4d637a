// Weather patterns end to end: both buttons' layouts, "$", n, short sheets, names.
#include "support/TestSupport.h"
#include "text/Files.h"

#include <gtest/gtest.h>

#include <span>

using namespace rs;
using rs::test::Crlf;
using rs::test::RunGenerator;
using rs::test::SettingList;
using rs::test::TempDir;

namespace {

using Files = std::map<std::string, std::string>;

// Twelve months of two columns each: month m is "M<m>", weather "W<m>", percentage "<m>0".
std::string NamedMonthsLine(const std::string& first) {
    // first fills the corner cell above the terrain column. It must not be empty, because empty
    // cells are dropped and each month would move one column to the left.
    std::string s = first;
    for (int m = 1; m <= 12; ++m) s += ";M" + std::to_string(m) + ";%";
    return s;
}
std::string NamedRow(const std::string& terrain) {
    std::string s = terrain;
    for (int m = 1; m <= 12; ++m) s += ";W" + std::to_string(m) + ";" + std::to_string(m) + "0";
    return s;
}
// One weather serves the whole row, followed by twelve percentages equal to the month number, so a
// wrong column shows up as a wrong month in the output.
std::string CalendarRow(const std::string& terrain, const std::string& weather) {
    std::string s = terrain + ";" + weather;
    for (int m = 1; m <= 12; ++m) s += ";" + std::to_string(m);
    return s;
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Unlike the terrain cases, each case names its generator, because the two layouts are separate
// generators with their own setting for n: edTerrainsCat and edTerrainsCat2.
struct Case {
    const char* name;
    std::string generator, sheet;
    SettingList settings;
    Files expected;
};

// Each case: a clean run that writes exactly these files.
void ExpectFiles(std::span<const Case> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = rs::test::RunOnSheet(c.generator, c.sheet, c.settings);
        EXPECT_TRUE(RanCleanly(r));
        EXPECT_EQ(r.files, c.expected);
    }
}

TEST(Weather, Layouts) {
    const std::string head = "not read\nFileName;$Eu$rope\n3\n4\n5\n";
    // One category: five terrain rows, months first.
    std::string named = head + NamedMonthsLine("Terrain") + "\n";
    std::string calendar = head + "6\n";
    std::vector<std::string> namedOut, calendarOut;
    const char* terrains[] = {"Clear", "$Hills", "Fo$rest", "Marsh", "Desert"};
    for (const char* t : terrains) {
        named += NamedRow(t) + "\n";
        calendar += CalendarRow(t, "Fair$") + "\n";
    }
    for (int m = 1; m <= 12; ++m)
        for (const char* t : {"Clear", "Hills", "Forest", "Marsh", "Desert"}) {
            // For m = 3 and Clear the two lines are "Europe|M3|Clear|W3|30" and
            // "Europe|March|Clear|Fair|3". The terrain names here are written without "$", as the
            // output must have them.
            const std::string ms = std::to_string(m);
            namedOut.push_back("Europe|M" + ms + "|" + t + "|W" + ms + "|" + ms + "0");
            calendarOut.push_back(std::string("Europe|") + kMonths[m - 1] + "|" + t + "|Fair|" + ms);
        }

    // An empty January cell moves every later percentage one month back; short rows read empty fields.
    std::string shifted = "x\nFileName;F\n\n\n\n\nClear;Fair;;2;3;4;5;6;7;8;9;10;11;12\n";
    for (int k = 0; k < 4; ++k) shifted += "Short\n";
    std::vector<std::string> shiftedOut;
    for (int m = 1; m <= 12; ++m) {
        shiftedOut.push_back(std::string("F|") + kMonths[m - 1] + "|Clear|Fair|" +
                             (m < 12 ? std::to_string(m + 1) : ""));
        for (int k = 0; k < 4; ++k) shiftedOut.push_back(std::string("F|") + kMonths[m - 1] + "|Short||");
    }

    // "$" leaves the lines, not the file name.
    const std::string name = "WeatherPatterns_$Eu$rope.ini";
    const Case cases[] = {
        {"named months", "weather", named, {{"edTerrainsCat", u"1"}}, {{name, Crlf(namedOut)}}},
        {"calendar months", "weather2", calendar, {{"edTerrainsCat2", u"1"}}, {{name, Crlf(calendarOut)}}},
        {"rows after the categories are not read",
         "weather",
         named + NamedRow("Extra") + "\n",
         {{"edTerrainsCat", u"1"}},
         {{name, Crlf(namedOut)}}},
        {"empty cells shift, missing fields are empty",
         "weather2",
         shifted,
         {{"edTerrainsCat2", u"1"}},
         {{"WeatherPatterns_F.ini", Crlf(shiftedOut)}}},
    };
    ExpectFiles(cases);
}

TEST(Weather, NoCategoriesWriteAnEmptyFile) {
    const std::string sixLines = "1\nFileName;Asia\n3\n4\n5\n6\n";
    // An n that is not an integer, or is empty, counts as 0, and a negative n reads no rows. The
    // run still succeeds and creates the file with no bytes in it.
    const Case cases[] = {
        {"n = 0", "weather", sixLines, {{"edTerrainsCat", u"0"}}, {{"WeatherPatterns_Asia.ini", ""}}},
        {"n not an integer", "weather", sixLines, {{"edTerrainsCat", u"2.5"}}, {{"WeatherPatterns_Asia.ini", ""}}},
        {"n negative", "weather2", sixLines, {{"edTerrainsCat2", u"-3"}}, {{"WeatherPatterns_Asia.ini", ""}}},
        {"second button needs only line 2",
         "weather2",
         "1\nFileName;Asia\n",
         {{"edTerrainsCat2", u""}},
         {{"WeatherPatterns_Asia.ini", ""}}},
    };
    ExpectFiles(cases);
}

TEST(Weather, ShortSheetsFailAndWriteNothing) {
    std::string twenty;
    for (int i = 1; i <= 20; ++i) twenty += "T" + std::to_string(i) + ";a;b\n";
    struct Fail {
        const char* name;
        std::string generator, sheet;
        SettingList settings;
        std::string error;
    };
    const Fail cases[] = {
        {"defaults want line 61", "weather", twenty, {}, "List index out of bounds (20)"},
        {"defaults want line 31", "weather2", twenty, {}, "List index out of bounds (20)"},
        {"line 2 first", "weather", "only\n", {{"edTerrainsCat", u"0"}}, "List index out of bounds (1)"},
        {"line 2 first, second button", "weather2", "only\n", {}, "List index out of bounds (1)"},
        {"month line before the rows",
         "weather",
         "1\n2\n3\n4\n5\n",
         {{"edTerrainsCat", u"0"}},
         "List index out of bounds (5)"},
        {"second button: first terrain row is line 7",
         "weather2",
         "1\n2\n3\n4\n",
         {{"edTerrainsCat2", u"1"}},
         "List index out of bounds (6)"},
        {"largest n", "weather2", twenty, {{"edTerrainsCat2", u"2147483647"}}, "List index out of bounds (20)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = rs::test::RunOnSheet(c.generator, c.sheet, c.settings);
        EXPECT_TRUE(FailedWith(r, {c.error}));
        EXPECT_EQ(r.Names(), std::vector<std::string>{});
    }
}

TEST(Weather, NamesFromTheSheetMustBePlain) {
    for (const char* generator : {"weather", "weather2"}) {
        SCOPED_TRACE(generator);
        TempDir dir;
        // The conversion to std::string makes this compare the text and not two pointers. Each
        // generator needs its own setting name, since a name it does not have throws. With n at 0
        // the six lines are enough, and only the name can fail.
        const auto r = RunGenerator(generator, dir.Write("in.csv", "1\nFileName;../x\n3\n4\n5\n6\n"), dir.u16(),
                                    {{generator == std::string("weather") ? "edTerrainsCat" : "edTerrainsCat2", u"0"}});
        EXPECT_TRUE(FailedWith(r, {"Invalid output file name: WeatherPatterns_../x.ini"}));
        EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
    }
}

// The same when the lines have begun to go to disk (more than a piece of them): nothing is left in
// the output folder, beside it or below it.
TEST(Weather, NameThatIsNotPlainWritesNothingAnywhere) {
    std::string rows;
    // 12000 rows are 2400 categories of five, the n passed below, and each row gives twelve output
    // lines, 144000 in all. Row count and n have to change together: a larger n would fail on a
    // missing line before the name is checked.
    for (int i = 0; i < 12000; ++i) rows += NamedRow("Terrain" + std::to_string(i)) + "\n";
    for (const char* name : {"../x", "sub/x"}) {
        SCOPED_TRACE(name);
        const std::string sheet = "1\nFileName;" + std::string(name) + "\n3\n4\n5\n" + NamedMonthsLine("T") + "\n" +
                                  rows;
        test::ExpectNotPlainNameLeavesNothing("weather", sheet, {{"edTerrainsCat", u"2400"}},
                                              "Invalid output file name: WeatherPatterns_" + std::string(name) +
                                                  ".ini");
    }
}

}  // namespace
