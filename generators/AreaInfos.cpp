// "AreaExInf": the extended infos of every area of a sheet, and the areas of each trade zone.
#include "Generator.h"
#include "ByteLines.h"

namespace rs {

using namespace std::string_view_literals;

namespace {

// The columns are fixed; the page has no settings.
void MakeAreaInfos(const Sheet& SL, OutputWriter& SLOut, OutputWriter& slTrade) {
    ByteLines out(SLOut);
    std::u16string line;
    Fields row;
    for (int i = 1; i < SL.Count(); ++i) {
        WalkedRows(i);
        SL.Read(i, line);
        row.Split(line);
        const std::u16string_view Area = row[2], Color = row[3], AreaType = row[4], OutLine = row[5],
                                  MdOutLine = row[6], TradeZonePos = row[7], SmOutLine = row[8], SquarePos = row[9],
                                  MaritimeZone = row[10];
        out.Begin(line);
        out.Add("{Area}"sv);
        out.Add("UID = $"sv, Area);
        out.Add("Color = "sv, Color);
        if (AreaType == u"2"sv) out.Add("Kind = $Nav"sv);
        out.Add("FullName = "sv, Area);
        out.Add("iName = "sv, Area);
        // A row's own outline image is written as given, like the medium and small ones.
        if (OutLine == u"NULL"sv) out.Add("OutlineImg = "sv, Area, ".png"sv);
        else out.Add("OutlineImg = "sv, OutLine);
        if (MdOutLine != u"NULL"sv) out.AddJoined("MedOutlineImg = "sv, {MdOutLine, TradeZonePos});
        else out.Add("MedOutlineImg = Med_"sv, Area, ".png"sv);
        if (SmOutLine != u"NULL"sv) out.AddJoined("SmlOutlineImg = "sv, {SmOutLine, SquarePos});
        else out.Add("SmlOutlineImg = Sml_"sv, Area, ".png"sv);
        out.Add("Coo = 0|0|0"sv);
        out.Add("Coo3 = 0|0|0"sv);
        out.Add("CachePriority = 1"sv);
        out.Add("{/Area}"sv);
        out.Next();
        if (MaritimeZone != u"NULL"sv) slTrade.AddJoined({u"$"sv, Area, u"|"sv, MaritimeZone});
    }
    out.Send();
}

void RunAreaInfos(const Sheet& rows, const Settings&, RunContext& ctx) {
    OutputWriter& infos = ctx.Stream(u"AreasExtInfos.ini");
    // An earlier TradeAreas.ini stays when no area has a trade zone.
    MakeAreaInfos(rows, infos, ctx.Stream(u"TradeAreas.ini", true));
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "area-infos";
    g.button = "Button3";
    g.caption = u"Make File";
    g.handler = "Button3Click";
    g.ownInputList = true;
    g.texts.push_back({PageText::Kind::Note, "Memo1",
                       u"Column # of each entry:\n"
                       u"UID : 1\n"
                       u"Area  : 2\n"
                       u"Color : 3\n"
                       u"AreaType : 4\n"
                       u"OutLine : 5\n"
                       u"MdOutLine : 6\n"
                       u"TradeZonePos : 7\n"
                       u"SmOutLine : 8\n"
                       u"SquarePos : 9\n"
                       u"MaritimeZone : 10"});
    g.run = RunAreaInfos;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
