// "Col/Revs", left part: spheres of influence, one SetSOIVals command per faction column of the sheet.
#include "Generator.h"

#include "text/QMProcUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace rs {

using namespace std::string_view_literals;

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

// Characters that may be copied past the end of a text, so that short texts are copied whole in
// one move of a fixed size: every buffer copied from or into has this many more.
constexpr size_t kSlack = 16;

// Copies s to out, which has room for kSlack characters beyond it, as a text that is not
// empty has after it.
template <size_t Short>
char16_t* Put(char16_t* out, std::u16string_view s) {
    static_assert(Short <= kSlack);
    if (s.size() - 1 < Short) std::memcpy(out, s.data(), Short * sizeof(char16_t));
    else std::memcpy(out, s.data(), s.size() * sizeof(char16_t));
    return out + s.size();
}

// Characters of faction lines built at once: the output, often many times the sheet, is made
// a block of factions at a time, each block in one walk over the rows.
constexpr std::u16string_view kSetSoi = u"SetSOIVals = "sv;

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
    // The first walk finds the last row and measures every faction's line, reading the fields
    // as the block walks do, so that each line fills exactly the room measured for it.
    std::vector<size_t> size(n);
    for (size_t j = 0; j < n; ++j) size[j] = kSetSoi.size() + tags[static_cast<int>(j) + 2].size();
    std::u16string row;
    int end = 1;
    for (; end < SL.Count(); ++end) {
        WalkedRows(end);
        ReadPadded(SL, end, row);
        size_t pos = 0;
        const std::u16string_view Area = NextField(row, pos);
        if (Area.empty()) break;
        const size_t piece = PieceSize(Area);
        for (size_t j = 0; j < n; ++j) size[j] += piece + NextPaddedField(row, pos).size();
    }
    // The blocks, and one buffer for the largest: each line of a block has its room there, with
    // kSlack after it, and is written in place, left as it is until it is written over.
    std::vector<size_t> blockEnds;
    size_t room = 0;
    for (size_t first = 0; first < n;) {
        size_t last = first, chars = 0;
        while (last < n && (last == first || chars + size[last] <= kBlockChars)) chars += size[last++];
        blockEnds.push_back(last);
        room = std::max(room, chars + (last - first) * kSlack);
        first = last;
    }
    const std::unique_ptr<char16_t[]> buffer(new char16_t[room]);
    // Each block goes on in every row from where the block before stopped.
    std::vector<size_t> next(static_cast<size_t>(end), 0);
    std::vector<char16_t*> at;
    std::u16string piece;
    size_t first = 0;
    for (const size_t last : blockEnds) {
        at.clear();
        char16_t* line = buffer.get();
        for (size_t j = first; j < last; ++j) {
            const std::u16string_view tag = tags[static_cast<int>(j) + 2];
            at.push_back(std::copy(tag.begin(), tag.end(), std::copy(kSetSoi.begin(), kSetSoi.end(), line)));
            line += size[j] + kSlack;
        }
        for (int i = 1; i < end; ++i) {
            ReadPadded(SL, i, row);
            size_t pos = 0;
            const std::u16string_view Area = NextField(row, pos);
            size_t& from = next[static_cast<size_t>(i)];
            if (from == 0) from = pos;
            piece.assign(1, u'|');
            if (PieceSize(Area) == Area.size() + 3) piece.push_back(u'$');
            piece.append(Area).push_back(u'|');
            const size_t pieceSize = piece.size();
            piece.append(kSlack, u'\0');
            const std::u16string_view p = std::u16string_view(piece).substr(0, pieceSize);
            // Locals, which the copies cannot change, keep the loop in registers.
            const std::u16string_view fields(row);
            size_t pos2 = from;
            for (char16_t*& out : at) out = Put<8>(Put<16>(out, p), NextPaddedField(fields, pos2));
            from = pos2;
        }
        line = buffer.get();
        for (size_t j = first; j < last; ++j) {
            SLout.Add(std::u16string_view(line, size[j]));
            line += size[j] + kSlack;
        }
        first = last;
    }
}

void RunSoi(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    const SoiSettings set(settings);
    MakeSoiFile(rows, set, ctx.Stream(set.edSOIFileName));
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
