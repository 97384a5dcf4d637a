/*
 * Checks the script made from rows of nation, unit, maximum and dismiss value. A row writes an
 * AutoRaise line, led by an empty line and a SelectFaction line when its nation differs from the
 * one selected, so what a row writes depends on the rows before it. The table test gives the rules
 * on small sheets, the next looks at the list the sheet is loaded into, and the last compares
 * walks in pieces with a single walk on random sheets.
 */
#include "FactionsSupport.h"
#include "support/InPieces.h"

#include <gtest/gtest.h>

using namespace rs;
using namespace rs::test;

namespace {

struct Case {
    const char* what;
    std::vector<std::string> sheet;
    SettingList settings;
    std::vector<std::string> script;
};

// Cases without settings rely on this column order; any other order has to be given through the
// settings.
const char* const kHeader = "Nation;Unit;Max;Dismiss";

TEST(Levies, Script) {
    // Empty cells vanish before the fields are counted: "FRA;;3;10" has the fields FRA, 3 and 10,
    // so the unit reads 3, the maximum 10 and the dismiss value nothing, giving "$3|10|".
    const Case cases[] = {
        {"header alone", {kHeader}, {}, {}},
        {"one faction selected once, after an empty line",
         {kHeader, "FRA;inf;3;10", "FRA;cav;2;5"},
         {},
         {"", "SelectFaction = FRA", "AutoRaise = $inf|3|10", "AutoRaise = $cav|2|5"}},
        {"a faction that returns is selected again",
         {kHeader, "FRA;inf;3;10", "ENG;inf;1;0", "FRA;art;1;50"},
         {},
         {"", "SelectFaction = FRA", "AutoRaise = $inf|3|10", "", "SelectFaction = ENG", "AutoRaise = $inf|1|0", "",
          "SelectFaction = FRA", "AutoRaise = $art|1|50"}},
        {"values are compared untrimmed",
         {kHeader, "FRA;inf;3;10", "FRA ;cav;2;5"},
         {},
         {"", "SelectFaction = FRA", "AutoRaise = $inf|3|10", "", "SelectFaction = FRA ", "AutoRaise = $cav|2|5"}},
        {"\"0\" and \"0\" skip the row and keep the selection",
         {kHeader, "FRA;inf;3;10", "ENG;inf;0;0", "FRA;cav;0;5", "FRA;art;5;0", "FRA;gun;00;0", "FRA;ship;0;0 "},
         {},
         {"", "SelectFaction = FRA", "AutoRaise = $inf|3|10", "AutoRaise = $cav|0|5", "AutoRaise = $art|5|0",
          "AutoRaise = $gun|00|0", "AutoRaise = $ship|0|0 "}},
        {"only skipped rows", {kHeader, "ENG;inf;0;0"}, {}, {}},
        {"NULL in field 1 ends the walk",
         {kHeader, "FRA;inf;3;10", "NULL;inf;1;1", "ENG;inf;1;1"},
         {},
         {"", "SelectFaction = FRA", "AutoRaise = $inf|3|10"}},
        {"NULL on the first data row", {kHeader, "NULL", "FRA;inf;3;10"}, {}, {}},
        {"the marker is exact text",
         {kHeader, "null;inf;1;1", "NULL ;inf;2;2"},
         {},
         {"", "SelectFaction = null", "AutoRaise = $inf|1|1", "", "SelectFaction = NULL ", "AutoRaise = $inf|2|2"}},
        {"NULL in field 1 ends the walk when the nation is another column",
         {"Unit;Max;Dismiss;Nation", "inf;3;10;FRA", "NULL;1;1;ENG", "cav;1;1;ENG"},
         {{"edNationAlias_Raise", u"4"},
          {"edUnitAlias_Raise", u"1"},
          {"edMaxNb_Raise", u"2"},
          {"edDismiss_Raise", u"3"}},
         {"", "SelectFaction = FRA", "AutoRaise = $inf|3|10"}},
        {"a missing nation before any selection selects nothing",
         {kHeader, "FRA;inf;3;10", "ENG;cav;1;1"},
         {{"edNationAlias_Raise", u"9"}},
         {"AutoRaise = $inf|3|10", "AutoRaise = $cav|1|1"}},
        {"columns of 0, of text or negative read empty",
         {kHeader, "FRA;inf;3;10"},
         {{"edUnitAlias_Raise", u"0"}, {"edMaxNb_Raise", u"x"}, {"edDismiss_Raise", u"-1"}},
         {"", "SelectFaction = FRA", "AutoRaise = $||"}},
        {"empty cells shift the later fields; short rows read empty",
         {kHeader, "FRA;;3;10", "FRA;inf"},
         {},
         {"", "SelectFaction = FRA", "AutoRaise = $3|10|", "AutoRaise = $inf||"}},
        {"an empty line is a row of empty values",
         {kHeader, "FRA;inf;3;10", "", "FRA;cav;1;1"},
         {},
         {"", "SelectFaction = FRA", "AutoRaise = $inf|3|10", "", "SelectFaction = ", "AutoRaise = $||", "",
          "SelectFaction = FRA", "AutoRaise = $cav|1|1"}},
        {"accented text passes through",
         {kHeader, "Genève;Chasseurs à pied;2;5"},
         {},
         {"", "SelectFaction = Genève", "AutoRaise = $Chasseurs à pied|2|5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MakeFile("levies", "Levies.inc", c.sheet, c.settings), Expected(c.script));
    }
}

TEST(Levies, LoadsIntoTheWindowsList) {
    TempDir dir;
    // The list starts with a line of its own, so the last check shows that loading replaces what
    // it held.
    Sheet sl({u"earlier"});
    const auto r = RunGenerator("levies", dir.Write("in.csv", "h\r\nFRA;inf;1;2\r\n"), dir.u16(), {}, &sl);
    EXPECT_TRUE(RanCleanly(r));
    EXPECT_EQ(AllLines(sl), (std::vector<std::u16string>{u"h", u"FRA;inf;1;2"}));
}

// A long sheet is walked in pieces on other threads: a piece is used where the faction selected
// before it is the walk's, and the row that ends the sheet ends it there.
TEST(Levies, PiecesMakeTheScriptOfOneWalk) {
    // The 0;0 rows name a faction without selecting it: after FRA;inf;3;10 and ENG;art;0;0 the
    // selection is still FRA, so the last row of a piece does not tell which faction is selected.
    const std::vector<std::string> palette = {"FRA;inf;3;10", "FRA;cav;0;0", "ENG;inf;1;0",
                                              "ENG;art;0;0", "PRU;Gr\u00FCn;2;5"};
    std::mt19937 random(41);
    pieces::Counts seen;
    for (int sheet = 0; sheet < 20; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        std::vector<std::string> rows = DrawRows(palette, random, 40 + random() % 150);
        // Sheets 4, 9, 14 and 19 get an ending row. The index is drawn below the row count, so at
        // least one row follows it and must be left out.
        if (sheet % 5 == 4) rows.insert(rows.begin() + static_cast<long>(random() % rows.size()), "NULL;x;1;1");
        rows.insert(rows.begin(), kHeader);
        // Sheets 2, 5, 8, 11, 14 and 17 run with a cap between 1 and twice the row count; sheet 14
        // also has the ending row.
        const long long cap = sheet % 3 == 2 ? 1 + static_cast<long long>(random() % (2 * rows.size())) : 0;
        ExpectPiecesMakeOneWalk("levies", Ansi(Crlf(rows)), cap, seen);
    }
    // The counts are gathered over all the sheets, as a single sheet need not show both kinds.
    ExpectBothKindsOfPieces(seen);
}

}  // namespace
