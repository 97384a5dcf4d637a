// "ColonialAreas.ini": each colonial area with the region that is its capital.
#include "Generator.h"

namespace rs {

using namespace std::string_view_literals;

namespace {

// Columns are fixed: UID, region, area, capital flag.
void MakeColonialAreas(const Sheet& slCSVFile, OutputWriter& list) {
    Fields row;
    // Index 0 is left out, so the first line of the sheet never becomes an area.
    for (int i = 1; i < slCSVFile.Count(); ++i) {
        WalkedRows(i);
        row.Read(slCSVFile, i);
        const std::u16string_view cuRgnName = row[2], cuAreaName = row[3];
        const bool cuIsCapital = row[4] == u"1"sv;
        // This test comes before the end marker, so a row whose region is NULL ends the walk only
        // when its flag is 1.
        if (!cuIsCapital) continue;
        if (cuRgnName == u"NULL"sv) break;
        // An area of NULL or -1 drops just this row and the walk goes on. The row 7;Roma;Italia;1
        // gives $Italia|$Roma.
        if (cuAreaName != u"NULL"sv && cuAreaName != u"-1"sv) list.AddJoined({u"$"sv, cuAreaName, u"|$"sv, cuRgnName});
    }
}

void RunColonialAreas(const Sheet& rows, const Settings&, RunContext& ctx) {
    // The stream is only filled here; Run finishes it and puts it in place after this handler has
    // returned.
    MakeColonialAreas(rows, ctx.Stream(u"ColonialAreas.ini"));
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "colonial-areas";
    g.button = "btColAreas";
    g.caption = u"ColonialAreas.ini";
    g.handler = "btColAreasClick";
    g.helpButton = "btHelpColonialAreas";
    g.helpText =
        u"The button is used to create ColonialAreas.ini ($ColName|$Capital_Name). Use The Areas tab to generate the "
        u"areas + ext infos\n\rthemselves for the areas. Data column order: UID / RegionName / AreaName / IsCapital (1 "
        u"or 0).";
    g.run = RunColonialAreas;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
