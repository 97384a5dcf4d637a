// "Raise/Dismiss": the levies script, one AutoRaise command per row, a faction selected per run of its rows.
#include "Generator.h"
#include "Pieces.h"

#include "text/QMProcUtils.h"

#include <string>
#include <vector>

namespace rs {

using namespace std::string_view_literals;

namespace {

// Column numbers, counted from 1 like the fields of a row.
struct LeviesSettings {
    int NationAlias, UnitAlias, MaxNb, Dismiss;

    explicit LeviesSettings(const Settings& s)
        : NationAlias(s.Number("edNationAlias_Raise")),
          UnitAlias(s.Number("edUnitAlias_Raise")),
          MaxNb(s.Number("edMaxNb_Raise")),
          Dismiss(s.Number("edDismiss_Raise")) {}
};

// The rows into the script, a faction selected where its run of rows begins, up to the row that
// ends the sheet.
class LeviesWalk {
public:
    // The one thing a row passes on to the next. InPieces compares it to decide whether lines
    // walked ahead fit where the saving walk stands.
    struct State {
        std::u16string cuNationAlias;
        bool operator==(const State&) const = default;
    };
    LeviesWalk(const std::vector<OutputWriter*>& outs, const LeviesSettings& set) : Script_(*outs[0]), set_(set) {}
    // Writes the rows from `from` to before `to` and returns the index of the end marker, or -1 if
    // there is none. It may be called for one range after another, as the selected nation stays in
    // state_.
    int Rows(const Sheet& slCSVFile, int from, int to, bool walked) {
        OutputWriter& Script = Script_;
        std::u16string& cuNationAlias = state_.cuNationAlias;
        for (int i = from; i < to; ++i) {
            // Rows walked ahead are not reported; the saving walk does that when it takes the
            // piece.
            if (walked) WalkedRows(i);
            f_.Read(slCSVFile, i);
            // The end marker is field 1 whatever column holds the nation.
            if (f_[1] == u"NULL"sv) return i;
            const std::u16string_view UnitAlias = f_[set_.UnitAlias];
            const std::u16string_view MaxNb = f_[set_.MaxNb];
            const std::u16string_view Dismiss = f_[set_.Dismiss];
            // Tested before the nation, so a nation with nothing but such rows is never selected.
            // The comparison is of text: only a plain 0 counts.
            if (MaxNb == u"0"sv && Dismiss == u"0"sv) continue;
            const std::u16string_view NationAlias = f_[set_.NationAlias];
            // Rows rome;legion;2;50 and gaul;sword;1;0 give a blank line and SelectFaction = rome,
            // then AutoRaise = $legion|2|50, then the same for gaul. A nation that comes back
            // later is selected again.
            if (NationAlias != cuNationAlias) {
                cuNationAlias = NationAlias;
                Script.Add(u""sv);
                Script.AddJoined({u"SelectFaction = "sv, cuNationAlias});
            }
            Script.AddJoined({u"AutoRaise = $"sv, UnitAlias, u"|"sv, MaxNb, u"|"sv, Dismiss});
        }
        return -1;
    }
    const State& Where() const { return state_; }
    void From(const State& s) { state_ = s; }
    // Nothing to do: each line goes to Script at once and none waits.
    void Send() {}

private:
    OutputWriter& Script_;
    // Refers to the settings that InPieces keeps, which outlive each walk made from them.
    const LeviesSettings& set_;
    State state_;
    Fields f_;
};

void RunLevies(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    // Starts at row 1 with one output, which must match the single writer given to Walk. Long
    // sheets begin to be walked ahead right here.
    pieces::InPieces<LeviesWalk, LeviesSettings> walk(rows, 1, 1, LeviesSettings(settings));
    walk.Walk({&ctx.Stream(u"Levies.inc")});
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "levies";
    g.button = "btMakeRaise";
    g.caption = u"Make Script";
    g.handler = "btMakeRaiseClick";
    g.settings.push_back({"edNationAlias_Raise", u"Nation Alias", u"1", SettingKind::Column});
    g.settings.push_back({"edUnitAlias_Raise", u"Unit Alias", u"2", SettingKind::Column});
    g.settings.push_back({"edMaxNb_Raise", u"Max Nb", u"3", SettingKind::Column});
    g.settings.push_back({"edDismiss_Raise", u"Dismiss %", u"4", SettingKind::Column});
    g.texts.push_back({PageText::Kind::Label, "lbColumnRaise", u"Column #"});
    g.texts.push_back({PageText::Kind::Label, "lbUseLevies", u"Use Leviesxx_yyy.xls"});
    g.run = RunLevies;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
