// The sample sheets of examples/areas, run by rowsmith-cli, give the files kept beside them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace rs;
using rs::test::TempDir;

namespace {

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// TempDir listing. A missing folder throws instead of giving an empty list.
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
    // The first two cases read the same sheet, so only the settings account for their different
    // files.
    const std::vector<Case> cases = {
        {"provinces", "areas", "provinces.csv", {"rgAreaType=1"}},
        {"theaters", "areas", "provinces.csv", {"rgAreaType=2", "edAreaElt=5", "edAreaName=6", "edAliasOffSet=5"}},
        {"area_infos", "area-infos", "area_infos.csv", {}},
        {"colonial_areas", "colonial-areas", "colonial_areas.csv", {}},
    };
    const std::filesystem::path examples = std::filesystem::path(ROWSMITH_SOURCE_DIR) / "examples" / "areas";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A fresh folder for each case keeps files of an earlier case out of the listing.
        TempDir out;
        // The code page is named outright so that the result doesn't depend on the locale of the
        // machine.
        std::vector<std::string> args = {c.generator, "--input", (examples / c.sheet).string(), "--output",
                                         out.path().string(), "--codepage", "windows-1252"};
        for (const auto& s : c.sets) args.insert(args.end(), {"--set", s});
        const auto r = rs::test::RunCli(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        const std::filesystem::path kept = examples / "expected" / c.expected;
        // Stops the test on a difference in names, since the loop below needs each written file to
        // have a kept partner.
        ASSERT_EQ(out.List(), FilesIn(kept));
        for (const auto& name : out.List()) {
            SCOPED_TRACE(name);
            EXPECT_EQ(out.Read(name), rs::test::ReadBytes(kept / name));
        }
    }
}

}  // namespace
