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
size_t PieceSize(std::u16string_view Area) {
    return Area.size() + 2 + (Area.find(u'$') == std::u16string_view::npos ? 1 : 0);
}

// The next skip-mode field of a row from pos on (a run of ";" is one separator), and pos past it;
// empty after the last, as Fields gives for a field beyond the row.
std::u16string_view NextField(std::u16string_view row, size_t& pos) {
    while (pos < row.size() && row[pos] == u';') ++pos;
    const size_t start = pos;
    while (pos < row.size() && row[pos] != u';') ++pos;
    return row.substr(start, pos - start);
}

// Characters of faction lines built at once: the output, often many times the sheet, is made
// a block of factions at a time, each block in one walk over the rows.
constexpr size_t kBlockChars = size_t(1) << 21;

void MakeSoiFile(const Sheet& SL, const SoiSettings& set, OutputWriter& SLout) {
    const std::u16string header = SL[0];
    // Counted with empty cells, while the tags below are skip-mode fields: an empty
    // header cell moves the later tags one faction to the left.
    const long long FacNum = static_cast<long long>(RxEW_GetWordCount(header, u';')) - 1 - (set.cbSOIComments ? 1 : 0);
    if (FacNum <= 0) return;
    RequireOutputLines(FacNum);  // one line a faction, measured before any is made

    const size_t n = static_cast<size_t>(FacNum);
    const Fields tags(header);
    // The first walk finds the last row and measures every faction's line.
    std::vector<size_t> size(n);
    for (size_t j = 0; j < n; ++j)
        size[j] = std::u16string_view(u"SetSOIVals = ").size() + tags[static_cast<int>(j) + 2].size();
    Fields f;
    int end = 1;
    for (; end < SL.Count(); ++end) {
        WalkedRows(end);
        f.Read(SL, end);
        const std::u16string_view Area = f[1];
        if (Area.empty()) break;
        const size_t piece = PieceSize(Area);
        for (size_t j = 0; j < n; ++j) size[j] += piece + f[static_cast<int>(j) + 2].size();
    }
    // Each block goes on in every row from where the block before stopped.
    std::vector<size_t> next(static_cast<size_t>(end), 0);
    std::vector<std::u16string> lines;
    std::u16string row, piece;
    for (size_t first = 0; first < n;) {
        size_t last = first, chars = 0;
        while (last < n && (last == first || chars + size[last] <= kBlockChars)) chars += size[last++];
        lines.resize(last - first);
        for (size_t j = first; j < last; ++j) {
            std::u16string& line = lines[j - first];
            line.clear();
            line.reserve(size[j]);
            line.append(u"SetSOIVals = ").append(tags[static_cast<int>(j) + 2]);
        }
        for (int i = 1; i < end; ++i) {
            SL.Read(i, row);
            size_t pos = 0;
            const std::u16string_view Area = NextField(row, pos);
            size_t& at = next[static_cast<size_t>(i)];
            if (at == 0) at = pos;
            piece.assign(1, u'|');
            if (PieceSize(Area) == Area.size() + 3) piece.push_back(u'$');
            piece.append(Area).push_back(u'|');
            for (std::u16string& line : lines) line.append(piece).append(NextField(row, at));
        }
        for (const std::u16string& line : lines) SLout.Add(line);
        first = last;
    }
}

Outputs RunSoi(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    const SoiSettings set(settings);
    MakeSoiFile(rows, set, ctx.Stream(set.edSOIFileName));
    return {};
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
