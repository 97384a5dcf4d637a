// "Localize": one assignment line per string key for the engine's code base.
#include "Generator.h"

#include "text/QMProcUtils.h"

namespace rs {
namespace {

constexpr std::u16string_view kIndent = u"    ";

LineList MakeCodeStrings(const LineList& slCSVFile) {
    LineList Script;
    Script.Reserve(static_cast<size_t>(slCSVFile.Count()));
    Fields f;
    for (int i = 0; i < slCSVFile.Count(); ++i) {
        f.Split(slCSVFile[i]);
        const std::u16string Line = Trim(f[1]);
        if (Line.find(u"//") != std::u16string::npos) {
            Script.Add(std::u16string(kIndent) + Line);
        } else if (Line.empty()) {
            Script.Add(u"");
        } else {
            std::u16string out(kIndent);
            // Keys of up to 29 characters line their ":=" up; longer ones are not cut.
            out += PadR(Line + u"_", 30, u' ');
            out += u" :=  TFileParser.ReadKey(LocalStringsFile_, '";
            out += Line;
            out += u"', strUnknown_);";
            Script.Add(std::move(out));
        }
    }
    return Script;
}

Outputs RunCodeStrings(const LineList& rows, const Settings&, RunContext&) {
    Outputs out;
    out.push_back({u"CodeStrings.ini", MakeCodeStrings(rows)});
    return out;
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
