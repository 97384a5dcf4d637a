// "Localize": one assignment line per string key for the engine's code base.
#include "Generator.h"

#include "text/QMProcUtils.h"
#include "text/Simd.h"

#include <array>
#include <bit>
#include <string>

namespace rs {

using namespace std::string_view_literals;

namespace {

constexpr std::u16string_view kIndent = u"    "sv;
constexpr std::u16string_view kRead = u" :=  TFileParser.ReadKey(LocalStringsFile_, '"sv;
constexpr std::u16string_view kEnd = u"', strUnknown_);"sv;
// A key and its "_" are padded to this width, so that keys of up to 29 characters line their ":=" up.
constexpr size_t kNameWidth = 30;
// What follows a key, by the spaces that pad it: its "_", the padding and the call, one part of
// the line.
const std::array<std::u16string, kNameWidth> kAfterKey = [] {
    std::array<std::u16string, kNameWidth> t;
    for (size_t spaces = 0; spaces < kNameWidth; ++spaces)
        t[spaces] = u"_" + std::u16string(spaces, u' ') + std::u16string(kRead);
    return t;
}();

// A row is read with this many ";" after it, so that it can be looked at sixteen characters at a
// time: field 1 ends within the row or at them.
constexpr size_t kSlack = 16;
static_assert(kEnd.size() <= kSlack);

struct FirstField {
    std::u16string_view text;  // not trimmed: trimming takes only characters up to " ", never a "/"
    bool comment = false;      // it holds "//"
};

// Field 1 of a row read with kSlack ";" after it, as FieldAt(row, 1) gives it.
FirstField ReadFirstField(std::u16string_view row) {
    const char16_t* const p = row.data();
    const size_t own = row.size() - kSlack;
    size_t start = 0;
    for (;; start += 16) {
        if (start >= own) return {};  // only ";" from here on
        const auto lead = static_cast<unsigned>(std::countr_one(simd::EqualMask16(p + start, u';')));
        if (lead < 16) {
            start += lead;
            break;
        }
    }
    // A window lies within the row while it holds no ";", and the next one ends by own + kSlack.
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
    std::u16string row;
    const int rows = slCSVFile.Count();
    for (int i = 0; i < rows; ++i) {
        WalkedRows(i);
        slCSVFile.Read(i, row);
        row.append(kSlack, u';');
        // Only the first field is used: the rest of the row is not split.
        const FirstField first = ReadFirstField(row);
        const std::u16string_view Line =
            first.text.empty() || (first.text.front() > u' ' && first.text.back() > u' ') ? first.text
                                                                                            : TrimmedView(first.text);
        if (first.comment) {
            Script.AddJoined({kIndent, Line});
        } else if (!Line.empty()) {
            // Nothing of the row past field 1 is used: kEnd goes after the key in the row itself,
            // over the rest or the slack, so that the second key and kEnd are one part.
            std::copy(kEnd.begin(), kEnd.end(), row.begin() + (Line.data() - row.data()) + Line.size());
            const size_t name = Line.size() + 1;
            Script.AddJoined({kIndent, Line, kAfterKey[name < kNameWidth ? kNameWidth - name : 0],
                              {Line.data(), Line.size() + kEnd.size()}});
        } else {
            Script.Add(u""sv);
        }
    }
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
