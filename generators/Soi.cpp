// "Col/Revs", left part: spheres of influence, one SetSOIVals command per faction column of the sheet.
#include "Generator.h"

#include "text/QMProcUtils.h"

namespace rs {
namespace {

struct SoiSettings {
    std::u16string edSOIFileName;
    bool cbSOIComments;

    explicit SoiSettings(const Settings& s)
        : edSOIFileName(s.Text("edSOIFileName")), cbSOIComments(s.Checked("cbSOIComments")) {}
};

LineList MakeSoiFile(const LineList& SL, const SoiSettings& set) {
    const std::u16string_view header = SL[0];
    // Counted with empty cells, while the tags below are skip-mode fields: an empty
    // header cell moves the later tags one faction to the left.
    const long long FacNum = static_cast<long long>(RxEW_GetWordCount(header, u';')) - 1 - (set.cbSOIComments ? 1 : 0);
    LineList SLout;
    if (FacNum <= 0) return SLout;

    const size_t n = static_cast<size_t>(FacNum);
    std::vector<std::u16string> FacCmd(n);
    {
        const Fields tags(header);
        for (size_t j = 0; j < n; ++j) FacCmd[j] = u"SetSOIVals = " + tags.Get(static_cast<int>(j) + 2);
    }
    Fields f;
    std::u16string piece;  // "|" + Area + "|", the same for every faction of a row
    for (int i = 1; i < SL.Count(); ++i) {
        f.Split(SL[i]);
        const std::u16string_view Area = f[1];
        if (Area.empty()) break;
        piece.assign(1, u'|');
        if (Area.find(u'$') == std::u16string_view::npos) piece.push_back(u'$');
        piece.append(Area).push_back(u'|');
        for (size_t j = 0; j < n; ++j) FacCmd[j].append(piece).append(f[static_cast<int>(j) + 2]);
    }
    SLout.Reserve(n);
    for (auto& cmd : FacCmd) SLout.Add(std::move(cmd));
    return SLout;
}

Outputs RunSoi(const LineList& rows, const Settings& settings, RunContext&) {
    const SoiSettings set(settings);
    Outputs out;
    out.push_back({set.edSOIFileName, MakeSoiFile(rows, set)});
    return out;
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "soi";
    g.button = "Button4";
    g.caption = u"Make File";
    g.handler = "Button4Click";
    g.ownInputList = true;
    g.settings.push_back({"edSOIFileName", u"File Name", u"SOI.inc", SettingKind::Text});
    g.settings.push_back({"cbSOIComments", u"Last column is for comments", u"1", SettingKind::Check});
    g.texts.push_back({PageText::Kind::Label, "lbSOI", u"Spheres of Influence"});
    g.texts.push_back({PageText::Kind::Note, "Memo2",
                       u"Specify a .csv file with these columns:\n"
                       u"#1: area alias or name (if no $, it will be added)\n"
                       u"#2+: First line is the faction tag, the others are the SOI \n"
                       u"prestige value"});
    g.run = RunSoi;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
