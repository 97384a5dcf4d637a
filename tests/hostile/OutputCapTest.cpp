// Sheets whose output passes the line cap: every generator stops with "Output too large" as
// the cap is passed, before a later row can fail otherwise, and saves nothing.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace rs::test {
namespace {

constexpr long long kCap = 1000;

// The cap on an output's lines, lowered for one test.
struct LowCap {
    LowCap() { SetMaxOutputLines(kCap); }
    ~LowCap() { SetMaxOutputLines(50000000); }
};

std::string Rows(const std::string& head, const std::string& row, int n) {
    std::string s = head;
    for (int i = 0; i < n; ++i) s += row + "\r\n";
    return s;
}

// Numbered rows: areas and their elements that are all distinct.
std::string Numbered(const std::string& head, const std::string& before, const std::string& after, int n) {
    std::string s = head;
    for (int i = 0; i < n; ++i) s += before + std::to_string(i) + after + std::to_string(i) + "\r\n";
    return s;
}

struct OverCap {
    const char* generator;
    SettingList settings;
    std::string sheet;
    std::string failure = {};  // the message the run shows, when it is not the error report's
};

// A key line and a row of 2000 cells: the row's own file passes the cap.
std::string WideRow() {
    std::string row = "1";
    for (int i = 0; i < 2000; ++i) row += ";v";
    return row;
}

void PrintTo(const OverCap& c, std::ostream* os) { *os << c.generator; }

const std::vector<OverCap>& Cases() {
    static const std::vector<OverCap> cases = {
        // The splitter reports every failure of its walk as the line it was at.
        {"convert", {}, Rows(WideRow() + "\r\n", WideRow(), 1), "Exception in line " + WideRow()},
        {"regions", {}, Rows("h\r\n", "1;a", 1000)},
        {"regions-adv", {}, Rows("h\r\n", "1;a", 100)},
        {"scenario", {}, Rows("h\r\nh\r\n", "f;n;alias;p", 2000)},
        {"areas", {}, Numbered("h\r\n", "1;e", ";x;x;a", 200)},
        {"area-infos", {}, Rows("h\r\n", "1;a", 100)},
        {"colonial-areas", {}, Rows("h\r\n", "1;r;a;1", 2000)},
        {"terrain", {{"edUniquesKeys", u"2000"}, {"edNumWeathers", u"0"}}, Rows("", "k;v", 2000)},
        {"weather", {{"edTerrainsCat", u"20"}}, Rows("", "a;b;c", 120)},
        {"weather2", {{"edTerrainsCat2", u"20"}}, Rows("", "a;b;c", 120)},
        {"levies", {}, Rows("h\r\n", "f;u;1;1", 2000)},
        {"soi", {}, Rows("Area" + std::string(2000, ';') + "\r\n", "a;1", 2)},
        {"revolts", {}, Rows("h\r\n", "f", 500)},
        {"code-strings", {}, Rows("", "k", 2000)},
    };
    return cases;
}

TEST(OutputCap, EveryGeneratorHasAnOverCapSheet) {
    std::set<std::string> covered;
    for (const OverCap& c : Cases()) covered.insert(c.generator);
    for (const GeneratorSpec* g : Generators()) EXPECT_TRUE(covered.count(g->name)) << g->name;
}

class OverCapSheets : public ::testing::TestWithParam<OverCap> {};

TEST_P(OverCapSheets, StopWithTheMessageAndSaveNothing) {
    const OverCap& c = GetParam();
    TempDir dir;
    const std::u16string in = dir.Write("in.csv", c.sheet);
    RunResult r{RunStatus::Ok, {}};
    {
        LowCap cap;
        r = RunGenerator(c.generator, in, dir.u16(), c.settings);
    }
    EXPECT_EQ(r.status, RunStatus::Failed);
    if (!c.failure.empty()) {
        ASSERT_FALSE(r.report.messages.empty());
        EXPECT_EQ(r.report.messages[0].substr(0, r.report.messages[0].find('\n')), c.failure);
    } else {
        EXPECT_EQ(r.report.errors, std::vector<std::string>{"Output too large (more than 1000 lines)"});
    }
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
    // The same sheet within the cap runs.
    EXPECT_EQ(RunGenerator(c.generator, in, dir.u16(), c.settings).status, RunStatus::Ok) << r.report.errors.size();
}

INSTANTIATE_TEST_SUITE_P(Generators, OverCapSheets, ::testing::ValuesIn(Cases()), [](const auto& p) {
    std::string n = p.param.generator;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

// The cap comes as the lines are made: a sheet that passes it stops there, before a later row
// that would fail the run in another way is read.
TEST(OutputCap, ComesBeforeALaterFailureOfTheSheet) {
    struct Case {
        const char* generator;
        std::string sheet;
    };
    const Case cases[] = {
        {"regions", Rows("h\r\n", "1;a", 1000) + "SCRIPTNAME;../out.inc\r\n"},
        {"regions-adv", Rows("h\r\n", "1;a", 100) + "SCRIPTNAME;../out.inc\r\n"},
        {"scenario", Rows("h\r\nh\r\n", "f;n;alias;p", 2000) + "f;n;SCRIPTNAME;../out.inc\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        LowCap cap;
        const auto r = RunGenerator(c.generator, dir.Write("in.csv", c.sheet), dir.u16());
        EXPECT_EQ(r.report.errors, std::vector<std::string>{"Output too large (more than 1000 lines)"}) << c.generator;
    }
}

}  // namespace
}  // namespace rs::test
