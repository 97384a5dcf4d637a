// "AreaExInf": the extended infos of every area of a sheet, and the areas of each trade zone.
#include "ByteLines.h"
#include "Generator.h"
#include "Pieces.h"

#include <string>
#include <vector>

namespace rs {

using namespace std::string_view_literals;

namespace {

// The infos of each row, and its trade zone; the columns are fixed, the page has no settings.
class AreaInfosWalk : public pieces::NoState {
public:
    explicit AreaInfosWalk(const std::vector<OutputWriter*>& outs) : out_(*outs[0]), slTrade_(*outs[1]) {}
    int Rows(const Sheet& SL, int from, int to, bool walked) {
        ByteLines& out = out_;
        for (int i = from; i < to; ++i) {
            if (walked) WalkedRows(i);
            SL.Read(i, line_);
            row_.Split(line_);
            const Fields& row = row_;
            const std::u16string_view Area = row[2], Color = row[3], AreaType = row[4], OutLine = row[5],
                                      MdOutLine = row[6], TradeZonePos = row[7], SmOutLine = row[8],
                                      SquarePos = row[9], MaritimeZone = row[10];
            out.Begin(line_);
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
            if (MaritimeZone != u"NULL"sv) slTrade_.AddJoined({u"$"sv, Area, u"|"sv, MaritimeZone});
        }
        return -1;
    }
    void Send() { out_.Send(); }

private:
    ByteLines out_;
    OutputWriter& slTrade_;
    std::u16string line_;
    Fields row_;
};

void RunAreaInfos(const Sheet& rows, const Settings&, RunContext& ctx) {
    pieces::InPieces<AreaInfosWalk> walk(rows, 1, 2);
    OutputWriter& infos = ctx.Stream(u"AreasExtInfos.ini");
    // An earlier TradeAreas.ini stays when no area has a trade zone.
    walk.Walk({&infos, &ctx.Stream(u"TradeAreas.ini", true)});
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
