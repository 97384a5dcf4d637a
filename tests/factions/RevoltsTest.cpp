/*
 * Checks the groups of lines made from a sheet of revolts. A row is turned into its own group
 * without regard to its neighbours: fields 1 to 8 on one line, fields 1 and 9 on the next, fields
 * 1 and 10 on a third unless the tenth is exactly NULL, then an empty line. The table test fixes
 * these rules, the second test covers the output name and the caller's list, and the last compares
 * walks in pieces with a single walk.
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
    std::vector<std::string> file;
};

const char* const kHeader = "Tag;MaxHits;Regen;MaxRegen;Lose;Win;City;Country;FP;Regions";

TEST(Revolts, File) {
    // With an empty third cell, "FRA;10;;5;30;60;0;1;inf|3;NULL" has nine fields: inf|3 becomes
    // the eighth, NULL the ninth, and the tenth reads empty. NULL thus lands on the force pool
    // line, and the region line is written with no regions.
    const Case cases[] = {
        {"header alone", {kHeader}, {}},
        {"a group per row; NULL regions write no region line",
         {kHeader, "FRA;10;2;5;30;60;0;1;inf|3|cav|1;Paris|2|Lyon|1", "ENG;8;1;4;20;50;1;0;inf|2;NULL"},
         {"SetAdvRevolt = FRA|10|2|5|30|60|0|1", "SetAdvRevoltFP = FRA|inf|3|cav|1",
          "SetAdvRevoltLoc = FRA|Paris|2|Lyon|1", "", "SetAdvRevolt = ENG|8|1|4|20|50|1|0",
          "SetAdvRevoltFP = ENG|inf|2", ""}},
        {"the force pool line is written whatever it holds; only exact NULL drops regions",
         {kHeader, "FRA;1;2;3;4;5;6;7;NULL;null", "ENG;1;2;3;4;5;6;7"},
         {"SetAdvRevolt = FRA|1|2|3|4|5|6|7", "SetAdvRevoltFP = FRA|NULL", "SetAdvRevoltLoc = FRA|null", "",
          "SetAdvRevolt = ENG|1|2|3|4|5|6|7", "SetAdvRevoltFP = ENG|", "SetAdvRevoltLoc = ENG|", ""}},
        {"an empty row, or one of separators, is a group of empty values",
         {kHeader, "", ";;;;;;;;;"},
         {"SetAdvRevolt = |||||||", "SetAdvRevoltFP = |", "SetAdvRevoltLoc = |", "", "SetAdvRevolt = |||||||",
          "SetAdvRevoltFP = |", "SetAdvRevoltLoc = |", ""}},
        {"an empty cell shifts the later fields",
         {kHeader, "FRA;10;;5;30;60;0;1;inf|3;NULL"},
         {"SetAdvRevolt = FRA|10|5|30|60|0|1|inf|3", "SetAdvRevoltFP = FRA|NULL", "SetAdvRevoltLoc = FRA|", ""}},
        {"fields beyond the tenth are ignored; values are not trimmed",
         {kHeader, " FRA ;1;2;3;4;5;6;7;8;9;10;11"},
         {"SetAdvRevolt =  FRA |1|2|3|4|5|6|7", "SetAdvRevoltFP =  FRA |8", "SetAdvRevoltLoc =  FRA |9", ""}},
        {"accented text passes through",
         {kHeader, "FRA;1;2;3;4;5;6;7;Hussards|2;Genève|3"},
         {"SetAdvRevolt = FRA|1|2|3|4|5|6|7", "SetAdvRevoltFP = FRA|Hussards|2", "SetAdvRevoltLoc = FRA|Genève|3", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MakeFile("revolts", "AdvRevolts.inc", c.sheet), Expected(c.file));
    }
}

TEST(Revolts, NamedFileAndOwnList) {
    TempDir dir;
    Sheet sl({u"earlier"});
    const auto in = dir.Write("in.csv", std::string(kHeader) + "\r\nFRA;1;2;3;4;5;6;7;inf|1;NULL\r\n");
    const auto r = RunGenerator("revolts", in, dir.u16(), {{"edTribalRevolt", u"Tribal.inc"}}, &sl);
    EXPECT_TRUE(RanCleanly(r));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"Tribal.inc", "in.csv"}));
    // The NULL in the tenth field leaves a group of two lines and the empty one.
    EXPECT_EQ(dir.Read("Tribal.inc"), Crlf({"SetAdvRevolt = FRA|1|2|3|4|5|6|7", "SetAdvRevoltFP = FRA|inf|1", ""}));
    // Unlike the levies run, this one leaves the list passed to it as it was.
    EXPECT_EQ(AllLines(sl), std::vector<std::u16string>{u"earlier"});
}

// A long sheet is walked in pieces on other threads; the cap holds as in one walk.
TEST(Revolts, PiecesMakeTheFileOfOneWalk) {
    const std::vector<std::string> palette = {"facFRA;10;2;30;5;60;inf|2;rgParis|2",
                                              "facENG;1;1;1;1;1;NULL;NULL", "fac\u00C9;1;1;1;1;1;x;NULL"};
    std::mt19937 random(43);
    pieces::Counts seen;
    for (int sheet = 0; sheet < 9; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        std::vector<std::string> rows = DrawRows(palette, random, 40 + random() % 100);
        rows.insert(rows.begin(), "Tag");
        // Sheets 2, 5 and 8 get a cap from 1 to four times the row count, header included; a row
        // of this palette writes a group of four lines.
        const long long cap = sheet % 3 == 2 ? 1 + static_cast<long long>(random() % (4 * rows.size())) : 0;
        ExpectPiecesMakeOneWalk("revolts", Ansi(Crlf(rows)), cap, seen);
    }
    ExpectBothKindsOfPieces(seen);
}

}  // namespace
