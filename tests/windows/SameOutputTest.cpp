// The Windows build (run under wine) and this Linux build give the same bytes: every
// sample sheet under examples/ through both command lines, under several locales, and
// every byte and character of every code page.
#include "CodePageDump.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sys/wait.h>

using namespace rs;
using rs::test::TempDir;

namespace {

const std::filesystem::path kWindowsBuild = ROWSMITH_WINDOWS_BUILD;
const std::filesystem::path kExamples = std::filesystem::path(ROWSMITH_SOURCE_DIR) / "examples";

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The path under wine's drive Z:, which is the Unix root.
std::string WinePath(const std::filesystem::path& p) {
    std::string s = "Z:" + p.string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

struct Result {
    int exit = -1;
    std::string out, err;
};

// Runs a program with LC_ALL set, under wine when it is a Windows program.
Result RunCli(bool windows, const std::string& locale, const std::vector<std::string>& args) {
    TempDir io;
    std::string cmd = "env LC_ALL=" + Quote(locale) + " ";
    cmd += windows ? Quote(ROWSMITH_WINE) + " " + Quote((kWindowsBuild / "rowsmith-cli.exe").string()) : Quote(ROWSMITH_CLI);
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote((io.path() / "out").string()) + " 2>" + Quote((io.path() / "err").string());
    const int status = std::system(cmd.c_str());
    Result r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = io.Read("out");
    r.err = io.Read("err");
    return r;
}

// The output folder's own text stands as "<out>", with "/" after it on both sides.
std::string Normalized(std::string s, const std::string& folder, char separator) {
    for (size_t p = s.find(folder); p != std::string::npos; p = s.find(folder, p)) {
        s.replace(p, folder.size(), "<out>");
        p += 5;
        if (p < s.size() && s[p] == separator) s[p] = '/';
    }
    return s;
}

struct SheetRun {
    std::string folder, sheet;  // sheet "*": every sheet of the folder that no other run names
    std::string generator;
    std::vector<std::string> sets;
};

// The page behind each folder of examples/ and the settings its sheets are made for.
const std::vector<SheetRun> kRuns = {
    {"convert", "*", "convert", {}},
    {"areas", "provinces.csv", "areas", {"rgAreaType=1"}},
    {"areas", "provinces.csv", "areas", {"rgAreaType=2", "edAreaElt=5", "edAreaName=6", "edAliasOffSet=5"}},
    {"areas", "area_infos.csv", "area-infos", {}},
    {"areas", "colonial_areas.csv", "colonial-areas", {}},
    {"regions", "regions_basic.csv", "regions", {}},
    {"regions", "regions_adv.csv", "regions-adv", {}},
    {"regions", "regions_adv.csv", "regions-adv", {"cbExplo=1"}},
    {"scenario", "*", "scenario", {}},
    {"terrain", "*", "terrain", {}},
    {"terrain", "Terrains_Marsh_Previous.csv", "terrain", {"rgGame=1"}},
    {"weather", "Weather_Europe_ZIFO.csv", "weather", {}},
    {"weather", "Weather_Americas_KTR.csv", "weather2", {}},
    {"levies", "*", "levies", {}},
    {"soi", "*", "soi", {}},
    {"revolts", "*", "revolts", {}},
    {"localize", "*", "code-strings", {}},
};

// The runs for one sheet: those that name it, else the folder's "*" runs, else every
// generator of the folder with its defaults; a folder of its own: the generator of that name.
std::vector<SheetRun> RunsFor(const std::string& folder, const std::string& sheet) {
    std::vector<SheetRun> named, any;
    std::set<std::string> generators;
    for (const SheetRun& r : kRuns) {
        if (r.folder != folder) continue;
        generators.insert(r.generator);
        if (r.sheet == sheet) named.push_back(r);
        if (r.sheet == "*") any.push_back(r);
    }
    if (!named.empty()) return named;
    if (!any.empty()) return any;
    if (generators.empty()) generators.insert(folder);
    std::vector<SheetRun> runs;
    for (const auto& g : generators) runs.push_back({folder, sheet, g, {}});
    return runs;
}

std::vector<std::filesystem::path> Sheets() {
    std::vector<std::filesystem::path> sheets;
    for (const auto& dir : std::filesystem::directory_iterator(kExamples)) {
        if (!dir.is_directory()) continue;
        for (const auto& f : std::filesystem::directory_iterator(dir.path()))
            if (f.is_regular_file() && f.path().extension() == ".csv") sheets.push_back(f.path());
    }
    std::sort(sheets.begin(), sheets.end());
    return sheets;
}

using Files = std::map<std::string, std::string>;

Files Contents(const TempDir& dir) {
    Files files;
    for (const auto& name : dir.List()) files[name] = dir.Read(name);
    return files;
}

TEST(SameOnWindows, EverySampleSheetGivesTheSameBytes) {
    const auto sheets = Sheets();
    ASSERT_FALSE(sheets.empty());
    // Western, Cyrillic and double-byte defaults: GetACP() under wine, the locale rule here.
    for (const char* locale : {"en_US.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8"}) {
        for (const auto& sheet : sheets) {
            const std::string folder = sheet.parent_path().filename().string();
            for (const SheetRun& run : RunsFor(folder, sheet.filename().string())) {
                std::string what = std::string(locale) + " " + run.generator + " " + folder + "/" + sheet.filename().string();
                for (const auto& s : run.sets) what += " " + s;
                SCOPED_TRACE(what);
                TempDir linuxOut, windowsOut;
                std::vector<std::string> common;
                for (const auto& s : run.sets) common.insert(common.end(), {"--set", s});
                common.push_back("--verbose");
                std::vector<std::string> l = {run.generator, "--input", sheet.string(), "--output", linuxOut.path().string()};
                std::vector<std::string> w = {run.generator, "--input", WinePath(sheet), "--output", WinePath(windowsOut.path())};
                l.insert(l.end(), common.begin(), common.end());
                w.insert(w.end(), common.begin(), common.end());
                const Result lr = RunCli(false, locale, l);
                const Result wr = RunCli(true, locale, w);
                ASSERT_NE(lr.exit, 2) << "no generator for examples/" << folder << ": name it in kRuns\n" << lr.err;
                EXPECT_EQ(wr.exit, lr.exit);
                EXPECT_EQ(Normalized(wr.out, WinePath(windowsOut.path()), '\\'),
                          Normalized(lr.out, linuxOut.path().string(), '/'));
                EXPECT_EQ(Normalized(wr.err, WinePath(windowsOut.path()), '\\'),
                          Normalized(lr.err, linuxOut.path().string(), '/'));
                const Files lf = Contents(linuxOut), wf = Contents(windowsOut);
                EXPECT_EQ(wf.size(), lf.size());
                for (const auto& [name, bytes] : lf) {
                    const auto it = wf.find(name);
                    if (it == wf.end()) {
                        ADD_FAILURE() << "not written on Windows: " << name;
                    } else if (it->second != bytes) {
                        ADD_FAILURE() << "different bytes: " << name;
                    }
                }
            }
        }
    }
}

std::string Hex(std::string_view s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out.empty() ? "(nothing)" : out;
}

TEST(SameOnWindows, EveryByteAndCharacterOfEveryCodePage) {
    TempDir io;
    const std::string cmd = Quote(ROWSMITH_WINE) + " " + Quote((kWindowsBuild / "tests/windows/codepage-dump.exe").string()) +
                            " >" + Quote((io.path() / "dump").string());
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string dump = io.Read("dump");
    size_t pos = 0;
    for (const auto& page : test::DumpPages()) {
        SCOPED_TRACE(page);
        const auto inputs = test::DumpInputs(page);
        std::vector<std::string> windows;
        ASSERT_TRUE(test::Deserialize(dump, inputs.size(), pos, windows)) << "short dump";
        const std::vector<std::string> here = test::DumpCodePage(page);
        int shown = 0;
        for (size_t i = 0; i < inputs.size() && shown < 20; ++i)
            if (windows[i] != here[i]) {
                ADD_FAILURE() << test::DescribeInput(inputs[i]) << ": Windows " << Hex(windows[i]) << ", Linux " << Hex(here[i]);
                ++shown;
            }
    }
    EXPECT_EQ(pos, dump.size());
}

}  // namespace
