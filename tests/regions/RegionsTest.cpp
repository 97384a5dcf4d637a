// The basic region script, end to end through the registry and the frame.
#include "Sheets.h"

#include <gtest/gtest.h>

using namespace rs;
using namespace rs::test::regions;
using rs::test::Crlf;
using rs::test::RunGenerator;
using rs::test::SettingList;
using rs::test::TempDir;

namespace {

// One sheet, the settings it is run with and the script it must give. Unlike the advanced cases
// there is no layout flag, because the basic script takes its column numbers from settings.
struct Case {
    // Used as the test's name, so it must be unique and made of letters, digits and underscores.
    const char* name;
    // Complete sheet lines and not sets of cells, so that a case can also give a row BasicRow
    // would not make, such as the single field "7".
    Lines rows;
    Lines expected;
    // Mostly left out, which keeps the standard columns. An entry moves one value to another
    // column: with edRegion at 3 and edTransport at 2, the region reads "2" and the transport
    // reads rgParis. A column of 0, one beyond the row such as 99, or a text that is no number
    // such as "four" makes the value empty; it does not fail the run.
    SettingList settings = {};
};

// Needs no state of its own, as each test makes its directories and runs the generator itself.
class BasicScript : public ::testing::TestWithParam<Case> {};

// Goes through RunGenerator directly and not through a helper that returns just the text, because
// the status, the messages and the list of files are checked too.
TEST_P(BasicScript, WritesCitiesInc) {
    const Case& c = GetParam();
    // Input and output get separate directories, so that the listing below shows what the
    // generator wrote and not the sheet as well.
    TempDir in, out;
    // The sheet is written while the arguments are evaluated, so it exists before the generator
    // starts.
    const auto r = RunGenerator("regions", in.Write("regions.csv", SheetFile(c.rows)), out.u16(), c.settings);
    // An assertion and not an expectation, because after a failed run the checks on the file would
    // only add noise. The list of errors may be empty even then, hence the test before its first
    // entry is taken.
    ASSERT_EQ(r.status, RunStatus::Ok) << (r.report.errors.empty() ? "" : r.report.errors[0]);
    // Odd input is no reason for a message: a loyalty of "abc", a one-field row and a column
    // setting of "four" all have to pass silently.
    EXPECT_TRUE(r.report.messages.empty());
    // Exactly one file, also for a sheet with no rows or one whose first region is "NULL". In both
    // cases it is there but empty.
    EXPECT_EQ(out.List(), Lines{"Cities.inc"});
    EXPECT_EQ(out.Read("Cities.inc"), Crlf(c.expected));
}

// The second faction's loyalty is 100 minus the first one's: 70 gives 30, and "abc" counts as 0
// and gives 100. For -2147483648 the result is 2147483748, which does not fit in 32 bits, so the
// sum needs a wider type. A city level of -1 makes a village of level 1, -2 a city of level -2,
// and "abc" or "00" nothing. A row without a faction leaves the selected one in force, so the
// rgLyon row after rgCorse needs no new SelectFaction, whereas a second faction's block makes the
// next row select facFRA again.
const Case kCases[] = {
    {"HeaderOnly", {}, {}},
    {"FirstRowNullGivesEmptyFile", {BasicRow({{kRegion, "NULL"}}), BasicRow()}, {}},
    {"NullEndsTheWalk", {BasicRow(), BasicRow({{kRegion, "NULL"}}), BasicRow({{kRegion, "rgLyon"}})}, kPlain},
    {"EverythingOfOneRow",
     {BasicRow({{kBlockState, "1"},
                {kInsurgent, "70"},
                {kCityLevel, "4"},
                {kFortName, "Fort Vincennes"},
                {kFortLevel, "2"},
                {kPortLevel, "1"},
                {kFaction2, "facGBR"},
                {kControl2, "20"},
                {kVP, "5"},
                {kCityStyle, "2"},
                {kSupply, "1"},
                {kMoney, "3"}})},
     {"",
      "SelectFaction = facFRA",
      "",
      "SelectRegion = $rgParis",
      "BlockState = 1",
      "SetControl = 100",
      "SetLoyalty = 70",
      "CreateStruc",
      "SetType = $City",
      "SetName = Paris",
      "SetLevel = 4",
      "Apply",
      "CreateStruc",
      "SetType = $Fort",
      "SetName = Fort Vincennes",
      "SetLevel = 2",
      "Apply",
      "CreateStruc",
      "SetType = $Port",
      "SetName = _genName",
      "SetLevel = 1",
      "Apply",
      "",
      "SelectFaction = facGBR",
      "SelectRegion = $rgParis",
      "SetControl = 20",
      "SetLoyalty = 30",
      "VP = 5",
      "CityStyle = 2",
      "ChangeAssetsProd = 1|0|0|3|0|0",
      "CivLevel = 3",
      "Transport = 2"}},
    {"OneFactionSelectedOnceForItsRegions",
     {BasicRow(), BasicRow({{kRegion, "rgLyon"}}), BasicRow({{kRegion, "rgLyon"}, {kBlockState, "2"}})},
     Join({kPlain,
           {"", "SelectRegion = $rgLyon", "BlockState = 0", "SetControl = 100", "SetLoyalty = 80", "CivLevel = 3",
            "Transport = 2"},
           {"BlockState = 2", "SetControl = 100", "SetLoyalty = 80", "CivLevel = 3", "Transport = 2"}})},
    {"SecondFactionThenTheFirstAgain",
     {BasicRow({{kFaction2, "facGBR"}, {kControl2, "10"}}), BasicRow({{kRegion, "rgLyon"}})},
     Join({{"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
            "SetLoyalty = 80", "", "SelectFaction = facGBR", "SelectRegion = $rgParis", "SetControl = 10",
            "SetLoyalty = 20", "CivLevel = 3", "Transport = 2"},
           {"", "SelectFaction = facFRA", "", "SelectRegion = $rgLyon", "BlockState = 0", "SetControl = 100",
            "SetLoyalty = 80", "CivLevel = 3", "Transport = 2"}})},
    {"SecondFactionSameAsFirstWritesNoBlock", {BasicRow({{kFaction2, "facFRA"}, {kControl2, "10"}})}, kPlain},
    {"SecondFactionOfNoNumberLoyaltyGetsAHundred",
     {BasicRow({{kFaction2, "facGBR"}, {kInsurgent, "abc"}})},
     {"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
      "SetLoyalty = abc", "", "SelectFaction = facGBR", "SelectRegion = $rgParis", "SetControl = 0", "SetLoyalty = 100",
      "CivLevel = 3", "Transport = 2"}},
    {"SecondFactionLoyaltyIsExact",
     {BasicRow({{kFaction2, "facGBR"}, {kInsurgent, "-2147483648"}})},
     {"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
      "SetLoyalty = -2147483648", "", "SelectFaction = facGBR", "SelectRegion = $rgParis", "SetControl = 0",
      "SetLoyalty = 2147483748", "CivLevel = 3", "Transport = 2"}},
    {"RowWithoutFactionWritesRegionAndBlockStateOnly",
     {BasicRow({{kFaction1, "NULL"}, {kRegion, "rgCorse"}, {kCityLevel, "3"}, {kVP, "5"}, {kFaction2, "facGBR"}}),
      BasicRow(), BasicRow({{kFaction1, "NULL"}, {kRegion, "rgCorse"}}), BasicRow({{kRegion, "rgLyon"}})},
     Join({{"", "SelectRegion = $rgCorse", "BlockState = 0"},
           kPlain,
           {"", "SelectRegion = $rgCorse", "BlockState = 0"},
           {"", "SelectRegion = $rgLyon", "BlockState = 0", "SetControl = 100", "SetLoyalty = 80", "CivLevel = 3",
            "Transport = 2"}})},
    {"VillageAndCities",
     {BasicRow({{kCityLevel, "-1"}, {kCityName, "Barbizon"}}), BasicRow({{kCityLevel, "-2"}}),
      BasicRow({{kCityLevel, "abc"}}), BasicRow({{kCityLevel, "00"}})},
     Join({{"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
            "SetLoyalty = 80", "CreateStruc", "SetType = $Village", "SetName = Barbizon", "SetLevel = 1", "Apply",
            "CivLevel = 3", "Transport = 2"},
           {"BlockState = 0", "SetControl = 100", "SetLoyalty = 80", "CreateStruc", "SetType = $City",
            "SetName = Paris", "SetLevel = -2", "Apply", "CivLevel = 3", "Transport = 2"},
           {"BlockState = 0", "SetControl = 100", "SetLoyalty = 80", "CivLevel = 3", "Transport = 2"},
           {"BlockState = 0", "SetControl = 100", "SetLoyalty = 80", "CivLevel = 3", "Transport = 2"}})},
    {"FortOfNegativeLevel",
     {BasicRow({{kFortName, "Fort Boyard"}, {kFortLevel, "-1"}})},
     {"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
      "SetLoyalty = 80", "CreateStruc", "SetType = $Fort", "SetName = Fort Boyard", "SetLevel = -1", "Apply",
      "CivLevel = 3", "Transport = 2"}},
    {"PortLevelIsText",
     {BasicRow({{kPortLevel, "00"}})},
     {"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
      "SetLoyalty = 80", "CreateStruc", "SetType = $Port", "SetName = _genName", "SetLevel = 00", "Apply",
      "CivLevel = 3", "Transport = 2"}},
    {"EmptyPortLevelStillWritesAPort",
     {BasicRow()},
     {"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
      "SetLoyalty = 80", "CreateStruc", "SetType = $Port", "SetName = _genName", "SetLevel = ", "Apply", "CivLevel = 3",
      "Transport = 2"},
     {{"edPortLevel", u"99"}}},
    {"CityStyleZeroAndEmptyAreWritten",
     {BasicRow({{kCityStyle, "0"}}), BasicRow({{kRegion, "rgLyon"}, {kCityStyle, "-3"}})},
     Join({{"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
            "SetLoyalty = 80", "CityStyle = 0", "CivLevel = 3", "Transport = 2"},
           {"", "SelectRegion = $rgLyon", "BlockState = 0", "SetControl = 100", "SetLoyalty = 80", "CivLevel = 3",
            "Transport = 2"}})},
    {"EmptyCityStyleWritesTheLineBare",
     {BasicRow()},
     {"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
      "SetLoyalty = 80", "CityStyle = ", "CivLevel = 3", "Transport = 2"},
     {{"edCityStyle", u"0"}}},
    {"AssetsOnlyWhenOneIsPositive",
     {BasicRow({{kSupply, "x"}, {kAmmo, "-4"}, {kPower, "00"}}), BasicRow({{kSupply, "x"}, {kConscript, "7"}})},
     Join({kPlain,
           {"BlockState = 0", "SetControl = 100", "SetLoyalty = 80", "ChangeAssetsProd = x|0|0|0|0|7", "CivLevel = 3",
            "Transport = 2"}})},
    {"AssetOfAColumnBeyondTheRowIsEmpty",
     {BasicRow({{kAmmo, "1"}})},
     {"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
      "SetLoyalty = 80", "ChangeAssetsProd = |1|0|0|0|0", "CivLevel = 3", "Transport = 2"},
     {{"edSupply_City", u"99"}}},
    {"NullInOtherCasesIsAValue",
     {BasicRow({{kRegion, "null"}, {kFaction1, "Null"}, {kFaction2, "nULL"}})},
     {"", "SelectFaction = Null", "", "SelectRegion = $null", "BlockState = 0", "SetControl = 100", "SetLoyalty = 80",
      "", "SelectFaction = nULL", "SelectRegion = $null", "SetControl = 0", "SetLoyalty = 20", "CivLevel = 3",
      "Transport = 2"}},
    // A row of one field: every value is empty, and only "NULL" would end the walk.
    {"RowOfOneField",
     {BasicRow(), "7"},
     Join({kPlain,
           {"", "SelectFaction = ", "", "SelectRegion = $",
            "BlockState = ", "SetControl = ", "SetLoyalty = ", "CreateStruc", "SetType = $Port", "SetName = _genName",
            "SetLevel = ", "Apply", "CityStyle = ", "CivLevel = ", "Transport = "}})},
    {"ColumnsComeFromTheSettings",
     {BasicRow()},
     {"", "SelectFaction = facFRA", "", "SelectRegion = $2", "BlockState = 0", "SetControl = 100", "SetLoyalty = 80",
      "CivLevel = 3", "Transport = rgParis"},
     {{"edRegion", u"3"}, {"edTransport", u"2"}}},
    {"ColumnSettingThatIsNoNumberReadsEmpty",
     {BasicRow()},
     {"", "SelectFaction = facFRA", "", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100",
      "SetLoyalty = 80", "CivLevel = ", "Transport = 2"},
     {{"edCivLevel", u"four"}}},
};

// The last argument names each test after its case. Without it googletest would number them, and a
// failure would have to be counted out in the table.
INSTANTIATE_TEST_SUITE_P(Regions, BasicScript, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
