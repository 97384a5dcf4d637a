// Numbers at the ends of the 32-bit range, in every setting of every generator and in every
// cell of a sheet: no arithmetic wraps around (the sanitizer build stops at any signed
// overflow), and the list error names the exact line that was asked for.
#include "golden/Examples.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>


namespace rs::test {
namespace {

const char16_t* const kEdges[] = {u"-2147483649", u"-2147483648", u"-2147483647", u"-2147483646",
                                  u"2147483646",  u"2147483647",  u"2147483648"};

// The sheet of the generator's first run in examples/rowsmith.toml, as bytes.
std::string Sample(const std::string& generator) {
    for (const auto& step : Examples().steps)
        if (step.generator->name == generator) return ReadBytes(std::filesystem::path(step.input));
    ADD_FAILURE() << "no sample run of " << generator;
    return {};
}

// A run that ends either way is fine; what must not happen is undefined behaviour, a crash
// or a failure without a word.
void ExpectReported(const RunResult& r, const std::string& what) {
    if (r.status == RunStatus::Failed) {
        EXPECT_FALSE(r.report.errors.empty() && r.report.messages.empty()) << what;
    }
}

TEST(Arithmetic, EverySettingAtTheEdgesOfTheRange) {
    for (const GeneratorSpec* g : Generators()) {
        TempDir dir;
        const std::u16string in = dir.Write("in.csv", Sample(g->name));
        for (const SettingSpec& s : g->settings) {
            // Names of output files are the user's own and are kept plain.
            if (s.kind == SettingKind::Text && s.name != "edIndexName") continue;
            for (const char16_t* v : kEdges)
                ExpectReported(RunGenerator(g->name, in, dir.u16(), {{s.name, v}}), g->name + " " + s.name);
        }
    }
}

// Every cell of every row holds the number, after the header lines the generators skip.
TEST(Arithmetic, EveryCellAtTheEdgesOfTheRange) {
    for (const char16_t* v : kEdges) {
        const std::string cell = ToUtf8(v);
        std::string sheet;
        for (int row = 0; row < 120; ++row) {
            sheet += row == 0 ? "1" : cell;
            for (int col = 1; col < 90; ++col) sheet += ";" + cell;
            sheet += "\r\n";
        }
        for (const GeneratorSpec* g : Generators()) {
            TempDir dir;
            ExpectReported(RunGenerator(g->name, dir.Write("in.csv", sheet), dir.u16()), g->name + " " + cell);
        }
    }
}

TEST(Arithmetic, LineSettingsNameTheExactLine) {
    struct Case {
        const char* generator;
        const char* setting;
        const char16_t* value;
        const char* error;
    };
    const Case cases[] = {
        {"convert", "edStartLine", u"-2147483648", "List index out of bounds (-2147483649)"},
        {"convert", "edStartLine", u"2147483647", "List index out of bounds (2147483646)"},
        {"scenario", "ed_NumOfHeadersCol_OOB", u"-2147483648", "List index out of bounds (-2147483648)"},
        {"terrain", "edFileNameLine", u"-2147483648", "List index out of bounds (-2147483649)"},
        {"terrain", "edUIDLine", u"-2147483648", "List index out of bounds (-2147483649)"},
        {"terrain", "edUniquesKeys", u"2147483647", "List index out of bounds (86)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto r = RunGenerator(c.generator, dir.Write("in.csv", Sample(c.generator)), dir.u16(),
                                    {{c.setting, c.value}});
        std::vector<std::string> shown = r.report.errors;
        shown.insert(shown.end(), r.report.messages.begin(), r.report.messages.end());
        EXPECT_EQ(shown, std::vector<std::string>{c.error}) << c.generator << " " << c.setting;
    }
}

}  // namespace
}  // namespace rs::test
