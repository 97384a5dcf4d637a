// The sample sheets of examples/areas, run by rowsmith-cli, give the files kept beside them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#ifndef _WIN32
#include <sys/wait.h>
#endif

using namespace rs;
using rs::test::TempDir;

namespace {

#ifdef _WIN32
std::string Quote(const std::string& s) { return "\"" + s + "\""; }
// cmd.exe takes the whole line in one more pair of quotes.
int Shell(const std::string& cmd) { return std::system(("\"" + cmd + "\"").c_str()); }
#else
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
int Shell(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AreaExamples, CommandLineGivesTheKeptFiles) {
    struct Case {
        std::string expected, generator, sheet;
        std::vector<std::string> sets;
    };
    const std::vector<Case> cases = {
        {"provinces", "areas", "provinces.csv", {"rgAreaType=1"}},
        {"theaters", "areas", "provinces.csv", {"rgAreaType=2", "edAreaElt=5", "edAreaName=6", "edAliasOffSet=5"}},
        {"area_infos", "area-infos", "area_infos.csv", {}},
        {"colonial_areas", "colonial-areas", "colonial_areas.csv", {}},
    };
    const std::filesystem::path examples = std::filesystem::path(ROWSMITH_SOURCE_DIR) / "examples" / "areas";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TempDir out, io;
        std::string cmd = Quote(ROWSMITH_CLI) + " " + c.generator + " --input " + Quote((examples / c.sheet).string()) +
                          " --output " + Quote(out.path().string()) + " --codepage windows-1252";
        for (const auto& s : c.sets) cmd += " --set " + Quote(s);
        cmd += " >" + Quote((io.path() / "stdout").string()) + " 2>" + Quote((io.path() / "stderr").string());
        EXPECT_EQ(Shell(cmd), 0);
        EXPECT_EQ(io.Read("stdout"), "");
        EXPECT_EQ(io.Read("stderr"), "");
        const std::filesystem::path kept = examples / "expected" / c.expected;
        ASSERT_EQ(out.List(), FilesIn(kept));
        for (const auto& name : out.List()) {
            SCOPED_TRACE(name);
            EXPECT_EQ(out.Read(name), rs::test::ReadBytes(kept / name));
        }
    }
}

}  // namespace
