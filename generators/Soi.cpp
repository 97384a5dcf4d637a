// "Col/Revs", left part: spheres of influence, one SetSOIVals command per faction column of the sheet.
#include "Generator.h"

#include "text/QMProcUtils.h"

#include <algorithm>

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
    const Fields tags(header);
    const std::u16string_view prefix = u"SetSOIVals = ";
    // "|" + Area + "|" is the same for every faction of a row; "$" goes before an area without one.
    auto pieceSize = [](std::u16string_view Area) {
        return Area.size() + 2 + (Area.find(u'$') == std::u16string_view::npos ? 1 : 0);
    };
    // Two passes: the first measures every faction's line, the second writes each in place,
    // so no line is grown and copied as the rows come.
    std::vector<size_t> size(n);
    for (size_t j = 0; j < n; ++j) size[j] = prefix.size() + tags[static_cast<int>(j) + 2].size();
    Fields f;
    int end = 1;
    for (; end < SL.Count(); ++end) {
        f.Split(SL[end]);
        const std::u16string_view Area = f[1];
        if (Area.empty()) break;
        const size_t piece = pieceSize(Area);
        for (size_t j = 0; j < n; ++j) size[j] += piece + f[static_cast<int>(j) + 2].size();
    }
    SLout.Reserve(n);
    std::vector<char16_t*> at(n);
    for (size_t j = 0; j < n; ++j) {
        at[j] = SLout.AddUninitialized(size[j]);
        if (!at[j]) continue;
        at[j] = std::copy(prefix.begin(), prefix.end(), at[j]);
        const std::u16string_view tag = tags[static_cast<int>(j) + 2];
        at[j] = std::copy(tag.begin(), tag.end(), at[j]);
    }
    std::u16string piece;
    for (int i = 1; i < end; ++i) {
        f.Split(SL[i]);
        const std::u16string_view Area = f[1];
        piece.assign(1, u'|');
        if (pieceSize(Area) == Area.size() + 3) piece.push_back(u'$');
        piece.append(Area).push_back(u'|');
        for (size_t j = 0; j < n; ++j) {
            const std::u16string_view v = f[static_cast<int>(j) + 2];
            at[j] = std::copy(v.begin(), v.end(), std::copy(piece.begin(), piece.end(), at[j]));
        }
    }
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
