// The Windows build (run under wine) and this Linux build give the same bytes: every run
// of examples/rowsmith.toml through both command lines, under several locales, and
// every byte and character of every code page.
#include "CodePageDump.h"
#include "golden/Examples.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sys/wait.h>

using namespace rs;
using rs::test::Examples;
using rs::test::TempDir;

namespace {

const std::filesystem::path kWindowsBuild = ROWSMITH_WINDOWS_BUILD;

// The commands go through a shell, where nothing inside single quotes is special but the quote
// itself. That one closes the string, stands escaped and opens it again: it's becomes 'it'\''s'.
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
    // A folder of its own for the two streams, apart from the output folder, so that they never
    // count among the files that the test compares.
    TempDir io;
    std::string cmd = "env LC_ALL=" + Quote(locale) + " ";
    cmd += windows ? Quote(ROWSMITH_WINE) + " " + Quote((kWindowsBuild / "rowsmith-cli.exe").string())
                   : Quote(ROWSMITH_CLI);
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote((io.path() / "out").string()) + " 2>" + Quote((io.path() / "err").string());
    const int status = std::system(cmd.c_str());
    Result r;
    // system() returns a wait status, not the exit code itself, and WEXITSTATUS means something
    // only after a normal exit; else the result is -1.
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = io.Read("out");
    r.err = io.Read("err");
    return r;
}

// The output folder's own text stands as "<out>", with "/" after it on both sides.
std::string Normalized(std::string s, const std::string& folder, char separator) {
    // With the folder Z:\tmp\x, "Z:\tmp\x\a.ini" becomes "<out>/a.ini". Only the separator right
    // after the folder changes. The search goes on behind the five characters of the mark, and the
    // size check covers a text that ends with the folder.
    for (size_t p = s.find(folder); p != std::string::npos; p = s.find(folder, p)) {
        s.replace(p, folder.size(), "<out>");
        p += 5;
        if (p < s.size() && s[p] == separator) s[p] = '/';
    }
    return s;
}

using Files = std::map<std::string, std::string>;

Files Contents(const TempDir& dir) {
    Files files;
    for (const auto& name : dir.List()) files[name] = dir.Read(name);
    return files;
}

TEST(SameOnWindows, EverySampleSheetGivesTheSameBytes) {
    // Without steps the loops below would pass and compare nothing.
    ASSERT_FALSE(Examples().steps.empty());
    // Western, Cyrillic and double-byte defaults: GetACP() under wine, the locale rule here.
    for (const char* locale : {"en_US.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8"}) {
        for (const recipe::Step& step : Examples().steps) {
            SCOPED_TRACE(std::string(locale) + " " + step.Label());
            // Without the recipe's code page: each side takes its default under the locale.
            const std::filesystem::path sheet = step.input;
            TempDir linuxOut, windowsOut;
            std::vector<std::string> common;
            for (const auto& [name, value] : step.given)
                common.insert(common.end(), {"--set", name + "=" + ToUtf8(value)});
            common.push_back("--verbose");
            std::vector<std::string> l = {step.generator->name, "--input", sheet.string(), "--output",
                                          linuxOut.path().string()};
            std::vector<std::string> w = {step.generator->name, "--input", WinePath(sheet), "--output",
                                          WinePath(windowsOut.path())};
            l.insert(l.end(), common.begin(), common.end());
            w.insert(w.end(), common.begin(), common.end());
            const Result lr = RunCli(false, locale, l);
            const Result wr = RunCli(true, locale, w);
            // Exit code 2 is what the program gives for arguments it does not take, such as
            // "/list"; two equal refusals would otherwise pass as the same output. A failure with
            // 1 is compared like a success.
            ASSERT_NE(lr.exit, 2) << lr.err;
            EXPECT_EQ(wr.exit, lr.exit);
            EXPECT_EQ(Normalized(wr.out, WinePath(windowsOut.path()), '\\'),
                      Normalized(lr.out, linuxOut.path().string(), '/'));
            EXPECT_EQ(Normalized(wr.err, WinePath(windowsOut.path()), '\\'),
                      Normalized(lr.err, linuxOut.path().string(), '/'));
            const Files lf = Contents(linuxOut), wf = Contents(windowsOut);
            // The loop goes through the Linux names, so it is the count that shows a file which
            // Windows alone wrote.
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

std::string Hex(std::string_view s) {
    std::string out;
    char buf[4];
    // As a signed char, E9 would be widened with its sign and print as FFFFFFE9, more than buf
    // holds: two digits, a space and the NUL.
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out.empty() ? "(nothing)" : out;
}

TEST(SameOnWindows, EveryByteAndCharacterOfEveryCodePage) {
    TempDir io;
    const std::string cmd = Quote(ROWSMITH_WINE) + " " +
                            Quote((kWindowsBuild / "tests/windows/codepage-dump.exe").string()) + " >" +
                            Quote((io.path() / "dump").string());
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string dump = io.Read("dump");
    // One stream holds all pages in the order of DumpPages(). Deserialize() moves pos past one
    // page's results, so the pages have to be read in turn, and a short one ends the test, as
    // later positions would be wrong.
    size_t pos = 0;
    for (const auto& page : test::DumpPages()) {
        SCOPED_TRACE(page);
        const auto inputs = test::DumpInputs(page);
        std::vector<std::string> windows;
        ASSERT_TRUE(test::Deserialize(dump, inputs.size(), pos, windows)) << "short dump";
        const std::vector<std::string> here = test::DumpCodePage(page);
        int shown = 0;
        // At most 20 differences are shown for each page, since one wrong table could give
        // thousands.
        for (size_t i = 0; i < inputs.size() && shown < 20; ++i)
            if (windows[i] != here[i]) {
                ADD_FAILURE() << test::DescribeInput(inputs[i]) << ": Windows " << Hex(windows[i]) << ", Linux "
                              << Hex(here[i]);
                ++shown;
            }
    }
    // Bytes left over mean that the Windows program wrote more than these pages ask for.
    EXPECT_EQ(pos, dump.size());
}

}  // namespace
