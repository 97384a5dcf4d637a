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

// "|" + Area + "|" is the same for every faction of a row; "$" goes before an area without one.
size_t PieceSize(std::u16string_view Area) { return Area.size() + 2 + (Area.find(u'$') == std::u16string_view::npos ? 1 : 0); }

// The second pass: each faction's line written in place, from the room the first pass measured.
template <typename C>
void WriteSoi(const Sheet& SL, int end, const Fields& tags, std::vector<C*>& at) {
    const auto put = [](C* to, std::u16string_view text) {
        for (const char16_t c : text) *to++ = static_cast<C>(c);
        return to;
    };
    const size_t n = at.size();
    for (size_t j = 0; j < n; ++j) at[j] = put(put(at[j], u"SetSOIVals = "), tags[static_cast<int>(j) + 2]);
    Fields f;
    std::u16string piece;
    for (int i = 1; i < end; ++i) {
        f.Read(SL, i);
        const std::u16string_view Area = f[1];
        piece.assign(1, u'|');
        if (PieceSize(Area) == Area.size() + 3) piece.push_back(u'$');
        piece.append(Area).push_back(u'|');
        for (size_t j = 0; j < n; ++j) at[j] = put(put(at[j], piece), f[static_cast<int>(j) + 2]);
    }
}

LineList MakeSoiFile(const Sheet& SL, const SoiSettings& set) {
    const std::u16string header = SL[0];
    // Counted with empty cells, while the tags below are skip-mode fields: an empty
    // header cell moves the later tags one faction to the left.
    const long long FacNum = static_cast<long long>(RxEW_GetWordCount(header, u';')) - 1 - (set.cbSOIComments ? 1 : 0);
    LineList SLout;
    if (FacNum <= 0) return SLout;
    RequireOutputLines(FacNum);  // one line a faction, measured before any is made

    const size_t n = static_cast<size_t>(FacNum);
    const Fields tags(header);
    // Two passes: the first measures every faction's line, the second writes each in place,
    // so no line is grown and copied as the rows come. A sheet of plain ASCII (the usual)
    // is written as bytes.
    std::vector<size_t> size(n);
    for (size_t j = 0; j < n; ++j) size[j] = std::u16string_view(u"SetSOIVals = ").size() + tags[static_cast<int>(j) + 2].size();
    // Only the cells that are written count: a comment column may hold any text.
    const auto usedPart = [n](std::u16string_view row, const Fields& cells) {
        const std::u16string_view last = cells[static_cast<int>(n) + 1];
        return last.empty() ? row : row.substr(0, static_cast<size_t>(last.data() - row.data()) + last.size());
    };
    bool ascii = LineList::IsPlainAscii(usedPart(header, tags));
    Fields f;
    int end = 1;
    std::u16string row;
    for (; end < SL.Count(); ++end) {
        SL.Read(end, row);
        f.Split(row);
        const std::u16string_view Area = f[1];
        if (Area.empty()) break;
        ascii = ascii && LineList::IsPlainAscii(usedPart(row, f));
        const size_t piece = PieceSize(Area);
        for (size_t j = 0; j < n; ++j) size[j] += piece + f[static_cast<int>(j) + 2].size();
    }
    std::vector<char*> bytes(n);
    // A new list takes bytes for every line or for none.
    for (size_t j = 0; j < n && ascii; ++j) ascii = (bytes[j] = SLout.AddUninitializedAscii(size[j])) != nullptr;
    if (ascii) {
        WriteSoi(SL, end, tags, bytes);
        return SLout;
    }
    std::vector<char16_t*> chars(n);
    for (size_t j = 0; j < n; ++j) chars[j] = SLout.AddUninitialized(size[j]);
    WriteSoi(SL, end, tags, chars);
    return SLout;
}

Outputs RunSoi(const Sheet& rows, const Settings& settings, RunContext&) {
    const SoiSettings set(settings);
    return OneOutput(set.edSOIFileName, MakeSoiFile(rows, set));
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
