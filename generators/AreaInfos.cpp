// "AreaExInf": the extended infos of every area of a sheet, and the areas of each trade zone.
#include "Generator.h"

namespace rs {

namespace {

// The columns are fixed; the page has no settings.
Outputs MakeAreaInfos(const Sheet& SL) {
    LineList SLOut, slTrade;
    SLOut.Reserve(static_cast<size_t>(SL.Count()) * 13);
    Fields row;
    for (int i = 1; i < SL.Count(); ++i) {
        row.Read(SL, i);
        const std::u16string Area = row.Get(2);
        const std::u16string_view Color = row[3], AreaType = row[4], OutLine = row[5], MdOutLine = row[6],
                                  TradeZonePos = row[7], SmOutLine = row[8], SquarePos = row[9], MaritimeZone = row[10];
        SLOut.Add(u"{Area}");
        SLOut.Add(u"UID = $" + Area);
        SLOut.Add(u"Color = " + std::u16string(Color));
        if (AreaType == u"2") SLOut.Add(u"Kind = $Nav");
        SLOut.Add(u"FullName = " + Area);
        SLOut.Add(u"iName = " + Area);
        // A row's own outline image is written as given, like the medium and small ones.
        if (OutLine == u"NULL") SLOut.Add(u"OutlineImg = " + Area + u".png");
        else SLOut.Add(u"OutlineImg = " + std::u16string(OutLine));
        if (MdOutLine != u"NULL") SLOut.Add(u"MedOutlineImg = " + std::u16string(MdOutLine) + u"|" + std::u16string(TradeZonePos));
        else SLOut.Add(u"MedOutlineImg = Med_" + Area + u".png");
        if (SmOutLine != u"NULL") SLOut.Add(u"SmlOutlineImg = " + std::u16string(SmOutLine) + u"|" + std::u16string(SquarePos));
        else SLOut.Add(u"SmlOutlineImg = Sml_" + Area + u".png");
        SLOut.Add(u"Coo = 0|0|0");
        SLOut.Add(u"Coo3 = 0|0|0");
        SLOut.Add(u"CachePriority = 1");
        SLOut.Add(u"{/Area}");
        if (MaritimeZone != u"NULL") slTrade.Add(u"$" + Area + u"|" + std::u16string(MaritimeZone));
    }
    Outputs out;
    out.push_back({u"AreasExtInfos.ini", std::move(SLOut)});
    // An earlier TradeAreas.ini stays when no area has a trade zone.
    if (slTrade.Count() > 0) out.push_back({u"TradeAreas.ini", std::move(slTrade)});
    return out;
}

Outputs RunAreaInfos(const Sheet& rows, const Settings&, RunContext&) { return MakeAreaInfos(rows); }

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
