// Both region scripts write a row that is plain ASCII as bytes made at once, and any other row line
// by line through the page: the two ways must write the same bytes, in windows-1252 from a UTF-8 sheet.
#include "Sheets.h"

#include <gtest/gtest.h>

using namespace rs;
using namespace rs::test::regions;
using rs::test::Crlf;
using rs::test::OnlyFile;
using rs::test::RunOnSheet;

namespace {

struct Case {
    const char* name;
    const char* generator;
    Lines rows;      // UTF-8; "é" is replaced by "e" in the plain twin
    Lines expected;  // UTF-8, of the rows as they are
    bool twin;       // "é" stands in unread cells only: the plain twin writes the same
};

// A row of the basic layout whose unread Area cell is not ASCII.
std::string BasicRowAt(const std::string& area, const std::map<int, std::string>& set = {}) {
    auto cells = set;
    cells[5] = area;
    return BasicRow(cells);
}

// A row of the advanced layout whose unread UID cell is not ASCII.
std::string AdvRowAt(const std::string& uid, const Cells& set = {}) { return uid + AdvRow(set).substr(4); }

// What an advanced row with a second faction writes after its first: that faction's lines, then
// the first one selected again.
const Lines kPolandAndBack = {
    "", "SelectFaction = facPOL", "SelectRegion = $rgKiev", "SetControl = 0", "SetLoyalty = 0",
    "", "SelectFaction = facRUS", "SelectRegion = $rgKiev"};

const Case kCases[] = {
    {"BasicRowsOfBothKindsInTurn",
     "regions",
     {BasicRowAt("é"), BasicRowAt("x", {{kRegion, "rgLyon"}}), BasicRowAt("é", {{kRegion, "rgLyon"}}),
      BasicRowAt("é", {{kFaction2, "facGBR"}}), BasicRowAt("x", {{kRegion, "rgLyon"}})},
     Join({kPlain,
           {"", "SelectRegion = $rgLyon"},
           kBasicBody,
           kBasicBody,
           {"", "SelectRegion = $rgParis", "BlockState = 0", "SetControl = 100", "SetLoyalty = 80", "",
            "SelectFaction = facGBR", "SelectRegion = $rgParis", "SetControl = 0", "SetLoyalty = 20", "CivLevel = 3",
            "Transport = 2", "", "SelectFaction = facFRA", "", "SelectRegion = $rgLyon"},
           kBasicBody}),
     true},
    // An empty row; then a row more than twice as long, with values longer than sixteen characters.
    {"BasicEmptyAndLongerRows",
     "regions",
     {BasicRowAt("é"), "",
      BasicRowAt("x", {{kRegion, "rg" + std::string(40, 'r')}, {kCityName, std::string(300, 'c')}, {kCityLevel, "2"}})},
     Join({kPlain,
           {"",
            "SelectFaction = ",
            "",
            "SelectRegion = $",
            "BlockState = ",
            "SetControl = ",
            "SetLoyalty = ",
            "CreateStruc",
            "SetType = $Port",
            "SetName = _genName",
            "SetLevel = ",
            "Apply",
            "CityStyle = ",
            "CivLevel = ",
            "Transport = ",
            "",
            "SelectFaction = facFRA",
            "",
            "SelectRegion = $rg" + std::string(40, 'r'),
            "BlockState = 0",
            "SetControl = 100",
            "SetLoyalty = 80",
            "CreateStruc",
            "SetType = $City",
            "SetName = " + std::string(300, 'c'),
            "SetLevel = 2",
            "Apply",
            "CivLevel = 3",
            "Transport = 2"}}),
     true},
    {"BasicValuesNotAscii",
     "regions",
     {BasicRowAt("x", {{kRegion, "rgGénova"},
                       {kCityName, "Génova"},
                       {kCityLevel, "2"},
                       {kFaction2, "facĀ"},
                       {kSupply, "1"},
                       {kMoney, "€"},
                       {kWSU, "\U0001F600"}})},
     {"",
      "SelectFaction = facFRA",
      "",
      "SelectRegion = $rgGénova",
      "BlockState = 0",
      "SetControl = 100",
      "SetLoyalty = 80",
      "CreateStruc",
      "SetType = $City",
      "SetName = Génova",
      "SetLevel = 2",
      "Apply",
      "",
      "SelectFaction = fac?",
      "SelectRegion = $rgGénova",
      "SetControl = 0",
      "SetLoyalty = 20",
      "ChangeAssetsProd = 1|0|0|€|?|0",
      "CivLevel = 3",
      "Transport = 2"},
     false},
    {"AdvancedRowsOfBothKindsInTurn",
     "regions-adv",
     {AdvRowAt("100é", {{"Militancy", "150"}, {"Faction2", "facPOL"}}), AdvRowAt("1001", {{"Faction2", "facPOL"}}),
      AdvRowAt("100é", {{"KnownRes", "-1"}, {"Fish", "2|5"}, {"Explored", "1"}})},
     Join({{"", "SelectFaction = facRUS", "", "SelectRegion = $rgKiev", "SetControl = 100", "SetLoyalty = 90"},
           kPolandAndBack,
           {"PopMilitancyPerc = 100", "PlannedCityName = Kiev", "SetControl = 100", "SetLoyalty = 90"},
           kPolandAndBack,
           {"PlannedCityName = Kiev", "SetControl = 100", "SetLoyalty = 90", "PlannedCityName = Kiev",
            "ChgResSites     = $merFish|5", "DiscoverResSites     = $merFish|2", "SetKnownRegions     = $rgKiev"}}),
     true},
    {"AdvancedValuesNotAscii",
     "regions-adv",
     {AdvRowAt("1001", {{"CityName", "Génova"}, {"Religion", "relĀ|90"}, {"Cereals", "é"}, {"KnownRes", "€"}})},
     {"", "SelectFaction = facRUS", "", "SelectRegion = $rgKiev", "SetControl = 100", "SetLoyalty = 90",
      "ChgPopReligions = rel?|90", "PlannedCityName = Génova", "ChgResSites     = $merCereals|é",
      "DiscoverResSites     = €"},
     false},
};

// A UTF-8 sheet with its mark, which can hold characters that windows-1252 lacks.
std::string Utf8Sheet(const Lines& rows) {
    std::string sheet = "\xEF\xBB\xBFUID;Region;...\r\n";
    for (const auto& r : rows) sheet += r + "\r\n";
    return sheet;
}

class RowText : public ::testing::TestWithParam<Case> {};

TEST_P(RowText, BothWaysWriteTheSameBytes) {
    const Case& c = GetParam();
    Lines plain;
    for (std::string row : c.rows) {
        for (size_t at; (at = row.find("é")) != std::string::npos;) row.replace(at, 2, "e");
        plain.push_back(row);
    }
    const std::string expected = rs::test::Ansi(Crlf(c.expected));
    EXPECT_EQ(OnlyFile(RunOnSheet(c.generator, Utf8Sheet(c.rows)), "Cities.inc"), expected);
    if (c.twin) {
        EXPECT_EQ(OnlyFile(RunOnSheet(c.generator, Utf8Sheet(plain)), "Cities.inc"), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, RowText, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
