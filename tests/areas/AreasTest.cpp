// "Make Areas": area blocks and alias lists, run through the registry and the frame.
#include "SheetTest.h"
#include "text/CodePage.h"

using namespace rs;
using namespace rs::test;

namespace {

// Runs the "areas" generator on sheets and compares its area blocks and alias list with expected
// lines. The rows are grouped by area name in the order in which the names first appear, each area
// collects its elements without repeats, and the number in a block's first line is also the area's
// alias. Unless the settings say otherwise, the element is field 2 and the area name field 5. Most
// tests run again and again in the fixture's output folder and rely on each run replacing both
// files; the test of the area types takes new folders, because there the name of the alias file
// changes.
const std::string kHeader = "UID;Region;Owner;Climate;Area;Theater\r\n";

// The empty text at the end becomes the empty line after each block. The list is passed as it
// stands in the file, with "$" before each element and "|" after it, the last one included. The
// number is a text, so a case can state values beyond the int range, such as 2147483648.
std::vector<std::string> Block(const std::string& uid, const std::string& name, const std::string& hierarchy,
                               const std::string& list) {
    return {"// Area #" + uid,
            "{Area}",
            "UID = $" + name,
            "Name = " + name,
            "Hierarchy = " + hierarchy,
            "ListParams = " + list,
            "{/Area}",
            ""};
}

// Adds nothing between the parts, since a block already ends with its own empty line. A part may
// be empty, as the head is for most area types.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

using AreasTest = SheetTest;

// The expected text is spelled out here without Block and File, so the format is also checked
// apart from those helpers. Rows 1 and 2 share area A and make one block, number 0, with two
// elements; row 3 opens B as number 1.
TEST_F(AreasTest, WorkedExample) {
    const RunResult r = RunSheet("areas",
                                 "UID;Region;Owner;Climate;Area\r\n1;r1;x;y;A\r\n2;r2;x;y;A\r\n3;r3;x;y;B\r\n");
    EXPECT_TRUE(RanCleanly(r));
    EXPECT_EQ(r.report.saved,
              (std::vector<std::string>{ToUtf8(out.File("Areas.ini")), ToUtf8(out.File("Areas_Aliases.ini"))}));
    EXPECT_EQ(
        out.Read("Areas.ini"),
        "// Area #0\r\n{Area}\r\nUID = $A\r\nName = A\r\nHierarchy = -1\r\nListParams = $r1|$r2|\r\n{/Area}\r\n\r\n"
        "// Area #1\r\n{Area}\r\nUID = $B\r\nName = B\r\nHierarchy = -1\r\nListParams = $r3|\r\n{/Area}\r\n\r\n");
    EXPECT_EQ(out.Read("Areas_Aliases.ini"), "$A = 0\r\n$B = 1\r\n");
}

TEST_F(AreasTest, AreaTypes) {
    struct Case {
        std::u16string index;
        std::string hierarchy, list, aliasFile;
        std::vector<std::string> head;  // lines before the first block
    };
    // The hierarchy is the index less one: 0 gives -1, 1 gives 0 and 2 gives 1. Index 2 alone also
    // puts "§" before each element, renames the alias file and starts Areas.ini with a title and
    // an empty line.
    const std::vector<Case> cases = {
        {u"0", "-1", "$IleDeFrance|$Rhone|", "Areas_Aliases.ini", {}},
        {u"1", "0", "$IleDeFrance|$Rhone|", "Areas_Aliases.ini", {}},
        {u"2",
         "1",
         "§$IleDeFrance|§$Rhone|",
         "MetaAreas_Aliases.ini",
         {"// Area of Areas: Grand Regions & Theaters of Operations", ""}},
    };
    // Theaters are made from the area and theater columns of the province sheet.
    const SettingList columns = {{"edAreaElt", u"5"}, {"edAreaName", u"6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.index));
        // A copy for each case, so that the index added next does not pile up in the shared
        // columns.
        SettingList settings = columns;
        settings.push_back({"rgAreaType", c.index});
        {
            // The header alone first: both files are made, and the title of index 2 is written
            // even though no block follows it.
            TempDir fresh;
            const RunResult r = RunGenerator("areas", in.Write("sheet.csv", Ansi(kHeader)), fresh.u16(), settings);
            EXPECT_TRUE(RanCleanly(r));
            EXPECT_EQ(fresh.List(), (std::vector<std::string>{"Areas.ini", c.aliasFile}));
            EXPECT_EQ(fresh.Read("Areas.ini"), File(c.head));
            EXPECT_EQ(fresh.Read(c.aliasFile), "");
        }
        TempDir fresh;
        // The three rows lie in one theater and the third repeats IleDeFrance, so the single block
        // number 0 lists two elements.
        const RunResult r = RunGenerator("areas",
                                         in.Write("sheet.csv",
                                                  Ansi(kHeader + "1;Paris;FRA;temperate;IleDeFrance;West\r\n"
                                                                 "2;Lyon;FRA;temperate;Rhone;West\r\n"
                                                                 "3;Paris2;FRA;temperate;IleDeFrance;West\r\n")),
                                         fresh.u16(), settings);
        EXPECT_TRUE(RanCleanly(r));
        EXPECT_EQ(fresh.List(), (std::vector<std::string>{"Areas.ini", c.aliasFile}));
        // The head comes once, before the first block, and takes no number.
        EXPECT_EQ(fresh.Read("Areas.ini"), File(Join({c.head, Block("0", "West", c.hierarchy, c.list)})));
        EXPECT_EQ(fresh.Read(c.aliasFile), File({"$West = 0"}));
    }
}

TEST_F(AreasTest, AliasOffset) {
    // The first area takes the offset itself and the second the number after it.
    struct Case {
        std::u16string offset;
        std::string first, second;
    };
    // Spaces around the number are ignored, and a text that is no number, or none at all, counts
    // as 0. The offsets -1, 9 and 199 are there for the step to the second area, where the sign
    // goes or a digit is added or carried: 199 becomes 200.
    const std::vector<Case> cases = {
        {u"12", "12", "13"},       {u" 7 ", "7", "8"},
        {u"-3", "-3", "-2"},       {u"abc", "0", "1"},
        {u"", "0", "1"},           {u"2147483647", "2147483647", "2147483648"},  // no wrap-around past the 32-bit range
        {u"2147483648", "0", "1"},                                               // beyond it the text is no number
        {u"-1", "-1", "0"},        {u"9", "9", "10"},
        {u"199", "199", "200"},    {u"0", "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.offset));
        const RunResult r = RunSheet("areas", kHeader + "1;r1;x;y;A\r\n2;r2;x;y;B\r\n", {{"edAliasOffSet", c.offset}});
        EXPECT_TRUE(RanCleanly(r));
        EXPECT_EQ(out.Read("Areas.ini"),
                  File(Join({Block(c.first, "A", "-1", "$r1|"), Block(c.second, "B", "-1", "$r2|")})));
        // The alias must be the number of the block's first line; a count kept apart for the two
        // files would show here.
        EXPECT_EQ(out.Read("Areas_Aliases.ini"), File({"$A = " + c.first, "$B = " + c.second}));
    }
}

TEST_F(AreasTest, RowsOfTheWalk) {
    // The areas and aliases are the expected lines of the two files; where they are empty, the
    // files must exist with no bytes.
    struct Case {
        const char* what;
        std::string rows;
        SettingList settings;
        std::vector<std::string> areas, aliases;
    };
    // NULL in field 2 ends the walk, even if the element is taken from another column, while NULL
    // or -1 as the area skips just that row and uses up no number: after two such rows A is still
    // 0. Runs of ";" count as one separator, so
    // ";;1;;;an-element-of-twenty;x;;;y;;an-area-of-twenty-chars;T" has the element in field 2 and
    // the area in field 5. A field past the end, or column 0, reads as empty and is used: "1;r1"
    // makes an area without a name, with the alias line "$ = 0".
    const std::vector<Case> cases = {
        {"header alone", "", {}, {}, {}},
        {"NULL in field 2 of the first row", "1;NULL;x;y;A\r\n2;r2;x;y;A\r\n", {}, {}, {}},
        {"NULL in field 2 ends the walk",
         "1;r1;x;y;A\r\n2;NULL;x;y;B\r\n3;r3;x;y;A\r\n",
         {},
         Block("0", "A", "-1", "$r1|"),
         {"$A = 0"}},
        {"field 2 ends the walk whatever the columns",
         "1;r1;x;y;e1;T\r\n2;NULL;x;y;e2;T\r\n",
         {{"edAreaElt", u"5"}, {"edAreaName", u"6"}},
         Block("0", "T", "-1", "$e1|"),
         {"$T = 0"}},
        {"areas NULL and -1 are skipped, other letter cases are areas",
         "1;r1;x;y;NULL\r\n2;r2;x;y;-1\r\n3;r3;x;y;A\r\n4;r4;x;y;null\r\n",
         {},
         Join({Block("0", "A", "-1", "$r3|"), Block("1", "null", "-1", "$r4|")}),
         {"$A = 0", "$null = 1"}},
        {"elements are equal without regard to case, the first form stays",
         "1;r1;x;y;A\r\n2;R1;x;y;A\r\n3;Élan;x;y;A\r\n4;éLAN;x;y;A\r\n5;œuvre;x;y;A\r\n6;ŒUVRE;x;y;A\r\n7;r1;x;y;A\r\n",
         {},
         Block("0", "A", "-1", "$r1|$Élan|$œuvre|"),
         {"$A = 0"}},
        {"areas are equal only with case",
         "1;r1;x;y;A\r\n2;r2;x;y;a\r\n3;r3;x;y;É\r\n4;r4;x;y;é\r\n",
         {},
         Join({Block("0", "A", "-1", "$r1|"), Block("1", "a", "-1", "$r2|"), Block("2", "É", "-1", "$r3|"),
               Block("3", "é", "-1", "$r4|")}),
         {"$A = 0", "$a = 1", "$É = 2", "$é = 3"}},
        {"long area names, repeated and in other letter cases",
         "1;r1;x;y;ElevenChars\r\n2;r2;x;y;TwelveChars!\r\n3;r3;x;y;twelveChars!\r\n4;r4;x;y;TwelveChars!\r\n"
         "5;r5;x;y;ElevenChars\r\n6;r6;x;y;ElevenCharS\r\n",
         {},
         Join({Block("0", "ElevenChars", "-1", "$r1|$r5|"), Block("1", "TwelveChars!", "-1", "$r2|$r4|"),
               Block("2", "twelveChars!", "-1", "$r3|"), Block("3", "ElevenCharS", "-1", "$r6|")}),
         {"$ElevenChars = 0", "$TwelveChars! = 1", "$twelveChars! = 2", "$ElevenCharS = 3"}},
        {"an element may be listed in several areas",
         "1;r1;x;y;A\r\n2;R1;x;y;B\r\n",
         {},
         Join({Block("0", "A", "-1", "$r1|"), Block("1", "B", "-1", "$R1|")}),
         {"$A = 0", "$B = 1"}},
        {"rows of an area need not be adjacent",
         "1;r1;x;y;A\r\n2;r2;x;y;B\r\n3;r3;x;y;A\r\n4;r2;x;y;B\r\n5;r4;x;y;B\r\n",
         {},
         Join({Block("0", "A", "-1", "$r1|$r3|"), Block("1", "B", "-1", "$r2|$r4|")}),
         {"$A = 0", "$B = 1"}},
        {"cells are used as they are",
         "1;$r1;x;y;$A\r\n2; r2 ;x;y;$A\r\n",
         {},
         Block("0", "$A", "-1", "$$r1|$ r2 |"),
         {"$$A = 0"}},
        {"an empty cell is no field", "1;r1;;y;A;T\r\n", {}, Block("0", "T", "-1", "$r1|"), {"$T = 0"}},
        {"a missing column reads as empty", "1;r1\r\n", {}, Block("0", "", "-1", "$r1|"), {"$ = 0"}},
        {"column 0 reads as empty", "1;r1;x;y;A\r\n", {{"edAreaElt", u"0"}}, Block("0", "A", "-1", "$|"), {"$A = 0"}},
        {"fields after runs of \";\" and longer than sixteen characters",
         ";;1;;;an-element-of-twenty;x;;;y;;an-area-of-twenty-chars;T\r\n2;AN-ELEMENT-OF-TWENTY;x;y;an-area-of-twenty-chars\r\n"
         ";;;;;;;;;;;;;;;;3;;;;;;;;;;;;;;;;NULL;x;y;A\r\n",
         {},
         Block("0", "an-area-of-twenty-chars", "-1", "$an-element-of-twenty|"),
         {"$an-area-of-twenty-chars = 0"}},
        {"lines of sixteen and thirty-two characters, the last field up to the end",
         "1;r1;x;y;Area_16\r\n1;r2;x;y;Area_16\r\n1;r3;x;y;AreaOfThirtyTwoChars123\r\n1;r4;x;y;A;\r\n",
         {},
         Join({Block("0", "Area_16", "-1", "$r1|$r2|"), Block("1", "AreaOfThirtyTwoChars123", "-1", "$r3|"),
               Block("2", "A", "-1", "$r4|")}),
         {"$Area_16 = 0", "$AreaOfThirtyTwoChars123 = 1", "$A = 2"}},
        {"field 2 as the area and the element",
         "1;r1;x\r\n2;R1;x\r\n3;NULL;x\r\n",
         {{"edAreaElt", u"2"}, {"edAreaName", u"2"}},
         Join({Block("0", "r1", "-1", "$r1|"), Block("1", "R1", "-1", "$R1|")}),
         {"$r1 = 0", "$R1 = 1"}},
        {"columns far into the row",
         "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21\r\n1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;x;20\r\n"
         "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19\r\n",
         {{"edAreaElt", u"19"}, {"edAreaName", u"20"}},
         Join({Block("0", "20", "-1", "$19|$x|"), Block("1", "", "-1", "$19|")}),
         {"$20 = 0", "$ = 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one output folder, so each run also has to replace what the case before
        // it wrote.
        const RunResult r = RunSheet("areas", kHeader + c.rows, c.settings);
        EXPECT_TRUE(RanCleanly(r));
        // Both files are expected in each case, also when the walk ends at its first row.
        EXPECT_EQ(out.List(), (std::vector<std::string>{"Areas.ini", "Areas_Aliases.ini"}));
        EXPECT_EQ(out.Read("Areas.ini"), File(c.areas));
        EXPECT_EQ(out.Read("Areas_Aliases.ini"), File(c.aliases));
    }
}

TEST_F(AreasTest, ManyAreasKeepTheirOrderAndElements) {
    // Enough areas that their table grows several times, rows of an area far apart.
    const int n = 5000;
    // The loop over the forms is the outer one, so the rows of an area are 5000 rows apart. The
    // second pass brings each element in the other case and must add nothing: Area7 gets e7, E7
    // and f7 and lists "$e7|$f7|".
    std::string rows;
    for (const char* form : {"e", "E", "f"})
        for (int k = 0; k < n; ++k)
            rows += "1;" + std::string(form) + std::to_string(k) + ";x;y;Area" + std::to_string(k) + "\r\n";
    std::vector<std::string> areas, aliases;
    // The numbers must follow the first appearance of the areas, so the expected blocks simply
    // count up with k.
    for (int k = 0; k < n; ++k) {
        const std::string uid = std::to_string(k), name = "Area" + uid;
        for (auto& l : Block(uid, name, "-1", "$e" + uid + "|$f" + uid + "|")) areas.push_back(l);
        aliases.push_back("$" + name + " = " + uid);
    }
    EXPECT_TRUE(RanCleanly(RunSheet("areas", kHeader + rows)));
    EXPECT_EQ(out.Read("Areas.ini"), File(areas));
    EXPECT_EQ(out.Read("Areas_Aliases.ini"), File(aliases));
}

TEST_F(AreasTest, ElementsOfAreasOfEverySize) {
    // Areas of a few rows tell their elements apart one by one, larger ones look them up: around
    // the size between, the first half of an area's rows come again in the other half in another
    // case, in areas of an odd size some not ASCII. "x@" and "x`" differ only where "A" and "a" do,
    // and are two.
    std::string rows;
    std::vector<std::string> areas, aliases;
    int uid = 0;
    // Sizes on both sides of sixteen, and 33 as one well above it.
    for (const int n : {2, 3, 15, 16, 17, 18, 33}) {
        const std::string name = "A" + std::to_string(n), at = std::to_string(uid++);
        // Rounded up, so in an odd size the last element of the first half does not come again:
        // for 15 rows the half is 8, and rows 8 to 14 repeat elements 0 to 6.
        const int half = (n + 1) / 2;
        std::string list;
        for (int j = 0; j < n; ++j) {
            const int b = j % half;
            const std::string number = std::to_string(b);
            // Only odd sizes get these elements, so an even size stays ASCII throughout. With 3
            // rows the elements are e0, élan1 and E0, and the list is "$e0|$élan1|".
            const bool latin = b % 3 == 1 && n % 2 == 1;
            const std::string first = latin ? "élan" + number : b % 3 == 2 ? "x@" + number : "e" + number;
            const std::string again = latin ? "ÉLAN" + number : b % 3 == 2 ? "x`" + number : "E" + number;
            rows += "1;" + (j < half ? first : again) + ";x;y;" + name + "\r\n";
            // From the second half only the "x`" forms are new. "@" and "`" differ by the bit that
            // separates "A" from "a", but they are not letters, so a comparison that just ignored
            // that bit would drop them.
            if (j < half) list += "$" + first + "|";
            else if (b % 3 == 2) list += "$" + again + "|";
        }
        for (auto& l : Block(at, name, "-1", list)) areas.push_back(l);
        aliases.push_back("$" + name + " = " + at);
    }
    EXPECT_TRUE(RanCleanly(RunSheet("areas", kHeader + rows)));
    EXPECT_EQ(out.Read("Areas.ini"), File(areas));
    EXPECT_EQ(out.Read("Areas_Aliases.ini"), File(aliases));
}

TEST_F(AreasTest, ALargeAreaBeforeSmallOnes) {
    // More elements than an area's table is kept for, then areas that need a table again.
    const int n = 70000;
    // The first three rows fix the numbers: Big is 0, S is 1 and T is 2. After that the rows of
    // the three areas are mixed, but the small areas must not pick up anything from the large one.
    std::string rows = "1;e0;x;y;Big\r\n1;s0;x;y;S\r\n1;t0;x;y;T\r\n", big = "$e0|", t = "$t0|";
    for (int k = 1; k < n; ++k) {
        const std::string at = std::to_string(k);
        rows += "1;e" + at + ";x;y;Big\r\n";
        big += "$e" + at + "|";
        // At each thousandth step Big gets a repeat in the other case, S gets its one element
        // again and T gets a new one. From 1000 to 69000 that is 69 times, so T ends with 70
        // elements, S with one and Big with 70000.
        if (k % 1000 != 0) continue;
        rows += "1;E" + at + ";x;y;Big\r\n1;S0;x;y;S\r\n1;t" + at + ";x;y;T\r\n";
        t += "$t" + at + "|";
    }
    EXPECT_TRUE(RanCleanly(RunSheet("areas", kHeader + rows)));
    EXPECT_EQ(out.Read("Areas.ini"),
              File(Join({Block("0", "Big", "-1", big), Block("1", "S", "-1", "$s0|"), Block("2", "T", "-1", t)})));
}

TEST_F(AreasTest, LongElementsBesideShortOnes) {
    // Elements around the length at which a text is kept on its own, each also in another case;
    // short ones before, between and after them, enough to fill more than one shared block.
    std::string rows, listA, listB;
    int k = 0;
    // The first two lengths lie on either side of 2^18, and the last is one more than 2^20.
    for (const size_t n : {size_t(262143), size_t(262144), size_t(300000), size_t(1048577)}) {
        // About 200000 characters, below the shortest of the long elements. The number after "s"
        // keeps the four of them different.
        const std::string longA(n, 'a'), shortA = "s" + std::to_string(k++) + std::string(200000, 's');
        // The second row is the same element in capitals and must be dropped from A. The third
        // puts the text into B, where it is new, so a repeat in one area must not hide it in
        // another.
        rows += "1;" + longA + ";x;y;A\r\n1;" + std::string(n, 'A') + ";x;y;A\r\n1;" + longA + ";x;y;B\r\n";
        rows += "1;" + shortA + ";x;y;A\r\n";
        listA += "$" + longA + "|$" + shortA + "|";
        listB += "$" + longA + "|";
    }
    EXPECT_TRUE(RanCleanly(RunSheet("areas", kHeader + rows)));
    EXPECT_EQ(out.Read("Areas.ini"), File(Join({Block("0", "A", "-1", listA), Block("1", "B", "-1", listB)})));
}

// The elements are found again in the sheet when the areas are written: in every kind of sheet,
// where a line's characters are not its bytes, after empty cells, told apart without regard to case.
TEST_F(AreasTest, ElementsReadAgainFromEveryKindOfSheet) {
    // Writes the byte order mark and then each unit byte by byte, so the result does not depend on
    // the machine's own byte order. "A" becomes 41 00 in the little-endian form and 00 41 in the
    // big-endian one; a character beyond 16 bits is already two units in the text.
    const auto utf16 = [](const std::u16string& text, bool big) {
        std::string b = big ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t c : text) {
            const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
            b += big ? hi : lo;
            b += big ? lo : hi;
        }
        return b;
    };
    // Page is the one kind without a mark; its bytes are in the page named by the case.
    enum class Kind { Page, Utf8Mark, Utf16LE, Utf16BE };
    struct Case {
        const char* page;
        Kind kind;
        std::vector<std::string> elements;  // e[1] is e[0] in another case
    };
    // The elements U+10400 and U+10428 are the two cases of one letter outside the 16-bit range,
    // so they are compared as surrogate pairs. The letter after each has the opposite case, so
    // neither text is the plain lower-case form of the other.
    const std::vector<Case> cases = {
        {"windows-1252", Kind::Page, {"Élan", "éLAN", "œuvre", "Ÿ", "ß"}},
        {"windows-1251", Kind::Page, {"Жук", "жУК", "Ёлка", "Ѓ", "я"}},
        {"windows-932", Kind::Page, {"Ａ日本", "ａ日本", "ｶﾀｶﾅ", "東京", "x"}},
        {"utf-8", Kind::Page, {"\U00010400é", "\U00010428É", "\U0001F600", "ǅ", "x"}},
        // Equal by folding to ASCII: one text hashed four units at a time, the other one by one.
        {"utf-8", Kind::Page, {"kelvin1234", "\u212AELVIN1234", "abc\u017Fdefgh", "ABCSDEFGH", "x"}},
        {"utf-8", Kind::Page, {"wxyz\u212Aabc", "WXYZkABC", "\u212A", "k", "x"}},
        {"windows-1252", Kind::Utf8Mark, {"\U00010400é", "\U00010428É", "日本", "Élan", "x"}},
        {"windows-932", Kind::Utf8Mark, {"Ａ", "ａ", "東京", "ｶﾀｶﾅ", "x"}},
        {"windows-1252", Kind::Utf16LE, {"\U00010400é", "\U00010428É", "日本", "Élan", "x"}},
        {"windows-1252", Kind::Utf16BE, {"\U00010400é", "\U00010428É", "日本", "Élan", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + std::to_string(static_cast<int>(c.kind)) + " " + c.elements[0]);
        const auto& e = c.elements;
        // Row 3 repeats row 1 in the other case and is dropped from A, while in B that form came
        // first and is the one written. Rows 4 and 5 have empty cells before the element, so its
        // place in the line is not what its field number suggests. A lists e[0], e[2] and e[4]; B
        // lists e[1] and e[3].
        const std::string sheet = kHeader + "1;" + e[0] + ";x;y;A\r\n2;" + e[1] + ";x;y;B\r\n3;" + e[1] +
                                  ";x;y;A\r\n;;4;;" + e[2] + ";x;y;A\r\n5;;" + e[3] + ";;x;y;B\r\n6;" + e[4] +
                                  ";x;y;A\r\n";
        // RunGenerator gets no page as an argument, so the guard is what ties the run to the page
        // of the case. It must be made before the run and live until the run is over.
        const test::PageGuard page(c.page);
        const std::u16string text = FromUtf8(sheet);
        std::string bytes;
        // The kinds with a mark carry the text whatever the page is, so it can hold characters
        // that the page lacks.
        switch (c.kind) {
            case Kind::Page: bytes = codepage::Encode(text, c.page); break;
            case Kind::Utf8Mark: bytes = "\xEF\xBB\xBF" + sheet; break;
            case Kind::Utf16LE: bytes = utf16(text, false); break;
            case Kind::Utf16BE: bytes = utf16(text, true); break;
        }
        const RunResult r = RunGenerator("areas", in.Write("sheet.csv", bytes), out.u16());
        // The output is in the page also when the sheet was Unicode. The expected lines go through
        // the same Encode, so for "日本" under windows-1252 both sides hold whatever it makes of
        // characters the page lacks.
        const auto saved = [&](const std::vector<std::string>& lines) {
            return codepage::Encode(FromUtf8(Crlf(lines)), c.page);
        };
        EXPECT_TRUE(RanCleanly(r));
        EXPECT_EQ(out.Read("Areas.ini"),
                  saved(Join({Block("0", "A", "-1", "$" + e[0] + "|$" + e[2] + "|$" + e[4] + "|"),
                              Block("1", "B", "-1", "$" + e[1] + "|$" + e[3] + "|")})));
        EXPECT_EQ(out.Read("Areas_Aliases.ini"), saved({"$A = 0", "$B = 1"}));
    }
}

// An element is found again by where it is in its line; far into a line, or long, it is
// found by splitting the line again.
TEST_F(AreasTest, ElementsFarIntoTheirLine) {
    struct Case {
        size_t at, size;  // where the element begins in its line, its length
    };
    // The positions and lengths step across 65535, the largest 16-bit number, first one at a time.
    // In the case of 65534 and 65534 each is still below it but the end of the element is not; in
    // the last case both are above.
    for (const Case& c : {Case{4, 65534}, Case{4, 65535}, Case{4, 65536}, Case{65534, 2}, Case{65535, 2},
                          Case{65536, 2}, Case{65534, 65534}, Case{70000, 70000}}) {
        SCOPED_TRACE(std::to_string(c.at) + " " + std::to_string(c.size));
        // Before the element stand "1;", the filler and one more ";", which is three characters
        // besides the filler. For 65534 the filler is therefore 65531 long. The last text is one
        // character longer than the others, so with a length of 65535 it is already past the
        // limit.
        const std::string filler(c.at - 3, 'f'), lower(c.size, 'e'), upper(c.size, 'E'), other = "o" + lower;
        const std::string rows = "1;" + filler + ";" + upper + ";y;A\r\n2;" + filler + ";" + lower + ";y;B\r\n3;" +
                                 filler + ";" + lower + ";y;A\r\n4;" + filler + ";" + other + ";y;A\r\n";
        // The element is field 3, so the filler takes field 2, where a NULL would end the walk.
        // Row 3 equals row 1 but for case, so A keeps the capitals and adds the text with "o" in
        // front, while B keeps the small letters of row 2.
        const RunResult r = RunSheet("areas", kHeader + rows, {{"edAreaElt", u"3"}});
        EXPECT_TRUE(RanCleanly(r));
        EXPECT_EQ(out.Read("Areas.ini"), File(Join({Block("0", "A", "-1", "$" + upper + "|$" + other + "|"),
                                                    Block("1", "B", "-1", "$" + lower + "|")})));
    }
}

// The earlier content must be gone, not followed by the new lines.
TEST_F(AreasTest, ReplacesEarlierFiles) {
    out.Write("Areas.ini", "old\r\n");
    out.Write("Areas_Aliases.ini", "old\r\n");
    EXPECT_TRUE(RanCleanly(RunSheet("areas", kHeader + "1;r1;x;y;A\r\n")));
    EXPECT_EQ(out.Read("Areas.ini"), File(Block("0", "A", "-1", "$r1|")));
    EXPECT_EQ(out.Read("Areas_Aliases.ini"), File({"$A = 0"}));
}

// The list handed to RunSheet is filled or left alone depending on the generator. Those that load
// it replace its content with the lines of the sheet, header included.
TEST_F(AreasTest, InputList) {
    struct Case {
        const char* generator;
        bool loadsIntoSlCSVFile;
    };
    for (const Case& c : {Case{"areas", true}, Case{"area-infos", false}, Case{"colonial-areas", true}}) {
        SCOPED_TRACE(c.generator);
        // Starts with a line of its own, so a list that was left alone can be told from one that
        // was emptied.
        Sheet slCSVFile({u"earlier"});
        EXPECT_TRUE(RanCleanly(RunSheet(c.generator, "UID;Name\r\n1;Été;x;y;A\r\n", {}, &slCSVFile)));
        const std::vector<std::u16string> expected = c.loadsIntoSlCSVFile
                                                         ? std::vector<std::u16string>{u"UID;Name", u"1;Été;x;y;A"}
                                                         : std::vector<std::u16string>{u"earlier"};
        EXPECT_EQ(AllLines(slCSVFile), expected);
    }
}

}  // namespace
