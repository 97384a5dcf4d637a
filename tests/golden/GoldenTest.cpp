// Every step of examples/rowsmith.toml, run through the frame, writes exactly the files kept
// in its output folder, examples/<page>/expected/<case>/ (README.md, "Samples", tells how to add one).
#include "Examples.h"
#include "support/TestSupport.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace rs::test {
namespace {

namespace fs = std::filesystem;

// "areas/expected/provinces" of a step's output folder.
std::string CaseOf(const recipe::Step& step) {
    return fs::path(step.output).lexically_relative(kExamples).generic_string();
}

std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The page every test binary starts with, put back after a case that names another.
class CodePageOf {
public:
    explicit CodePageOf(const std::string& page) {
        if (!page.empty()) codepage::SetAnsi(page);
    }
    ~CodePageOf() { codepage::SetAnsi("windows-1252"); }
};

class Golden : public ::testing::TestWithParam<size_t> {};

TEST_P(Golden, WritesTheKeptFiles) {
    const recipe::Step& step = Examples().steps[GetParam()];
    SCOPED_TRACE(step.Label());
    const fs::path expected = step.output;
    ASSERT_TRUE(fs::is_directory(expected)) << CaseOf(step);
    TempDir out;
    const CodePageOf page(Examples().codepage);
    const RunResult r = RunSpec(*step.generator, {step.input, out.u16(), step.settings});
    EXPECT_TRUE(RanCleanly(r));
    ASSERT_EQ(out.List(), FilesIn(expected));
    for (const auto& name : out.List()) EXPECT_EQ(out.Read(name), ReadBytes(expected / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Examples, Golden, ::testing::Range<size_t>(0, Examples().steps.size()), [](const auto& p) {
    std::string name = CaseOf(Examples().steps[p.param]);
    name.erase(name.find("/expected/"), 9);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

// Each case has a folder of its own under its page's expected/, each folder is a case, and
// every sample sheet is read by a case.
TEST(GoldenLayout, EveryFolderAndSheetBelongsToACase) {
    std::set<std::string> cases, read;
    for (const auto& step : Examples().steps) {
        const std::string name = CaseOf(step);
        EXPECT_TRUE(cases.insert(name).second) << "two steps write " << name;
        const fs::path rel = name;
        EXPECT_EQ(std::distance(rel.begin(), rel.end()), 3) << name;
        EXPECT_EQ(rel.begin()->string() + "/expected/" + rel.filename().string(), name);
        read.insert(fs::path(step.input).lexically_relative(kExamples).generic_string());
    }
    for (const auto& page : fs::directory_iterator(kExamples)) {
        if (!page.is_directory()) continue;
        const std::string folder = page.path().filename().string();
        for (const auto& f : fs::directory_iterator(page.path())) {
            if (f.path().extension() != ".csv") continue;
            EXPECT_TRUE(read.count(folder + "/" + f.path().filename().string())) << f.path();
        }
        if (!fs::is_directory(page.path() / "expected")) continue;
        for (const auto& c : fs::directory_iterator(page.path() / "expected")) {
            EXPECT_TRUE(cases.count(folder + "/expected/" + c.path().filename().string())) << c.path();
        }
    }
}

}  // namespace
}  // namespace rs::test
