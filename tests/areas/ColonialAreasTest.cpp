// "ColonialAreas.ini" of "Col/Revs": each colonial area with its capital.
#include "SheetTest.h"

using namespace rs;
using namespace rs::test;

namespace {

const std::string kHeader = "UID;RegionName;AreaName;IsCapital\r\n";

using ColonialAreasTest = SheetTest;

// Field 4 picks the rows, and each picked row gives "$area|$region" from fields 3 and 2, without
// merging areas. NULL in field 2 stops the walk only on a flagged row, while an area of NULL or -1
// skips just its own row; lower-case null is plain text. Empty cells are dropped before fields are
// counted: "1;;R1;A1;1" still reads R1 and A1, whereas "2;R2;;1" has its 1 in field 3 and so
// carries no flag.
TEST_F(ColonialAreasTest, Rows) {
    struct Case {
        const char* what;
        std::string rows;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"header alone", "", {}},
        {"no capital rows", "1;Québec;NouvelleFrance;0\r\n2;Montréal;NouvelleFrance;0\r\n", {}},
        {"capital rows only, in row order, two for one area",
         "1;Québec;NouvelleFrance;1\r\n2;Montréal;NouvelleFrance;0\r\n3;Boston;NouvelleAngleterre;1\r\n"
         "4;TroisRivières;NouvelleFrance;1\r\n",
         {"$NouvelleFrance|$Québec", "$NouvelleAngleterre|$Boston", "$NouvelleFrance|$TroisRivières"}},
        {"the flag is the text 1 alone",
         "1;R1;A1;01\r\n2;R2;A2; 1\r\n3;R3;A3;1 \r\n4;R4;A4;yes\r\n5;R5;A5;true\r\n6;R6;A6;1\r\n",
         {"$A6|$R6"}},
        {"NULL in field 2 of a capital row ends the walk", "1;R1;A1;1\r\n2;NULL;A2;1\r\n3;R3;A3;1\r\n", {"$A1|$R1"}},
        {"NULL in field 2 of another row is passed over", "1;NULL;A1;0\r\n2;NULL;A2\r\n3;R3;A3;1\r\n", {"$A3|$R3"}},
        {"a capital without an area writes nothing and the walk goes on",
         "1;R1;NULL;1\r\n2;R2;-1;1\r\n3;R3;null;1\r\n4;R4;A4;1\r\n",
         {"$null|$R3", "$A4|$R4"}},
        {"an empty cell is no field", "1;;R1;A1;1\r\n2;R2;;1\r\n", {"$A1|$R1"}},
        {"cells are used as they are", "1;$R1;$A1;1\r\n", {"$$A1|$$R1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = RunSheet("colonial-areas", kHeader + c.rows);
        EXPECT_TRUE(RanCleanly(r));
        // The file is expected even when no row gives a line, as with the header alone.
        EXPECT_EQ(out.List(), std::vector<std::string>{"ColonialAreas.ini"});
        EXPECT_EQ(out.Read("ColonialAreas.ini"), File(c.lines));
    }
}

}  // namespace
