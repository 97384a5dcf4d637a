// "Localize": one assignment line per string key for the engine's code base.
#include "ByteLines.h"
#include "Generator.h"
#include "Pieces.h"

#include "text/QMProcUtils.h"
#include "text/Simd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace rs {

using namespace std::string_view_literals;

namespace {

constexpr std::string_view kIndent = "    "sv;
constexpr std::string_view kRead = " :=  TFileParser.ReadKey(LocalStringsFile_, '"sv;
constexpr std::string_view kEnd = "', strUnknown_);"sv;
// A key and its "_" are padded to this width, so that keys of up to 29 characters line their ":=" up.
constexpr size_t kNameWidth = 30;
// What follows a key, by the spaces that pad it: its "_", the padding and the call, each in room
// of one size, so that it is copied in one move of that size.
constexpr size_t kAfterRoom = kNameWidth + kRead.size();
constexpr auto kAfterKey = [] {
    std::array<std::array<char, kAfterRoom>, kNameWidth - 1> t{};
    for (size_t spaces = 0; spaces < t.size(); ++spaces) {
        auto o = t[spaces].begin();
        *o++ = '_';
        o = std::fill_n(o, spaces, ' ');
        std::copy(kRead.begin(), kRead.end(), o);
    }
    return t;
}();

// The lines of the script, each indented. Keys are mostly plain ASCII, as every other part is:
// such a line is made as bytes; any other line goes as characters, for the writer to encode.

// The indent, the text, and if `after` is not empty, it, the text again and the call's end.
void AddEncoded(ByteLines& lines, std::u16string_view text, std::string_view after) {
    std::u16string line(kIndent.begin(), kIndent.end());
    line.append(text);
    if (!after.empty()) {
        line.append(after.begin(), after.end());
        line.append(text);
        line.append(kEnd.begin(), kEnd.end());
    }
    lines.AddText(line);
}

// Room for the indent and n more bytes; where they go.
char* Start(ByteLines& lines, size_t n) {
    char* const line = lines.Room(kIndent.size() + n);
    std::memcpy(line, kIndent.data(), kIndent.size());
    return line + kIndent.size();
}

// "//" text.
void AddComment(ByteLines& lines, std::u16string_view text) {
    char* const o = simd::NarrowJoined(&text, 1, Start(lines, text.size()));
    if (!o) return AddEncoded(lines, text, {});
    lines.End(o);
}

// What the copies of a key's line may write past its end, as one move of a short text.
constexpr size_t kMove = ByteLines::kSlack;

// A key's assignment.
void AddKey(ByteLines& lines, std::u16string_view key) {
    const size_t name = key.size() + 1, spaces = name < kNameWidth ? kNameWidth - name : 0;
    const std::string_view after(kAfterKey[spaces].data(), 1 + spaces + kRead.size());
    char* const k = Start(lines, 2 * key.size() + kAfterRoom + kEnd.size());
    char* o = simd::NarrowJoined(&key, 1, k);
    if (!o) return AddEncoded(lines, key, after);
    std::memcpy(o, after.data(), kAfterRoom);
    o += after.size();
    if (key.size() <= kMove) std::memcpy(o, k, kMove);
    else std::memcpy(o, k, key.size());
    o += key.size();
    std::memcpy(o, kEnd.data(), kEnd.size());
    lines.End(o + kEnd.size());
}

struct FirstField {
    std::u16string_view text;  // not trimmed: trimming takes only characters up to " ", never a "/"
    bool comment = false;      // it holds "//"
};

// Field 1 of a row read with kPadding ";" after it, as FieldAt(row, 1) gives it.
FirstField ReadFirstField(std::u16string_view row) {
    const char16_t* const p = row.data();
    const size_t own = row.size() - kPadding;
    size_t start = 0;
    for (;; start += 16) {
        if (start >= own) return {};  // only ";" from here on
        const auto lead = static_cast<unsigned>(std::countr_one(simd::EqualMask16(p + start, u';')));
        if (lead < 16) {
            start += lead;
            break;
        }
    }
    // A window lies within the row while it holds no ";", and the next one ends by own + kPadding.
    FirstField f;
    unsigned slashBefore = 0;  // whether the character before the window is a "/"
    for (size_t at = start;; at += 16) {
        const unsigned delims = simd::EqualMask16(p + at, u';');
        const unsigned inField = delims ? (1u << std::countr_zero(delims)) - 1 : 0xFFFFu;
        const unsigned slashes = simd::EqualMask16(p + at, u'/') & inField;
        f.comment = f.comment || (slashes & ((slashes << 1) | slashBefore)) != 0;
        if (delims) {
            f.text = {p + start, at + static_cast<unsigned>(std::countr_zero(delims)) - start};
            return f;
        }
        slashBefore = slashes >> 15;
    }
}

// Rows into the script: each row on its own.
class CodeStringsWalk : public pieces::NoState {
public:
    explicit CodeStringsWalk(const std::vector<OutputWriter*>& outs) : lines_(*outs[0]) {}
    int Rows(const Sheet& rows, int from, int to, bool walked) {
        for (int i = from; i < to; ++i) {
            if (walked) WalkedRows(i);
            ReadPadded(rows, i, row_);
            // Only the first field is used: the rest of the row is not split.
            const FirstField first = ReadFirstField(row_);
            const std::u16string_view Line =
                first.text.empty() || (first.text.front() > u' ' && first.text.back() > u' ')
                    ? first.text
                    : TrimmedView(first.text);
            if (first.comment) AddComment(lines_, Line);
            else if (!Line.empty()) AddKey(lines_, Line);
            else lines_.End(lines_.Room(0));
            lines_.Next();
        }
        return -1;
    }
    void Send() { lines_.Send(); }

private:
    ByteLines lines_;
    std::u16string row_;
};

void RunCodeStrings(const Sheet& rows, const Settings&, RunContext& ctx) {
    pieces::InPieces<CodeStringsWalk> walk(rows, 0, 1);
    walk.Walk({&ctx.Stream(u"CodeStrings.ini")});
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "code-strings";
    g.button = "Button2";
    g.caption = u"Make Script";
    g.handler = "Button2Click";
    g.run = RunCodeStrings;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
