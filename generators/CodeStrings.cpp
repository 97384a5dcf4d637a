// "Localize": one assignment line per string key for the engine's code base.
#include "Generator.h"

#include "text/QMProcUtils.h"

namespace rs {

using namespace std::string_view_literals;

namespace {

constexpr std::u16string_view kIndent = u"    "sv;
constexpr std::u16string_view kRead = u" :=  TFileParser.ReadKey(LocalStringsFile_, '"sv;
constexpr std::u16string_view kEnd = u"', strUnknown_);"sv;
// A key and its "_" are padded to this width, so that keys of up to 29 characters line their ":=" up.
constexpr size_t kNameWidth = 30;
constexpr std::u16string_view kPad = u"                              "sv;

void MakeCodeStrings(const Sheet& slCSVFile, OutputWriter& Script) {
    std::u16string row;
    for (int i = 0; i < slCSVFile.Count(); ++i) {
        WalkedRows(i);
        slCSVFile.Read(i, row);
        // Only the first field is used: the rest of the row is not split.
        const std::u16string_view Line = TrimmedView(FieldAt(row, 1));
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
