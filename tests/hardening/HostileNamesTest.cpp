// Output names that come from a sheet: every generator that takes one refuses a name that
// is not a plain file name, with "Invalid output file name: " + the whole name, and
// writes nothing, neither in the output folder nor beside it. Plain names, long ones
// included, are saved as given.
#include "Hardening.h"

#include "text/CodePage.h"

#include <gtest/gtest.h>

namespace rs::test::hardening {
namespace {

namespace fs = std::filesystem;

// Replaces the first occurrence of `from` in a sample sheet.
std::string Replace(std::string sheet, const std::string& from, const std::string& to) {
    const size_t at = sheet.find(from);
    if (at == std::string::npos) throw std::runtime_error("sample sheet lacks " + from);
    return sheet.replace(at, from.size(), to);
}

// Where each generator takes its name, and the whole name it saves (UTF-8 in, ANSI sheet out).
struct NameSource {
    const char* generator;
    SettingList settings;
    std::string (*sheet)(const std::string& ansiName);
    std::string (*saved)(const std::string& name);
    bool needsInc;  // the scenario script uses a sheet's name only when it holds "sct" or "inc"
};

void PrintTo(const NameSource& s, std::ostream* os) { *os << s.generator; }

std::string SavedAsIs(const std::string& n) { return n; }

const NameSource kSources[] = {
    {"regions",
     {},
     [](const std::string& n) {
         return Replace(Example("regions/regions_basic.csv"), "SCRIPTNAME;Cities_1805.inc", "SCRIPTNAME;" + n);
     },
     SavedAsIs,
     false},
    {"regions-adv",
     {},
     [](const std::string& n) {
         return Replace(Example("regions/regions_adv.csv"), "SCRIPTNAME;Regions_1880.inc", "SCRIPTNAME;" + n);
     },
     SavedAsIs,
     false},
    {"scenario",
     {},
     [](const std::string& n) {
         return Replace(Example("scenario/scenario.csv"), "SCENNAME;Verdun.sct", "SCENNAME;" + n);
     },
     SavedAsIs,
     true},
    {"terrain",
     {},
     [](const std::string& n) {
         return Replace(Example("terrain/Terrains_Forest_KTR.csv"), "FileName;Forest", "FileName;" + n);
     },
     [](const std::string& n) { return "12" + n + ".ter"; },
     false},
    {"weather",
     {},
     [](const std::string& n) {
         return Replace(Example("weather/Weather_Europe_ZIFO.csv"), "FileName;Europe", "FileName;" + n);
     },
     [](const std::string& n) { return "WeatherPatterns_" + n + ".ini"; },
     false},
    {"weather2",
     {},
     [](const std::string& n) {
         return Replace(Example("weather/Weather_Americas_KTR.csv"), "FileName;Americas", "FileName;" + n);
     },
     [](const std::string& n) { return "WeatherPatterns_" + n + ".ini"; },
     false},
};

class SheetNames : public ::testing::TestWithParam<NameSource> {
protected:
    // Runs the sheet with `name` (UTF-8) in it; returns the run's report.
    HookRecorder RunName(const std::string& name, RunStatus expect) {
        const NameSource& s = GetParam();
        const std::u16string input = root.Write("sheet.csv", s.sheet(Ansi(name)));
        out = root.path() / "out";
        fs::remove_all(out);
        fs::create_directory(out);
        HookRecorder r;
        EXPECT_EQ(RunGenerator(s.generator, input, FromUtf8(out.string()), s.settings, r), expect);
        EXPECT_TRUE(r.messages.empty());
        return r;
    }
    std::vector<std::string> Listing(const fs::path& p) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(p)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir root;
    fs::path out;
};

TEST_P(SheetNames, HostileNamesAreRefusedAndNothingIsWritten) {
    const NameSource& s = GetParam();
    const std::string inc = s.needsInc ? ".inc" : "";
    std::vector<std::string> names = {
        "../escape.inc",
        (root.path() / "absolute.inc").string(),
        "sub/dir.inc",
        "sub\\dir.inc",
        "inc/..",
        "ctl\x01name" + inc,
        "tab\tname" + inc,
        "esc\x1b" + inc,
        std::string(300, 'n') + inc,
    };
    std::string accents;
    for (int i = 0; i < 130; ++i) accents += "\xC3\xA9";  // 130 characters, 260 bytes in UTF-8
    names.push_back(accents + inc);
    if (!s.needsInc && s.saved("x") == "x") names.insert(names.end(), {"..", ".", ""});
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const HookRecorder r = RunName(name, RunStatus::Failed);
        EXPECT_EQ(r.errors, std::vector<std::string>{"Invalid output file name: " + s.saved(name)});
        EXPECT_TRUE(r.saved.empty());
        EXPECT_TRUE(Listing(out).empty());
        EXPECT_EQ(Listing(root.path()), (std::vector<std::string>{"out", "sheet.csv"}));
    }
}

// A plain name is saved as given, up to 255 bytes, whatever byte a temporary name's
// length limit falls on.
TEST_P(SheetNames, LongPlainNamesAreSaved) {
    const NameSource& s = GetParam();
    const std::string inc = s.needsInc ? ".inc" : "";
    const size_t room = 255 - s.saved(inc).size();  // bytes left for the name's own text
    const size_t prefix = s.saved("\x01").find('\x01');
    std::vector<std::string> names;
    // A euro sign (three bytes) that starts at bytes 197 to 201 of the whole name.
    for (size_t at = 197; at <= 201; ++at) {
        const size_t ascii = at - 1 - prefix;
        if (ascii + 3 <= room) names.push_back(std::string(ascii, 'a') + "\xE2\x82\xAC" + inc);
    }
    names.push_back(std::string(room, 'b') + inc);
    for (const std::string& name : names) {
        SCOPED_TRACE(std::to_string(s.saved(name).size()) + " bytes: " + name);
        const HookRecorder r = RunName(name, RunStatus::Ok);
        EXPECT_TRUE(r.errors.empty()) << r.errors.front();
        EXPECT_EQ(Listing(out), std::vector<std::string>{s.saved(name)});
    }
}

INSTANTIATE_TEST_SUITE_P(Hardening, SheetNames, ::testing::ValuesIn(kSources), [](const auto& p) {
    std::string n = p.param.generator;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

// The splitter names its files from cells; whatever they hold, the files stay in the folder.
TEST(CellNames, ConvertKeepsFilesInTheOutputFolder) {
    TempDir root;
    const fs::path out = root.path() / "out";
    fs::create_directory(out);
    const std::u16string input = root.Write("sheet.csv",
                                            Crlf({"K1;K2;K3;K4", "1;..;/escape;a", "2;\\..\\;up;b", "3;/;tmp;c"}));
    HookRecorder r;
    EXPECT_EQ(RunGenerator("convert", input, FromUtf8(out.string()), {}, r), RunStatus::Ok);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1.._escape.ini", "2_.._up.ini", "3_tmp.ini", "ini_Alias.ini"}));
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(root.path())) top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"out", "sheet.csv"}));
}

}  // namespace
}  // namespace rs::test::hardening
