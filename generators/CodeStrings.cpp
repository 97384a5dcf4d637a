// "Localize": one assignment line per string key for the engine's code base.
#include "Generator.h"

namespace rs {

using namespace std::string_view_literals;
namespace {

constexpr std::u16string_view kIndent = u"    "sv;
constexpr std::u16string_view kRead = u" :=  TFileParser.ReadKey(LocalStringsFile_, '"sv;
constexpr std::u16string_view kEnd = u"', strUnknown_);"sv;
// A key and its "_" are padded to this width, so that keys of up to 29 characters line their ":=" up.
constexpr size_t kNameWidth = 30;
constexpr std::u16string_view kPad = u"                              "sv;

// Trim's rule (codes 32 and below at both ends), without a copy.
std::u16string_view TrimView(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= 32) ++b;
    while (e > b && s[e - 1] <= 32) --e;
    return s.substr(b, e - b);
}

void MakeCodeStrings(const Sheet& slCSVFile, OutputWriter& Script) {
    Fields f;
    for (int i = 0; i < slCSVFile.Count(); ++i) {
        WalkedRows(i);
        f.Read(slCSVFile, i);
        const std::u16string_view Line = TrimView(f[1]);
        if (Line.find(u"//"sv) != std::u16string_view::npos) {
            Script.AddJoined({kIndent, Line});
        } else if (!Line.empty()) {
            const size_t name = Line.size() + 1;
            const std::u16string_view pad = kPad.substr(0, name < kNameWidth ? kNameWidth - name : 0);
            Script.AddJoined({kIndent, Line, u"_"sv, pad, kRead, Line, kEnd});
        } else {
            Script.Add(u""sv);
        }
    }
}

Outputs RunCodeStrings(const Sheet& rows, const Settings&, RunContext& ctx) {
    MakeCodeStrings(rows, ctx.Stream(u"CodeStrings.ini"));
    return {};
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
