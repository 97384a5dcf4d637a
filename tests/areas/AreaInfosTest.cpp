// "Make File" of "AreaExInf": extended area infos and trade areas.
#include "SheetTest.h"
#include "support/InPieces.h"

using namespace rs;
using namespace rs::test;

namespace {

// Runs the "area-infos" generator on small sheets and compares the bytes of AreasExtInfos.ini and
// TradeAreas.ini with expected lines. Block, Defaults and Join build those lines, so a case states
// little more than what its rows change. The table of cases gives each run a new folder, while the
// test on earlier files runs twice in the fixture's folder, since it is about what a run leaves
// there. The last test draws random sheets and hands them to the check of pieces against one walk.
const std::string kHeader =
    "UID;Area;Color;AreaType;OutLine;MdOutLine;TradeZonePos;SmOutLine;SquarePos;MaritimeZone\r\n";

// Each member is the whole text after "=" in its line, the position included: the cells
// Biscaye_m.png and 10|20 make "Biscaye_m.png|10|20". The outline has no position.
struct Images {
    std::string outline, medium, small;
};

// The lines of one area without an empty line after them, so blocks follow each other directly. A
// naval area has one more line, between Color and FullName: thirteen in place of twelve.
std::vector<std::string> Block(const std::string& area, const std::string& color, bool naval, const Images& img) {
    std::vector<std::string> b = {"{Area}", "UID = $" + area, "Color = " + color};
    if (naval) b.push_back("Kind = $Nav");
    // A braced list in a range-for needs one type for its entries, so the plain literals are
    // wrapped in std::string to match the concatenated ones.
    for (const std::string& l :
         {"FullName = " + area, "iName = " + area, "OutlineImg = " + img.outline, "MedOutlineImg = " + img.medium,
          "SmlOutlineImg = " + img.small, std::string("Coo = 0|0|0"), std::string("Coo3 = 0|0|0"),
          std::string("CachePriority = 1"), std::string("{/Area}")})
        b.push_back(l);
    return b;
}

// The names expected where an image cell is NULL. They carry no position even if the sheet gives
// one: "Léon" with NULL and 7|8 for the small image still gives "Sml_Léon.png".
Images Defaults(const std::string& area) { return {area + ".png", "Med_" + area + ".png", "Sml_" + area + ".png"}; }

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

using AreaInfosTest = SheetTest;

// Forty characters, well past the sixteen that the case using it is about.
const std::string kLong(40, 'z');

TEST_F(AreaInfosTest, Rows) {
    struct Case {
        const char* what;
        std::string rows;
        std::vector<std::string> infos;
        std::vector<std::string> trade;  // empty: no TradeAreas.ini
    };
    // NULL and an empty cell are told apart. The short row "1;D;c;1" ends before the image
    // columns, which read as empty and not as NULL: the outline is empty, the other two images are
    // a lone "|", and the zone, not being NULL, gives the trade line "$D|". In "1;A;;c;2;..." the
    // empty cell is dropped, so c is still the color and 2 the type, which makes the area naval.
    const std::vector<Case> cases = {
        {"default images",
         "1;Gascogne;128|64|0;1;NULL;NULL;NULL;NULL;NULL;NULL\r\n",
         Block("Gascogne", "128|64|0", false, Defaults("Gascogne")),
         {}},
        {"given images with their positions, a naval area in a trade zone",
         "2;Biscaye;0|0|255;2;Biscaye_o.png;Biscaye_m.png;10|20;Biscaye_s.png;30|40;Atlantique\r\n",
         Block("Biscaye", "0|0|255", true, {"Biscaye_o.png", "Biscaye_m.png|10|20", "Biscaye_s.png|30|40"}),
         {"$Biscaye|Atlantique"}},
        {"each image column on its own",
         "3;Léon;1|1|1;1;NULL;Léon_m.png;5|6;NULL;7|8;NULL\r\n4;Tréguier;1|1|1;1;T.png;NULL;5|6;T_s.png;7|8;NULL\r\n",
         Join({Block("Léon", "1|1|1", false, {"Léon.png", "Léon_m.png|5|6", "Sml_Léon.png"}),
               Block("Tréguier", "1|1|1", false, {"T.png", "Med_Tréguier.png", "T_s.png|7|8"})}),
         {}},
        {"plain rows and rows that are not, in turn, with values longer than sixteen characters",
         "1;A;c;1;NULL;NULL;NULL;NULL;NULL;NULL\r\n2;Léon;c;2;NULL;NULL;NULL;NULL;NULL;Ouest\r\n3;" + kLong +
             ";c;1;" + kLong + "_o.png;NULL;NULL;NULL;NULL;Nord\r\n4;Tréguier;c;1;NULL;NULL;NULL;NULL;NULL;NULL\r\n",
         Join({Block("A", "c", false, Defaults("A")), Block("Léon", "c", true, Defaults("Léon")),
               Block(kLong, "c", false, {kLong + "_o.png", "Med_" + kLong + ".png", "Sml_" + kLong + ".png"}),
               Block("Tréguier", "c", false, Defaults("Tréguier"))}),
         {"$Léon|Ouest", "$" + kLong + "|Nord"}},
        {"only the text 2 is naval",
         "1;A;c;02;NULL;NULL;NULL;NULL;NULL;NULL\r\n2;B;c; 2;NULL;NULL;NULL;NULL;NULL;NULL\r\n"
         "3;C;c;3;NULL;NULL;NULL;NULL;NULL;NULL\r\n",
         Join({Block("A", "c", false, Defaults("A")), Block("B", "c", false, Defaults("B")),
               Block("C", "c", false, Defaults("C"))}),
         {}},
        {"trade lines in row order, NULL is compared with case",
         "1;A;c;2;NULL;NULL;NULL;NULL;NULL;Nord\r\n2;B;c;1;NULL;NULL;NULL;NULL;NULL;NULL\r\n"
         "3;C;c;2;NULL;NULL;NULL;NULL;NULL;null\r\n",
         Join({Block("A", "c", true, Defaults("A")), Block("B", "c", false, Defaults("B")),
               Block("C", "c", true, Defaults("C"))}),
         {"$A|Nord", "$C|null"}},
        {"NULL as the area does not end the walk",
         "1;NULL;c;1;NULL;NULL;NULL;NULL;NULL;NULL\r\n2;B;c;1;NULL;NULL;NULL;NULL;NULL;NULL\r\n",
         Join({Block("NULL", "c", false, Defaults("NULL")), Block("B", "c", false, Defaults("B"))}),
         {}},
        {"an empty cell is no field",
         "1;A;;c;2;NULL;NULL;NULL;NULL;NULL;NULL\r\n",
         Block("A", "c", true, Defaults("A")),
         {}},
        {"a short row reads empty cells", "1;D;c;1\r\n", Block("D", "c", false, {"", "|", "|"}), {"$D|"}},
        {"an empty line and a line of separators write blocks too",
         "\r\n;;;;\r\n",
         Join({Block("", "", false, {"", "|", "|"}), Block("", "", false, {"", "|", "|"})}),
         {"$|", "$|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case: a TradeAreas.ini left by one case would stay beside the output
        // of a later case that writes none, and the list of files would be wrong.
        TempDir fresh;
        const RunResult r = RunGenerator("area-infos", in.Write("sheet.csv", Ansi(kHeader + c.rows)), fresh.u16());
        EXPECT_TRUE(RanCleanly(r));
        EXPECT_EQ(fresh.Read("AreasExtInfos.ini"), File(c.infos));
        if (c.trade.empty()) {
            // Listing the folder also catches an empty TradeAreas.ini, which must not be made when
            // no row has a trade zone.
            EXPECT_EQ(fresh.List(), std::vector<std::string>{"AreasExtInfos.ini"});
        } else {
            EXPECT_EQ(fresh.List(), (std::vector<std::string>{"AreasExtInfos.ini", "TradeAreas.ini"}));
            EXPECT_EQ(fresh.Read("TradeAreas.ini"), File(c.trade));
        }
    }
}

// Without rows the main file is still made, with no bytes in it, and TradeAreas.ini is not.
TEST_F(AreaInfosTest, HeaderAloneWritesAnEmptyFile) {
    EXPECT_TRUE(RanCleanly(RunSheet("area-infos", kHeader)));
    EXPECT_EQ(out.List(), std::vector<std::string>{"AreasExtInfos.ini"});
    EXPECT_EQ(out.Read("AreasExtInfos.ini"), "");
}

// Both runs use the same folder. The first has no trade zone and must leave the earlier file byte
// for byte; the second has one and must replace the whole content, not add to it.
TEST_F(AreaInfosTest, EarlierTradeAreasStayWithoutTradeZones) {
    const std::string earlier = "$Old|Zone\r\n";
    out.Write("TradeAreas.ini", earlier);
    const RunResult r = RunSheet("area-infos", kHeader + "1;A;c;1;NULL;NULL;NULL;NULL;NULL;NULL\r\n");
    EXPECT_TRUE(RanCleanly(r));
    // The file is in the folder either way, so the report is what shows that this run did not save
    // it.
    EXPECT_EQ(r.report.saved, std::vector<std::string>{ToUtf8(out.File("AreasExtInfos.ini"))});
    EXPECT_EQ(out.Read("TradeAreas.ini"), earlier);

    const RunResult again = RunSheet("area-infos", kHeader + "1;A;c;2;NULL;NULL;NULL;NULL;NULL;Sud\r\n");
    EXPECT_TRUE(RanCleanly(again));
    EXPECT_EQ(again.report.saved,
              (std::vector<std::string>{ToUtf8(out.File("AreasExtInfos.ini")), ToUtf8(out.File("TradeAreas.ini"))}));
    EXPECT_EQ(out.Read("TradeAreas.ini"), File({"$A|Sud"}));
}

// A long sheet is walked in pieces on other threads; the trade areas are an output of their own,
// which some pieces add nothing to, and the cap holds for both.
TEST(AreaInfosPieces, MakeTheFilesOfOneWalk) {
    // The first two rows have no trade zone and the last two have one. Even sheets draw from the
    // first two, so none of their pieces has a trade line; odd sheets mix all four. The line ends
    // are added later by Crlf.
    const std::vector<std::string> palette = {
        "1;A;c;1;NULL;NULL;NULL;NULL;NULL;NULL",
        "2;B;d;2;B.png;Md;3;Sm;4;NULL",
        "3;C;e;1;NULL;NULL;NULL;NULL;NULL;Nord",
        "4;Caf\u00E9;f;2;NULL;NULL;NULL;NULL;NULL;Sud",
    };
    // The fixed seed gives the same sheets in each run of the test, so a failure can be repeated
    // by its sheet number.
    std::mt19937 random(31);
    pieces::Counts seen;
    for (int sheet = 0; sheet < 12; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        const std::vector<std::string> rows = DrawRows(sheet % 2 ? palette : std::vector(palette.begin(), palette.begin() + 2), random, 30 + random() % 100);
        // Sheets 2, 5, 8 and 11 get a cap, which covers both palettes; the others pass 0. A row
        // gives at most fourteen lines, thirteen of a naval block and one trade line, so for 30
        // rows the cap is drawn from 1 to 420.
        const long long cap = sheet % 3 == 2 ? 1 + static_cast<long long>(random() % (14 * rows.size())) : 0;
        ExpectPiecesMakeOneWalk("area-infos", Ansi(kHeader + Crlf(rows)), cap, seen);
    }
    // Checked after the loop, on the counts gathered over the twelve sheets, since a single sheet
    // need not show both kinds.
    ExpectBothKindsOfPieces(seen);
}

}  // namespace
