// "Col/Revs", right part: advanced revolts, one group of commands per faction row.
#include "Generator.h"
#include "Pieces.h"

#include "text/QMProcUtils.h"

#include <vector>

namespace rs {

using namespace std::string_view_literals;

namespace {

// A group of commands for each row, on its own.
class RevoltsWalk : public pieces::NoState {
public:
    explicit RevoltsWalk(const std::vector<OutputWriter*>& outs) : SLOut_(*outs[0]) {}
    // Each row is complete in itself: it writes its commands and a closing empty line, and nothing
    // carries over, so a walk can begin at any row. There is no end marker and no SCRIPTNAME test
    // here, so every row in the range is written.
    int Rows(const Sheet& SL, int from, int to, bool walked) {
        OutputWriter& SLOut = SLOut_;
        for (int i = from; i < to; ++i) {
            if (walked) WalkedRows(i);
            f_.Read(SL, i);
            const Fields& f = f_;
            // The tag starts the value of each command in the group. With tag ABC and fields 2 to
            // 8 holding 10, 1, 20, 5, 5, X and Y, the first line reads SetAdvRevolt =
            // ABC|10|1|20|5|5|X|Y.
            const std::u16string_view FacTag = f[1];
            // MaxHits, AmtRegen, MaxRegen, LosePerc, WinPerc, City, Country.
            SLOut.AddJoined({u"SetAdvRevolt = "sv, FacTag, u"|"sv, f[2], u"|"sv, f[3], u"|"sv, f[4], u"|"sv, f[5],
                             u"|"sv, f[6], u"|"sv, f[7], u"|"sv, f[8]});
            SLOut.AddJoined({u"SetAdvRevoltFP = "sv, FacTag, u"|"sv, f[9]});
            const std::u16string_view Regions = f[10];
            // Only the exact text NULL leaves this line out; the two commands above have no such
            // test.
            if (Regions != u"NULL"sv) SLOut.AddJoined({u"SetAdvRevoltLoc = "sv, FacTag, u"|"sv, Regions});
            SLOut.Add(u""sv);
        }
        // The same result WalkRows gives when no row ended the sheet.
        return -1;
    }
    // Nothing to do, since Rows adds its lines directly to the OutputWriter and holds none back.
    void Send() {}

private:
    OutputWriter& SLOut_;
    Fields f_;
};

void RunRevolts(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    pieces::InPieces<RevoltsWalk> walk(rows, 1, 1);
    // The file name comes from the page and not from the sheet, so no scan is needed before the
    // walk.
    walk.Walk({&ctx.Stream(settings.Text("edTribalRevolt"))});
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "revolts";
    g.button = "Button5";
    g.caption = u"Make File";
    g.handler = "Button5Click";
    g.ownInputList = true;
    g.settings.push_back({"edTribalRevolt", u"File Name", u"AdvRevolts.inc", SettingKind::Text});
    g.texts.push_back({PageText::Kind::Label, "lbAdvRevolts", u"Advanced Revolts"});
    g.texts.push_back({PageText::Kind::Note, "Memo3",
                       u"Specify a .csv file with these columns:\n"
                       u"#1: Faction Tag\n"
                       u"#2: Hits received when a revolt starts (MaxHits aka Prim \n"
                       u"RevoltStrength)\n"
                       u"#3: Hits added after a revolt started if reinforced \n"
                       u"(RegenAmount) or Tertiary RS\n"
                       u"#4: Max #of hits that can be stored from region (MaxRegen) \n"
                       u"or Secondary Revolt Str\n"
                       u"#5 LosePerc\n"
                       u"#6 WinPerc\n"
                       u"#7: List of units|nb for the force pool (FP) Unit1|Nb1|Unit2|Nb2 \n"
                       u"etc.\n"
                       u"#8: List of regions with coeff changing revolt chances."});
    g.run = RunRevolts;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
