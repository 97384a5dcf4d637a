// The frame's roads that every generator takes alike, whatever its sheet: a missing input
// file, an empty output folder, an output folder that does not exist.
#include "Examples.h"
#include "support/Reasons.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace rs::test {
namespace {

const std::vector<std::u16string> kEarlier = {u"earlier"};

TEST(EveryGenerator, MissingInputWritesNothingAndKeepsTheList) {
    for (const GeneratorSpec* g : Generators()) {
        SCOPED_TRACE(g->name);
        TempDir dir;
        Sheet slCSVFile(kEarlier);
        const std::u16string missing = dir.File("none.csv");
        const RunResult r = RunSpec(*g, {missing, dir.u16(), Settings(g->settings)}, &slCSVFile);
        EXPECT_TRUE(FailedWith(r, {}, {"The file " + ToUtf8(missing) + " was not found"}));
        EXPECT_EQ(AllLines(slCSVFile), kEarlier);
        EXPECT_EQ(dir.List(), std::vector<std::string>{});
    }
}

TEST(EveryGenerator, EmptyOutputFolderStopsBeforeLoading) {
    for (const GeneratorSpec* g : Generators()) {
        SCOPED_TRACE(g->name);
        TempDir dir;
        Sheet slCSVFile(kEarlier);
        const RunResult r = RunSpec(*g, {dir.Write("in.csv", "h\r\n1;2;3\r\n"), u"", Settings(g->settings)},
                                    &slCSVFile);
        EXPECT_TRUE(FailedWith(r, {}, {"No output folder is set"}));
        EXPECT_EQ(AllLines(slCSVFile), kEarlier);
        EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
    }
}

// The first save of each generator's first sample run names the missing folder. The key/value
// splitter reports it with the row, as a message (ConvertTest).
TEST(EveryGenerator, MissingOutputFolderFailsAtTheFirstSaveAndCreatesNothing) {
    std::set<std::string> seen;
    for (const recipe::Step& step : Examples().steps) {
        const GeneratorSpec& g = *step.generator;
        if (g.name == "convert" || !seen.insert(g.name).second) continue;
        SCOPED_TRACE(step.Label());
        TempDir dir;
        const RunResult ok = RunSpec(g, {step.input, dir.u16(), step.settings});
        ASSERT_TRUE(RanCleanly(ok));
        ASSERT_FALSE(ok.report.saved.empty());
        const std::string first = std::filesystem::path(ok.report.saved[0]).filename().string();
        const std::u16string none = dir.File("none");
        const RunResult r = RunSpec(g, {step.input, none, step.settings});
        EXPECT_TRUE(FailedWith(r, {"Cannot create file \"" + ToUtf8(none) + kSep + first + "\". " + NoSuchFolder()}));
        EXPECT_FALSE(dir.Exists("none"));
    }
    EXPECT_EQ(seen.size() + 1, Generators().size()) << "a generator without a sample run";
}

}  // namespace
}  // namespace rs::test
