// "Localize": one assignment line per string key for the engine's code base.
#include "Generator.h"

#include "text/QMProcUtils.h"
#include "text/Simd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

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

// The lines of the script. Keys are mostly plain ASCII, as every other part is: such a line is
// made as bytes, and the lines go to the writer as they are, many at once; any other line goes
// as characters, for the writer to encode.
class Lines {
public:
    explicit Lines(OutputWriter& out) : out_(out), cap_(OutputWriter::MaxLines()) {}

    // "//" text.
    void Comment(std::u16string_view text) {
        char* const o = simd::NarrowJoined(&text, 1, Start(text.size()));
        if (!o) return Encode(text, {});
        End(o);
    }
    // A key's assignment.
    void Key(std::u16string_view key) {
        const size_t name = key.size() + 1, spaces = name < kNameWidth ? kNameWidth - name : 0;
        const std::string_view after(kAfterKey[spaces].data(), 1 + spaces + kRead.size());
        char* const k = Start(2 * key.size() + kAfterRoom + kEnd.size());
        char* o = simd::NarrowJoined(&key, 1, k);
        if (!o) return Encode(key, after);
        std::memcpy(o, after.data(), kAfterRoom);
        o += after.size();
        if (key.size() <= kMove) std::memcpy(o, k, kMove);
        else std::memcpy(o, k, key.size());
        o += key.size();
        std::memcpy(o, kEnd.data(), kEnd.size());
        End(o + kEnd.size());
    }
    void Empty() { End(Start(0) - kIndent.size()); }  // the indent is written over

    // The lines so far go to the writer.
    void Send() {
        out_.AddLines(std::string_view(bytes_.data(), used_), lines_);
        used_ = 0;
        lines_ = 0;
    }

private:
    // What the copies above may write past a line's end, as one move of a short text.
    static constexpr size_t kMove = 32;
    // Bytes of lines sent at once.
    static constexpr size_t kBatch = size_t(1) << 12;

    // Room for the indent and n more bytes; where they go.
    char* Start(size_t n) {
        const size_t need = used_ + kIndent.size() + n + 2 + kMove + simd::kNarrowSlack;
        if (bytes_.size() < need) bytes_.resize(std::max(need, kBatch + need - used_));
        char* const line = bytes_.data() + used_;
        std::memcpy(line, kIndent.data(), kIndent.size());
        return line + kIndent.size();
    }
    // A line over the cap goes at once, so that the run fails where it would line by line.
    void End(char* o) {
        o[0] = '\r';
        o[1] = '\n';
        used_ = static_cast<size_t>(o + 2 - bytes_.data());
        ++lines_;
        if (used_ >= kBatch || out_.Count() + lines_ > cap_) Send();
    }
    // The same line for the writer to encode: the indent, the text, and if `after` is not empty,
    // it, the text again and the call's end.
    void Encode(std::u16string_view text, std::string_view after) {
        Send();
        line_.assign(kIndent.begin(), kIndent.end());
        line_.append(text);
        if (!after.empty()) {
            line_.append(after.begin(), after.end());
            line_.append(text);
            line_.append(kEnd.begin(), kEnd.end());
        }
        out_.Add(line_);
    }

    OutputWriter& out_;
    const long long cap_;
    std::string bytes_;
    size_t used_ = 0;
    long long lines_ = 0;
    std::u16string line_;
};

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

void MakeCodeStrings(const Sheet& slCSVFile, OutputWriter& Script) {
    Lines lines(Script);
    std::u16string row;
    const int rows = slCSVFile.Count();
    for (int i = 0; i < rows; ++i) {
        WalkedRows(i);
        ReadPadded(slCSVFile, i, row);
        // Only the first field is used: the rest of the row is not split.
        const FirstField first = ReadFirstField(row);
        const std::u16string_view Line =
            first.text.empty() || (first.text.front() > u' ' && first.text.back() > u' ') ? first.text
                                                                                            : TrimmedView(first.text);
        if (first.comment) lines.Comment(Line);
        else if (!Line.empty()) lines.Key(Line);
        else lines.Empty();
    }
    lines.Send();
}

void RunCodeStrings(const Sheet& rows, const Settings&, RunContext& ctx) {
    MakeCodeStrings(rows, ctx.Stream(u"CodeStrings.ini"));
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
