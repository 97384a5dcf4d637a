// A long sheet is walked in pieces on other threads: the script is the one a single walk makes,
// whatever rows meet at a seam.
#include "Sheets.h"
#include "support/InPieces.h"

#include <gtest/gtest.h>

using namespace rs::test::regions;

namespace {

// Sheets drawn from rows that change what later rows write: the factions and regions selected,
// rows that name the script, a row that ends the sheet now and then, values of other characters.
void ExpectPiecesMakeOneWalk(const std::string& generator, const Lines& palette, const std::string& end) {
    std::mt19937 random(29);
    rs::pieces::Counts seen;
    for (int sheet = 0; sheet < 30; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        Lines rows = rs::test::DrawRows(palette, random, 40 + random() % 200);
        if (sheet % 5 == 4) rows.insert(rows.begin() + static_cast<long>(random() % rows.size()), end);
        // A cap that falls among the lines, on every third sheet: the run fails, or not, alike.
        const long long cap = sheet % 3 == 2 ? 1 + static_cast<long long>(random() % (8 * rows.size())) : 0;
        rs::test::ExpectPiecesMakeOneWalk(generator, SheetFile(rows), cap, seen);
    }
    rs::test::ExpectBothKindsOfPieces(seen);
}

TEST(RegionPieces, BasicScriptOfOneWalk) {
    ExpectPiecesMakeOneWalk(
        "regions",
        {
            BasicRow(),
            BasicRow({{kFaction1, "facGER"}}),
            BasicRow({{kRegion, "rgLyon"}}),
            BasicRow({{kRegion, "rgLyon"}, {kFaction1, "NULL"}}),
            BasicRow({{kFaction2, "facGER"}, {kControl2, "20"}}),
            BasicRow({{kRegion, "rgCaen"}, {kFaction1, "facGER"}, {kFaction2, "facFRA"}, {kCityLevel, "2"}}),
            BasicRow({{kCityName, "M\u00E2con"}, {kCityLevel, "-1"}}),
            "SCRIPTNAME;North.inc",
            "scriptname;South.inc",
        },
        BasicRow({{kRegion, "NULL"}}));
}

TEST(RegionPieces, AdvancedScriptOfOneWalk) {
    ExpectPiecesMakeOneWalk("regions-adv",
                            {
                                AdvRow(),
                                AdvRow({{"Faction1", "facPOL"}}),
                                AdvRow({{"Region", "rgMinsk"}}),
                                AdvRow({{"Region", "rgMinsk"}, {"Faction1", "NULL"}}),
                                AdvRow({{"Faction2", "facPOL"}, {"Faction3", "facSWE"}}),
                                AdvRow({{"Region", "rgRiga"}, {"Faction1", "facSWE"}, {"Explored", "1"}}),
                                AdvRow({{"CityName", "\u0141\u00F3d\u017A"}}),
                                "SCRIPTNAME;East.inc",
                            },
                            AdvRow({{"Region", ""}}));
}

}  // namespace
