// The advanced region script, end to end through the registry and the frame.
#include "Sheets.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace rs;
using namespace rs::test::regions;
using rs::test::Crlf;

namespace {

// What AdvRow() writes as the first row of a file, and as a later row of the same region.
const Lines kFirst = {"",
                      "SelectFaction = facRUS",
                      "",
                      "SelectRegion = $rgKiev",
                      "SetControl = 100",
                      "SetLoyalty = 90",
                      "PlannedCityName = Kiev"};
// This is kFirst without its first four lines. It holds only while both facRUS and rgKiev are
// still selected, because a selection lasts from one row to the next and is not written again.
// When just the region changes, a case puts a blank line and the new SelectRegion line in front of
// it, as the one with rgOdessa does.
const Lines kAgain = {"SetControl = 100", "SetLoyalty = 90", "PlannedCityName = Kiev"};
// kFirst cut off before PlannedCityName, for cases whose extra lines fall between the first
// faction's loyalty and the city name, such as the blocks of further factions or the population
// lines. A case that joins it must supply the PlannedCityName line itself.
const Lines kHead = {"", "SelectFaction = facRUS", "", "SelectRegion = $rgKiev", "SetControl = 100", "SetLoyalty = 90"};

// Runs the advanced generator on the given rows and returns the text of the one file expected from
// it. The x5 flag only tells the generator which layout to read. It does not change the rows, so a
// caller has to build them with the same flag unless a mismatch is what it tests.
std::string RunAdv(const Lines& rows, bool x5, bool explo, const std::string& file = "Cities.inc") {
    // Both check boxes are passed explicitly as "1" or "0", so no result here depends on what the
    // generator takes as their default.
    return rs::test::OnlyFile(rs::test::RunOnSheet("regions-adv", SheetFile(rows),
                                                   {{"cbResources5", x5 ? u"1" : u"0"},
                                                    {"cbExplo", explo ? u"1" : u"0"}}),
                              file);
}

// Cases given by named cells run in both layouts with the same result.
struct Case {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as googletest demands.
    const char* name;
    // One entry for each sheet row, holding just the cells that differ from AdvRow's defaults. An
    // empty entry is therefore a full default row, not an empty line. Cells are given by name
    // because their column numbers depend on the layout, which is chosen when the test runs.
    std::vector<Cells> rows;
    // Lines without their line ends, which Crlf adds. An empty string stands for a blank line in
    // the script and counts in the comparison.
    Lines expected;
    // Sets cbExplo, which puts SetRegionsAllKnown before the first row's lines and
    // SetAllRegionsToDefaultOwner after the last, even when a NULL region ends the walk early.
    bool explo = false;
    // Set for cases that name an asset column such as Supply or Money, which the plain layout has
    // no place for. Layouts() then leaves out the plain run.
    bool x5Only = false;
};

// The bool of the tuple is the layout, true for the one with asset columns. Instantiated tests are
// registered under "Regions/AdvScript", so the plain TEST(AdvScript, ...) cases further down form
// a suite of their own and do not use this fixture or its parameter.
class AdvScript : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

// Turns the named cells into rows of the chosen layout, runs them and compares the whole file, so
// an extra line, a missing one or a changed order fails just as a wrong value does.
TEST_P(AdvScript, WritesCitiesInc) {
    const auto& [c, x5] = GetParam();
    Lines rows;
    // The flag given here must be the one given to RunAdv below. Otherwise all values behind VP
    // would be read from the wrong columns. Each row starts afresh from the defaults, so a cell
    // set in one row does not carry over to the next.
    for (const auto& cells : c.rows) rows.push_back(AdvRow(cells, x5));
    EXPECT_EQ(RunAdv(rows, x5, c.explo), Crlf(c.expected));
}

// Join reads kFirst, kAgain and kHead while this table is initialised, so they must stay defined
// above it. With KnownRes at "-1" each site value is split at its bars: "2|5" gives site 5 and
// discovery 2, "3||4" gives 4 and 3, while "5" and "|7" use their one number for both. With
// another KnownRes, "2|5" is written whole. A further faction gets a block only if it differs from
// the one selected last: facRUS, facPOL, facRUS writes three blocks, and the return to the first
// then needs no new selection.
const Case kCases[] = {
    {"FirstRowOfAFaction", {{}}, kFirst},
    {"EverythingOfOneRow",
     {{{"BlockState", "2"},
       {"VP", "3"},
       {"DeJure", "facRUS"},
       {"Transport", "2"},
       {"Development", "4"},
       {"RegionStyle", "1"},
       {"PopTotal", "250000"},
       {"Militancy", "15"},
       {"Content", "60"},
       {"Aristos", "2"},
       {"Upper", "5"},
       {"Middle", "13"},
       {"Workers", "20"},
       {"Peasants", "55"},
       {"Serviles", "5"},
       {"Education", "12"},
       {"Religion", "relOrthodox"},
       {"Ethnics", "ethUkrainian"},
       {"Colonial1", "5"},
       {"ColStatus1", "2"},
       {"Faction2", "facPOL"},
       {"Loyalty2", "10"},
       {"Control2", "20"},
       {"Colonial2", "3"},
       {"ColStatus2", "1"},
       {"Faction3", "facAUS"},
       {"Loyalty3", "5"},
       {"Control3", "10"},
       {"Colonial3", "2"},
       {"CityLevel", "3"},
       {"FortName", "Kiev Citadel"},
       {"FortLevel", "2"},
       {"PortLevel", "1"},
       {"Cereals", "4"},
       {"Wood", "2"},
       {"KnownRes", "1"},
       {"Explored", "1"}}},
     {"",
      "SelectFaction = facRUS",
      "",
      "SelectRegion = $rgKiev",
      "BlockState = 2",
      "VP = 3",
      "SetDeJure = facRUS",
      "SetControl = 100",
      "SetLoyalty = 90",
      "ColonialPen = 5",
      "ColStatus = 2",
      "",
      "SelectFaction = facPOL",
      "SelectRegion = $rgKiev",
      "SetControl = 20",
      "SetLoyalty = 10",
      "ColonialPen = 3",
      "ColStatus = 1",
      "",
      "SelectFaction = facAUS",
      "SelectRegion = $rgKiev",
      "SetControl = 10",
      "SetLoyalty = 5",
      "ColonialPen = 2",
      "",
      "SelectFaction = facRUS",
      "SelectRegion = $rgKiev",
      "Transport = 2",
      "Development = 4",
      "RegionStyle = 1",
      "SetPopTotalRaw = 250000",
      "PopMilitancyPerc = 15",
      "PopContentPerc = 60",
      "SetAristosPercRaw = 2",
      "SetUpperPercRaw = 5",
      "SetMiddlePercRaw = 13",
      "SetWorkersPercRaw = 20",
      "SetPeasantsPercRaw = 55",
      "SetServilesPercRaw = 5",
      "PopEducationPerc = 12",
      "ChgPopReligions = relOrthodox",
      "ChgPopEthnics = ethUkrainian",
      "CreateStruc",
      "SetType = $City",
      "SetName = Kiev",
      "SetLevel = 3",
      "Apply",
      "PlannedCityName = Kiev",
      "CreateStruc",
      "SetType = $Fort",
      "SetName = Kiev Citadel",
      "SetLevel = 2",
      "Apply",
      "CreateStruc",
      "SetType = $Port",
      "SetName = _genName",
      "SetLevel = 1",
      "Apply",
      "ChgResSites     = $merCereals|4",
      "ChgResSites     = $merWood|2",
      "DiscoverResSites     = 1",
      "SetKnownRegions     = $rgKiev"}},
    {"NullEndsTheWalk", {{}, {{"Region", "NULL"}}, {{"Region", "rgOdessa"}}}, kFirst},
    {"ExploOpensAndClosesTheFile",
     {{}, {{"Region", "NULL"}}, {{"Region", "rgOdessa"}}},
     Join({{"SetRegionsAllKnown"}, kFirst, {"SetAllRegionsToDefaultOwner"}}),
     true},
    {"SecondFactionSameAsFirstWritesNoBlock", {{{"Faction2", "facRUS"}, {"Control2", "5"}}}, kFirst},
    {"ThirdFactionSameAsSecondWritesNoBlock",
     {{{"Faction2", "facPOL"}, {"Loyalty2", "10"}, {"Control2", "20"}, {"Faction3", "facPOL"}, {"Control3", "7"}}},
     Join({kHead,
           {"", "SelectFaction = facPOL", "SelectRegion = $rgKiev", "SetControl = 20", "SetLoyalty = 10", "",
            "SelectFaction = facRUS", "SelectRegion = $rgKiev", "PlannedCityName = Kiev"}})},
    {"ThirdFactionSameAsFirstIsWrittenAfterASecond",
     {{{"Faction2", "facPOL"},
       {"Loyalty2", "10"},
       {"Control2", "20"},
       {"Faction3", "facRUS"},
       {"Loyalty3", "3"},
       {"Control3", "7"},
       {"ColStatus2", "4"}}},
     Join({kHead,
           {"", "SelectFaction = facPOL", "SelectRegion = $rgKiev", "SetControl = 20", "SetLoyalty = 10",
            "ColStatus = 4", "", "SelectFaction = facRUS", "SelectRegion = $rgKiev", "SetControl = 7", "SetLoyalty = 3",
            "PlannedCityName = Kiev"}})},
    {"ThirdFactionSameAsFirstWithoutASecondWritesNoBlock",
     {{{"Faction3", "facRUS"}, {"Control3", "7"}}, {{"Faction2", "facRUS"}, {"Faction3", "facRUS"}, {"Control3", "7"}}},
     Join({kFirst, kAgain})},
    {"ThirdFactionAloneThenBackToTheFirst",
     {{{"Faction3", "facAUS"}, {"Loyalty3", "3"}, {"Control3", "7"}, {"Colonial3", "1"}}, {{"Region", "rgOdessa"}}},
     Join({kHead,
           {"", "SelectFaction = facAUS", "SelectRegion = $rgKiev", "SetControl = 7", "SetLoyalty = 3",
            "ColonialPen = 1", "", "SelectFaction = facRUS", "SelectRegion = $rgKiev", "PlannedCityName = Kiev", "",
            "SelectRegion = $rgOdessa"},
           kAgain})},
    {"RowWithoutFactionWritesTheRegionLinesOnly",
     {{{"Faction1", "NULL"},
       {"BlockState", "1"},
       {"VP", "2"},
       {"DeJure", "facRUS"},
       {"Faction2", "facPOL"},
       {"CityLevel", "3"},
       {"Transport", "3"},
       {"Cereals", "5"},
       {"KnownRes", "1"},
       {"Explored", "1"}},
      {{"Region", "rgOdessa"}}},
     {"", "SelectRegion = $rgKiev", "BlockState = 1", "VP = 2", "SetDeJure = facRUS", "", "SelectFaction = facRUS", "",
      "SelectRegion = $rgOdessa", "SetControl = 100", "SetLoyalty = 90", "PlannedCityName = Kiev"}},
    {"AssetsOfAFactionlessRow",
     {{{"Faction1", "NULL"}, {"Supply", "1"}, {"Conscripts", "2"}}},
     {"", "SelectRegion = $rgKiev", "ChangeAssetsProd = 1|0|0|0|0|2"},
     false,
     true},
    {"AssetsWithZeroInThirdPlace",
     {{{"Supply", "10"}, {"Money", "5"}, {"WSU", "x"}, {"Conscripts", "2"}, {"VP", "1"}}},
     {"", "SelectFaction = facRUS", "", "SelectRegion = $rgKiev", "VP = 1", "ChangeAssetsProd = 10|0|0|5|x|2",
      "SetControl = 100", "SetLoyalty = 90", "PlannedCityName = Kiev"},
     false,
     true},
    {"NoAssetsWhenNoneIsPositive", {{{"Supply", "-1"}, {"Money", "abc"}, {"Ammo", "00"}}}, kFirst, false, true},
    {"PercentagesCappedAtAHundred",
     {{{"Militancy", "150"}, {"Content", "101"}}, {{"Militancy", "abc"}, {"Content", "-5"}}, {{"Militancy", "100"}}},
     Join({kHead,
           {"PopMilitancyPerc = 100", "PopContentPerc = 100", "PlannedCityName = Kiev"},
           {"SetControl = 100", "SetLoyalty = 90", "PopMilitancyPerc = 0", "PopContentPerc = -5",
            "PlannedCityName = Kiev"},
           {"SetControl = 100", "SetLoyalty = 90", "PopMilitancyPerc = 100", "PlannedCityName = Kiev"}})},
    {"ZeroIsComparedAsText",
     {{{"BlockState", "00"},
       {"Transport", "00"},
       {"Development", "00"},
       {"PortLevel", "00"},
       {"PopTotal", "00"},
       {"Religion", "00"}}},
     {"", "SelectFaction = facRUS", "", "SelectRegion = $rgKiev", "BlockState = 00", "SetControl = 100",
      "SetLoyalty = 90", "Transport = 00", "Development = 00", "SetPopTotalRaw = 00", "ChgPopReligions = 00",
      "PlannedCityName = Kiev", "CreateStruc", "SetType = $Port", "SetName = _genName", "SetLevel = 00", "Apply"}},
    {"CityOnlyAboveZeroAndNeverAVillage",
     {{{"CityLevel", "-1"}, {"FortLevel", "-1"}, {"FortName", "Fort"}}, {{"CityLevel", "abc"}}},
     Join({kHead,
           {"PlannedCityName = Kiev", "CreateStruc", "SetType = $Fort", "SetName = Fort", "SetLevel = -1", "Apply"},
           kAgain})},
    {"RegionStyleFromZeroOn",
     {{{"RegionStyle", "0"}}, {{"RegionStyle", "-2"}}},
     Join({kHead, {"RegionStyle = 0", "PlannedCityName = Kiev"}, kAgain})},
    {"MerchandisesInTheirOrder",
     {{{"Cereals", "s1"},   {"Fish", "s2"},        {"Rice", "s3"},   {"Cattle", "s4"},    {"Wood", "s5"},
       {"Iron", "s6"},      {"Wool", "s7"},        {"Cotton", "s8"}, {"Fruits", "s9"},    {"Tea", "s10"},
       {"Coffee", "s11"},   {"TropFruits", "s12"}, {"Sugar", "s13"}, {"Tobacco", "s14"},  {"Silk", "s15"},
       {"Dyes", "s16"},     {"Opium", "s17"},      {"Coal", "s18"},  {"Minerals", "s19"}, {"Rubber", "s20"},
       {"Nitrates", "s21"}, {"Oil", "s22"},        {"Gold", "s23"},  {"Gems", "s24"}}},
     Join({kFirst, {"ChgResSites     = $merCereals|s1",   "ChgResSites     = $merRice|s3",
                    "ChgResSites     = $merCoal|s18",     "ChgResSites     = $merRubber|s20",
                    "ChgResSites     = $merIron|s6",      "ChgResSites     = $merMinerals|s19",
                    "ChgResSites     = $merNitrates|s21", "ChgResSites     = $merTea|s10",
                    "ChgResSites     = $merCoffee|s11",   "ChgResSites     = $merTropicalFruits|s12",
                    "ChgResSites     = $merCattle|s4",    "ChgResSites     = $merSugar|s13",
                    "ChgResSites     = $merFruits|s9",    "ChgResSites     = $merFish|s2",
                    "ChgResSites     = $merTobacco|s14",  "ChgResSites     = $merWool|s7",
                    "ChgResSites     = $merCotton|s8",    "ChgResSites     = $merWood|s5",
                    "ChgResSites     = $merOil|s22",      "ChgResSites     = $merDyes|s16",
                    "ChgResSites     = $merSilk|s15",     "ChgResSites     = $merOpium|s17",
                    "ChgResSites     = $merGold|s23",     "ChgResSites     = $merGems|s24"}})},
    {"RegionWideDiscoveryAfterAllSites",
     {{{"Cereals", "2|5"}, {"Gold", "1"}, {"Fish", "0"}, {"KnownRes", "3"}}},
     Join({kFirst, {"ChgResSites     = $merCereals|2|5", "ChgResSites     = $merGold|1", "DiscoverResSites     = 3"}})},
    {"RegionWideWithoutDiscovery",
     {{{"Cereals", "2|5"}, {"KnownRes", "NULL"}}},
     Join({kFirst, {"ChgResSites     = $merCereals|2|5"}})},
    {"PerMerchandiseDiscovery",
     {{{"KnownRes", "-1"}, {"Cereals", "5"}, {"Rice", "2|5"}, {"Coal", "0"}, {"Iron", "3||4"}, {"Gems", "|7"}}},
     Join({kFirst,
           {"ChgResSites     = $merCereals|5", "DiscoverResSites     = $merCereals|5", "ChgResSites     = $merRice|5",
            "DiscoverResSites     = $merRice|2", "ChgResSites     = $merIron|4", "DiscoverResSites     = $merIron|3",
            "ChgResSites     = $merGems|7", "DiscoverResSites     = $merGems|7"}})},
    {"Exploration",
     {{{"Explored", "1"}}, {{"Explored", "0"}}, {{"Explored", "2"}}, {{"Explored", "NULL"}}},
     Join({kFirst, {"SetKnownRegions     = $rgKiev"}, kAgain, {"SetUnknownRegions     = $rgKiev"}, kAgain, kAgain})},
};

// Every case in both layouts, but the asset columns exist only with cbResources5.
std::vector<std::tuple<Case, bool>> Layouts() {
    // Holds copies of the cases, each paired with a layout. A case marked x5Only yields one entry,
    // any other yields two, the plain layout first.
    std::vector<std::tuple<Case, bool>> out;
    for (const Case& c : kCases) {
        // In the plain layout an asset cell would have no column to go to, so such a case has no
        // meaningful result there.
        if (!c.x5Only) out.emplace_back(c, false);
        out.emplace_back(c, true);
    }
    return out;
}

// Layouts() returns a temporary, which is fine because ValuesIn copies the elements into the
// generator it makes.
INSTANTIATE_TEST_SUITE_P(Regions, AdvScript, ::testing::ValuesIn(Layouts()), [](const auto& p) {
    // The suffix keeps the two runs of a case apart, since googletest refuses duplicate names:
    // FirstRowOfAFaction is the plain layout and FirstRowOfAFaction_x5 the one with asset columns.
    return std::string(std::get<0>(p.param).name) + (std::get<1>(p.param) ? "_x5" : "");
});

// A sheet without data rows still produces its file. The opening and closing lines of cbExplo
// belong to the file and not to a row, so they appear even with nothing between them.
TEST(AdvScript, HeaderOnly) {
    EXPECT_EQ(RunAdv({}, false, false), "");
    EXPECT_EQ(RunAdv({}, false, true), Crlf({"SetRegionsAllKnown", "SetAllRegionsToDefaultOwner"}));
}

// An empty region stops this script just as "NULL" does, so the rgOdessa row behind it must leave
// no trace. The basic script differs: there an empty region is written as a value and the walk
// goes on.
TEST(AdvScript, EmptyRegionEndsTheWalk) {
    // The middle row is an empty line, so it has no region field to read.
    const Lines rows = {AdvRow(), "", AdvRow({{"Region", "rgOdessa"}})};
    // Running with cbExplo shows that stopping early ends only the rows: the closing line still
    // follows what the first row wrote.
    EXPECT_EQ(RunAdv(rows, false, true), Crlf(Join({{"SetRegionsAllKnown"}, kFirst, {"SetAllRegionsToDefaultOwner"}})));
    // Here the middle row does have a field, its UID, but nothing in the region column. This is
    // the same stop reached in the other layout, so the flag goes to AdvRow as well as to RunAdv.
    const Lines oneField = {AdvRow({}, true), "1002", AdvRow({{"Region", "rgOdessa"}}, true)};
    EXPECT_EQ(RunAdv(oneField, true, false), Crlf(kFirst));
}

// The same cells read in both layouts: the five asset columns move everything after VP.
TEST(AdvScript, AssetColumnsShiftTheLayout) {
    // Built in the plain layout and deliberately read in both. With x5 the cells from DeJure to
    // Content, all "5", fall into asset columns, and Aristos, five columns behind DeJure, is read
    // as DeJure. This is why it holds the recognisable value facX.
    const std::string row = AdvRow(
        {{"DeJure", "5"}, {"PopTotal", "5"}, {"Militancy", "5"}, {"Content", "5"}, {"Aristos", "facX"}});
    // Read in its own layout, each value comes out under the name it was set by, and there is no
    // ChangeAssetsProd line. This is the baseline for the shifted reading below.
    EXPECT_EQ(RunAdv({row}, false, false),
              Crlf({"", "SelectFaction = facRUS", "", "SelectRegion = $rgKiev", "SetDeJure = 5", "SetControl = 100",
                    "SetLoyalty = 90", "SetPopTotalRaw = 5", "PopMilitancyPerc = 5", "PopContentPerc = 5",
                    "SetAristosPercRaw = facX", "PlannedCityName = Kiev"}));
    // With x5, column 16 (never read otherwise) is Ammo, and Faction1 lands on Faction2's "NULL".
    EXPECT_EQ(RunAdv({row}, true, false),
              Crlf({"", "SelectRegion = $rgKiev", "SetDeJure = facX", "ChangeAssetsProd = 5|9|0|5|5|5"}));
}

// A row that stops after column 11 leaves every later value empty; only "0", "NULL" and numbers hold lines back.
TEST(AdvScript, ShortRowReadsEmptyValues) {
    // The missing faction is empty, which is not "NULL", so SetControl and SetLoyalty are written
    // as for a row with a faction. Yet no SelectFaction line comes first, and the equally empty
    // second and third factions add no block. Militancy and Content are the two values turned into
    // numbers before they are written, so they show 0 where the others show nothing.
    Lines expected = {"",
                      "SelectRegion = $rgX",
                      "BlockState = ",
                      "SetDeJure = ",
                      "SetControl = ",
                      "SetLoyalty = ",
                      "ColonialPen = ",
                      "ColStatus = ",
                      "RegionStyle = ",
                      "SetPopTotalRaw = ",
                      "PopMilitancyPerc = 0",
                      "PopContentPerc = 0",
                      "SetAristosPercRaw = ",
                      "SetUpperPercRaw = ",
                      "SetMiddlePercRaw = ",
                      "SetWorkersPercRaw = ",
                      "SetPeasantsPercRaw = ",
                      "SetServilesPercRaw = ",
                      "PopEducationPerc = ",
                      "ChgPopReligions = ",
                      "ChgPopEthnics = ",
                      "PlannedCityName = Kiev"};
    // The order is the script's own and not that of the sheet's columns, and the names are the
    // script's too: the TropFruits column is written as merTropicalFruits. An empty site value is
    // not "0", so each merchandise gets its line with nothing after the bar.
    for (const char* mer : {"Cereals", "Rice",           "Coal",   "Rubber", "Iron",   "Minerals", "Nitrates", "Tea",
                            "Coffee",  "TropicalFruits", "Cattle", "Sugar",  "Fruits", "Fish",     "Tobacco",  "Wool",
                            "Cotton",  "Wood",           "Oil",    "Dyes",   "Silk",   "Opium",    "Gold",     "Gems"})
        expected.push_back(std::string("ChgResSites     = $mer") + mer + "|");
    // An empty KnownRes is neither "NULL", which would drop this line, nor "-1", which would ask
    // for discovery by merchandise. It therefore takes the region-wide way and is written once,
    // after all the sites.
    expected.push_back("DiscoverResSites     = ");
    // Eleven fields, of which only rgX and Kiev reach the script. The "NULL" in the tenth field
    // does not end the walk, since only the region column is looked at for that.
    EXPECT_EQ(RunAdv({"1;rgX;0;0;a;b;Kiev;0;0;NULL;0"}, false, false), Crlf(expected));
}

}  // namespace
