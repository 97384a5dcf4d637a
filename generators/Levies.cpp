// "Raise/Dismiss": the levies script, one AutoRaise command per row, a faction selected per run of its rows.
#include "Generator.h"

#include "text/QMProcUtils.h"

namespace rs {

using namespace std::string_view_literals;

namespace {

struct LeviesSettings {
    int NationAlias, UnitAlias, MaxNb, Dismiss;

    explicit LeviesSettings(const Settings& s)
        : NationAlias(s.Number("edNationAlias_Raise")),
          UnitAlias(s.Number("edUnitAlias_Raise")),
          MaxNb(s.Number("edMaxNb_Raise")),
          Dismiss(s.Number("edDismiss_Raise")) {}
};

void MakeLeviesScript(const Sheet& slCSVFile, const LeviesSettings& set, OutputWriter& Script) {
    std::u16string cuNationAlias;
    Fields f;
    for (int i = 1; i < slCSVFile.Count(); ++i) {
        WalkedRows(i);
        f.Read(slCSVFile, i);
        // The end marker is field 1 whatever column holds the nation.
        if (f[1] == u"NULL"sv) break;
        const std::u16string_view UnitAlias = f[set.UnitAlias];
        const std::u16string_view MaxNb = f[set.MaxNb];
        const std::u16string_view Dismiss = f[set.Dismiss];
        if (MaxNb == u"0"sv && Dismiss == u"0"sv) continue;
        const std::u16string_view NationAlias = f[set.NationAlias];
        if (NationAlias != cuNationAlias) {
            cuNationAlias = NationAlias;
            Script.Add(u""sv);
            Script.AddJoined({u"SelectFaction = "sv, cuNationAlias});
        }
        Script.AddJoined({u"AutoRaise = $"sv, UnitAlias, u"|"sv, MaxNb, u"|"sv, Dismiss});
    }
}

void RunLevies(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    MakeLeviesScript(rows, LeviesSettings(settings), ctx.Stream(u"Levies.inc"));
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
