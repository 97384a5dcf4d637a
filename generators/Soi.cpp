// "Col/Revs", left part: spheres of influence, one SetSOIVals command per faction column of the sheet.
#include "Generator.h"

#include "text/QMProcUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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

constexpr size_t kBlockChars = size_t(1) << 18;

// A row as the first walk leaves it for the blocks, which then read no row again: its piece,
// then one slot a faction, as wide as the row's longest value and its length. The length takes
// one character in a row of short values (kShortValue at most), which a block copies in one
// move of a fixed size, else two.
struct KeptRow {
    const char16_t* piece;
    size_t pieceSize, slot;  // slot: the width of a slot
};

constexpr size_t kShortValue = 8;
static_assert(kShortValue <= kPadding);  // copied from a row read padded
constexpr char16_t kNothing[kShortValue] = {};
constexpr std::u16string_view kNoValue(kNothing, 0);

// The kept rows, a chunk of room at a time, so that nothing is copied again as they grow.
class RowStore {
public:
    // The row's values from pos on: the room each adds to its faction's line goes to size.
    KeptRow Keep(std::u16string_view Area, std::u16string_view row, size_t pos, std::vector<size_t>& size) {
        const size_t n = size.size(), pieceSize = PieceSize(Area);
        // Mostly a row's values are no longer than the row before's: slots that wide are written
        // as the values are read, and only a longer value has the row read again.
        const size_t slot = 1 + guess_;
        char16_t* const piece = Room(pieceSize + n * slot);
        char16_t* out = PutPiece(piece, Area, pieceSize);
        size_t longest = 0, j = 0;
        for (size_t at = pos; j < n; ++j) {
            const std::u16string_view v = NextPaddedField(row, at);
            if (v.size() > guess_) break;
            longest = std::max(longest, v.size());
            out[0] = static_cast<char16_t>(v.size());
            // kShortValue characters, the row's slack after a value: what goes past its slot is
            // written over by the next one, or by the next row. The row's end has none after it.
            std::memcpy(out + 1, v.empty() ? kNothing : v.data(), kShortValue * sizeof(char16_t));
            size[j] += pieceSize + v.size();
            out += slot;
        }
        if (j == n) {
            guess_ = longest;
            return {piece, pieceSize, slot};
        }
        for (size_t k = 0; k < j; ++k) size[k] -= pieceSize + piece[pieceSize + k * slot];
        Return(pieceSize + n * slot);
        return KeepWide(Area, pieceSize, row, pos, size);
    }

private:
    static constexpr size_t kChunk = size_t(1) << 18;

    // The slots of a row with a value longer than the row before's, as wide as its longest.
    KeptRow KeepWide(std::u16string_view Area, size_t pieceSize, std::u16string_view row, size_t pos,
                     std::vector<size_t>& size) {
        values_.resize(size.size());
        size_t longest = 0;
        for (size_t j = 0; j < size.size(); ++j) {
            std::u16string_view v = NextPaddedField(row, pos);
            if (v.empty()) v = kNoValue;
            values_[j] = v;
            longest = std::max(longest, v.size());
            size[j] += pieceSize + v.size();
        }
        const size_t lengthChars = longest <= kShortValue ? 1 : 2, slot = lengthChars + longest;
        char16_t* const piece = Room(pieceSize + size.size() * slot);
        char16_t* out = PutPiece(piece, Area, pieceSize);
        for (const std::u16string_view v : values_) {
            out[0] = static_cast<char16_t>(v.size());
            if (lengthChars == 1) {
                std::memcpy(out + 1, v.data(), kShortValue * sizeof(char16_t));
            } else {
                out[1] = static_cast<char16_t>(v.size() >> 16);
                std::copy(v.begin(), v.end(), out + 2);
            }
            out += slot;
        }
        guess_ = std::min(longest, kShortValue);
        return {piece, pieceSize, slot};
    }

    static char16_t* PutPiece(char16_t* out, std::u16string_view Area, size_t pieceSize) {
        *out++ = u'|';
        if (pieceSize == Area.size() + 3) *out++ = u'$';
        out = std::copy(Area.begin(), Area.end(), out);
        *out++ = u'|';
        return out;
    }

    // n characters, with kSlack readable ones after them.
    char16_t* Room(size_t n) {
        if (n > left_) {
            left_ = std::max(n, kChunk);
            chunks_.emplace_back(new char16_t[left_ + kSlack]);
            at_ = chunks_.back().get();
            std::fill_n(at_ + left_, kSlack, u'\0');
        }
        left_ -= n;
        return std::exchange(at_, at_ + n);
    }
    // Gives back the last n characters taken.
    void Return(size_t n) {
        at_ -= n;
        left_ += n;
    }

    std::vector<std::unique_ptr<char16_t[]>> chunks_;
    char16_t* at_ = nullptr;
    size_t left_ = 0;
    size_t guess_ = 3;  // the longest value of the row before, if short
    std::vector<std::u16string_view> values_;
};

// Adds a kept row's piece and values, from the slot at `slot` on, to the lines at `at`. Short
// values are copied Copy characters at a time, the slot's next ones with them.
template <size_t Copy>
void AddRow(const KeptRow& r, const char16_t* slot, std::vector<char16_t*>& at) {
    const std::u16string_view piece(r.piece, r.pieceSize);
    const size_t width = r.slot;
    for (char16_t*& line : at) {
        char16_t* const out = Put<16>(line, piece);
        if constexpr (Copy > 0) {
            std::memcpy(out, slot + 1, Copy * sizeof(char16_t));
            line = out + slot[0];
        } else {
            const size_t n = slot[0] | size_t(slot[1]) << 16;
            std::memcpy(out, slot + 2, n * sizeof(char16_t));
            line = out + n;
        }
        slot += width;
    }
}

void MakeSoiFile(const Sheet& SL, const SoiSettings& set, OutputWriter& SLout) {
    const std::u16string header = SL[0];
    // Counted with empty cells, while the tags below are skip-mode fields: an empty
    // header cell moves the later tags one faction to the left.
    const long long FacNum = static_cast<long long>(RxEW_GetWordCount(header, u';')) - 1 - (set.cbSOIComments ? 1 : 0);
    if (FacNum <= 0) return;
    RequireOutputLines(FacNum);  // one line a faction, measured before any is made

    const size_t n = static_cast<size_t>(FacNum);
    const Fields tags(header);
    // The first walk finds the last row, keeps the rows and measures every faction's line, so
    // that each line fills exactly the room measured for it.
    std::vector<size_t> size(n);
    for (size_t j = 0; j < n; ++j) size[j] = kSetSoi.size() + tags[static_cast<int>(j) + 2].size();
    RowStore store;
    std::vector<KeptRow> rows;
    std::u16string row;
    for (int i = 1; i < SL.Count(); ++i) {
        WalkedRows(i);
        ReadPadded(SL, i, row);
        size_t pos = 0;
        const std::u16string_view Area = NextField(row, pos);
        if (Area.empty()) break;
        rows.push_back(store.Keep(Area, row, pos, size));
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
    std::vector<char16_t*> at;
    size_t first = 0;
    for (const size_t last : blockEnds) {
        at.clear();
        char16_t* line = buffer.get();
        for (size_t j = first; j < last; ++j) {
            const std::u16string_view tag = tags[static_cast<int>(j) + 2];
            at.push_back(std::copy(tag.begin(), tag.end(), std::copy(kSetSoi.begin(), kSetSoi.end(), line)));
            line += size[j] + kSlack;
        }
        for (const KeptRow& r : rows) {
            const char16_t* const slot = r.piece + r.pieceSize + first * r.slot;
            if (r.slot <= 1 + 4) AddRow<4>(r, slot, at);
            else if (r.slot <= 1 + kShortValue) AddRow<kShortValue>(r, slot, at);
            else AddRow<0>(r, slot, at);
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
