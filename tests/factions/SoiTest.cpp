/*
 * Checks the turning of a sheet with one row per area and one column per faction into a file with
 * one line per faction, which holds the area and value pairs in row order. The header gives the
 * number of factions, its last column being a comment unless cbSOIComments is 0. Empty cells drop
 * out of a row, and a row with no fields ends the sheet. Small tables fix these rules, larger
 * generated sheets stretch the column count and the text lengths, and the last tests cover the
 * output name, the caller's list and an empty input.
 */
#include "FactionsSupport.h"

#include <gtest/gtest.h>

using namespace rs;
using namespace rs::test;

namespace {

struct Case {
    const char* what;
    std::vector<std::string> sheet;
    SettingList settings;
    std::vector<std::string> file;
};

const SettingList kNoComments{{"cbSOIComments", u"0"}};

TEST(Soi, WorkedExample) {
    // The bytes are spelled out here rather than built by Expected, so the CRLF line ends are
    // checked by themselves.
    EXPECT_EQ(MakeFile("soi", "SOI.inc", {"Area;FRA;ENG;Notes", "Paris;10;5;capital", "$Lyon;3;0;"}),
              "SetSOIVals = FRA|$Paris|10|$Lyon|3\r\n"
              "SetSOIVals = ENG|$Paris|5|$Lyon|0\r\n");
}

TEST(Soi, File) {
    // An empty header cell adds to the column count but not to the tags: "Area;FRA;;ENG" has three
    // columns after the area but just the tags FRA and ENG, so the third line has an empty tag and
    // takes the third value.
    const Case cases[] = {
        {"without the comment column the last column is a faction",
         {"Area;FRA;ENG;Notes", "Paris;10;5;capital", "$Lyon;3;0;"},
         kNoComments,
         {"SetSOIVals = FRA|$Paris|10|$Lyon|3", "SetSOIVals = ENG|$Paris|5|$Lyon|0",
          "SetSOIVals = Notes|$Paris|capital|$Lyon|"}},
        {"a \"$\" anywhere keeps the area as it is",
         {"Area;FRA;Notes", "Paris;1;x", "$Paris;2;x", "Pa$ris;3;x", "Paris$;4;x", " Paris;5;x"},
         {},
         {"SetSOIVals = FRA|$Paris|1|$Paris|2|Pa$ris|3|Paris$|4|$ Paris|5"}},
        {"an empty value cell shifts the row's later values to the left",
         {"Area;FRA;ENG;RUS;Notes", "Paris;;5;7;capital", "Lyon;1;;3"},
         {},
         {"SetSOIVals = FRA|$Paris|5|$Lyon|1", "SetSOIVals = ENG|$Paris|7|$Lyon|3",
          "SetSOIVals = RUS|$Paris|capital|$Lyon|"}},
        {"an empty header cell counts but is no tag",
         {"Area;FRA;;ENG", "Paris;1;2;3"},
         kNoComments,
         {"SetSOIVals = FRA|$Paris|1", "SetSOIVals = ENG|$Paris|2", "SetSOIVals = |$Paris|3"}},
        {"runs of separators longer than a step of the walk (16)",
         {"Area;FRA;ENG;RUS;Notes", "Paris" + std::string(16, ';') + "1" + std::string(17, ';') + "2;3" + std::string(40, ';'),
          "Lyon;4" + std::string(15, ';') + "5"},
         {},
         {"SetSOIVals = FRA|$Paris|1|$Lyon|4", "SetSOIVals = ENG|$Paris|2|$Lyon|5", "SetSOIVals = RUS|$Paris|3|$Lyon|"}},
        {"NULL is an ordinary value", {"Area;FRA;Notes", "NULL;NULL;NULL"}, {}, {"SetSOIVals = FRA|$NULL|NULL"}},
        {"values are not trimmed", {"Area; FRA ;Notes", "Paris; 10 ;x"}, {}, {"SetSOIVals =  FRA |$Paris| 10 "}},
        {"the first empty field 1 ends the sheet",
         {"Area;FRA;Notes", "Paris;1;x", ";;;", "Lyon;2;x"},
         {},
         {"SetSOIVals = FRA|$Paris|1"}},
        {"an empty line ends the sheet",
         {"Area;FRA;Notes", "Paris;1;x", "", "Lyon;2;x"},
         {},
         {"SetSOIVals = FRA|$Paris|1"}},
        {"a leading empty cell is no field: the first value is the area",
         {"Area;FRA;Notes", ";Lyon;2;x", "Paris;1;x"},
         {},
         {"SetSOIVals = FRA|$Lyon|2|$Paris|1"}},
        {"header alone", {"Area;FRA;ENG;Notes"}, {}, {"SetSOIVals = FRA", "SetSOIVals = ENG"}},
        {"no faction column: area and comment only", {"Area;Notes", "Paris;x"}, {}, {}},
        {"no faction column: area only, ticked", {"Area", "Paris"}, {}, {}},
        {"no faction column: area only, not ticked", {"Area", "Paris"}, kNoComments, {}},
        {"an empty header", {"", "Paris;1"}, kNoComments, {}},
        {"accented text passes through", {"Région;FRA;Notes", "Genève;5;x"}, {}, {"SetSOIVals = FRA|$Genève|5"}},
        {"accents in the comment column only",
         {"Area;FRA;ENG;Remarques", "Paris;1;2;capitale été", "Lyon;3;4"},
         {},
         {"SetSOIVals = FRA|$Paris|1|$Lyon|3", "SetSOIVals = ENG|$Paris|2|$Lyon|4"}},
        {"an accented value in the last faction column",
         {"Area;FRA;ENG;Notes", "Paris;1;é;x"},
         {},
         {"SetSOIVals = FRA|$Paris|1", "SetSOIVals = ENG|$Paris|é"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MakeFile("soi", "SOI.inc", c.sheet, c.settings), Expected(c.file));
    }
}

// Far beyond the 255 columns a fixed table would hold.
TEST(Soi, ManyFactions) {
    constexpr int kFactions = 300, kAreas = 3;
    std::string header = "Area";
    for (int j = 1; j <= kFactions; ++j) header.append(";F").append(std::to_string(j));
    header += ";Notes";
    std::vector<std::string> sheet{header};
    for (int a = 1; a <= kAreas; ++a) {
        std::string row = "A";
        row += std::to_string(a);
        // The value encodes its place, 2017 being area 2 and faction 17; as faction numbers stay
        // below 1000, no two cells are alike and a misplaced one shows.
        for (int j = 1; j <= kFactions; ++j) row.append(";").append(std::to_string(a * 1000 + j));
        sheet.push_back(row + ";note");
    }
    std::vector<std::string> file;
    // The sheet was built area by area; here the faction is the outer loop, since the output swaps
    // rows and columns.
    for (int j = 1; j <= kFactions; ++j) {
        std::string line = "SetSOIVals = F" + std::to_string(j);
        for (int a = 1; a <= kAreas; ++a) line += "|$A" + std::to_string(a) + "|" + std::to_string(a * 1000 + j);
        file.push_back(line);
    }
    EXPECT_EQ(MakeFile("soi", "SOI.inc", sheet), Expected(file));
}

// Areas and values of every length about the short copies (4, 8 and 16 characters), and lines
// longer than the part of the output built at once, so that it is built in several parts.
TEST(Soi, LongTextsAndLongLines) {
    std::vector<std::string> sheet{"Area;F1;F2;F3;Notes"}, file(3);
    for (size_t j = 0; j < 3; ++j) file[j] = "SetSOIVals = F" + std::to_string(j + 1);
    for (const size_t len : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 40}) {
        // The area has `len` characters, its A included, and one more with the "$" of the second
        // row. The suffixes give the three values of the first row lengths of len, len + 1 and len
        // + 2.
        const std::string area = "A" + std::string(len - 1, 'r'), value = std::string(len, '7');
        sheet.push_back(area + ";" + value + ";" + value + "x;" + value + "yy;note");
        // The empty cell drops out, so F2 gets the last value and F3 none; the "$" already there
        // is not doubled.
        sheet.push_back("$" + area + ";" + value + ";;" + value);
        file[0] += "|$" + area + "|" + value + "|$" + area + "|" + value;
        file[1] += "|$" + area + "|" + value + "x|$" + area + "|" + value;
        file[2] += "|$" + area + "|" + value + "yy|$" + area + "|";
    }
    const std::string huge(1'500'000, 'v');
    sheet.push_back("Big;" + huge + ";" + huge + ";" + huge);
    // A short row after the huge one shows that the lines go on at the right place; its empty cell
    // moves the 2 to F2.
    sheet.push_back("Small;1;;2");
    for (std::string& line : file) line += "|$Big|" + huge;
    file[0] += "|$Small|1";
    file[1] += "|$Small|2";
    file[2] += "|$Small|";
    EXPECT_EQ(MakeFile("soi", "SOI.inc", sheet), Expected(file));
}

TEST(Soi, NamedFileAndOwnList) {
    TempDir dir;
    Sheet sl({u"earlier"});
    const auto in = dir.Write("in.csv", "Area;FRA\r\nParis;1\r\n");
    // The comment column has to be off: FRA is the last column and would otherwise be dropped,
    // leaving no faction to write.
    const auto r = RunGenerator("soi", in, dir.u16(), {{"edSOIFileName", u"Spheres.txt"}, {"cbSOIComments", u"0"}},
                                &sl);
    EXPECT_TRUE(RanCleanly(r));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"Spheres.txt", "in.csv"}));
    EXPECT_EQ(dir.Read("Spheres.txt"), "SetSOIVals = FRA|$Paris|1\r\n");
    EXPECT_EQ(AllLines(sl), std::vector<std::u16string>{u"earlier"});
}

TEST(Soi, Failures) {
    TempDir dir;
    // A file with no bytes has no header line to read, unlike a sheet whose header line is empty,
    // which runs and writes an empty file. The failure leaves no output behind.
    const auto empty = RunGenerator("soi", dir.Write("empty.csv", ""), dir.u16());
    EXPECT_TRUE(FailedWith(empty, {"List index out of bounds (0)"}));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"empty.csv"});
}

}  // namespace
