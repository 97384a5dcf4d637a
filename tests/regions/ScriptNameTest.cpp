// What both region scripts share: the SCRIPTNAME row, the end marker, the sample sheets.
#include "Sheets.h"

#include <gtest/gtest.h>


using namespace rs;
using namespace rs::test::regions;
using rs::test::ReadBytes;
using rs::test::TempDir;

namespace {

struct Format {
    const char* generator;
    std::string row;  // a data row of a faction
    std::string end;  // a row whose region is "NULL"
};

const Format kFormats[] = {
    {"regions", BasicRow(), BasicRow({{kRegion, "NULL"}})},
    {"regions-adv", AdvRow(), AdvRow({{"Region", "NULL"}})},
};

class ScriptName : public ::testing::TestWithParam<Format> {
protected:
    // Runs a sheet; returns the files written, each name with its bytes.
    std::vector<std::pair<std::string, std::string>> Run(const Lines& rows, RunStatus expect = RunStatus::Ok) {
        const auto r = rs::test::RunOnSheet(GetParam().generator, SheetFile(rows));
        EXPECT_EQ(r.status, expect);
        EXPECT_TRUE(r.report.messages.empty());
        errors = r.report.errors;
        return {r.files.begin(), r.files.end()};
    }
    // The script of the data row alone, as the default file holds it.
    std::string Script() {
        const auto files = Run({GetParam().row});
        return files.size() == 1 ? files[0].second : "";
    }
    std::vector<std::string> errors;
};

TEST_P(ScriptName, KeywordInAnyLetterCaseNamesTheFile) {
    const std::string expected = Script();
    ASSERT_FALSE(expected.empty());
    for (const char* keyword : {"SCRIPTNAME", "scriptname", "ScriptName", "sCRIPTnAME"}) {
        SCOPED_TRACE(keyword);
        const auto files = Run({std::string(keyword) + ";Europe.inc", GetParam().row});
        EXPECT_EQ(files, (std::vector<std::pair<std::string, std::string>>{{"Europe.inc", expected}}));
    }
}

TEST_P(ScriptName, LastNameBeforeTheEndWins) {
    const std::string expected = Script();
    const auto files = Run({"SCRIPTNAME;First.inc", GetParam().row, "ScriptName;Second.inc", GetParam().end,
                            "SCRIPTNAME;AfterTheEnd.inc"});
    EXPECT_EQ(files, (std::vector<std::pair<std::string, std::string>>{{"Second.inc", expected}}));
}

TEST_P(ScriptName, OnlyTheKeywordItselfIsADirective) {
    // Not trimmed, not a prefix: such rows are data rows and write lines of their own.
    for (const char* keyword : {" SCRIPTNAME", "SCRIPTNAMES", "SCRIPT"}) {
        SCOPED_TRACE(keyword);
        const auto files = Run({std::string(keyword) + ";Europe.inc"});
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].first, "Cities.inc");
        EXPECT_NE(files[0].second, "");
    }
}

TEST_P(ScriptName, NameThatIsNoPlainFileNameIsRefused) {
    for (const std::string name : {"../Cities.inc", "sub/Cities.inc", "..", ".", "a\\b.inc", "tab\tname.inc"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Run({GetParam().row, "SCRIPTNAME;" + name}, RunStatus::Failed).empty());
        EXPECT_EQ(errors, std::vector<std::string>{"Invalid output file name: " + name});
    }
    // A directive row without a name gives the empty name.
    EXPECT_TRUE(Run({"SCRIPTNAME", GetParam().row}, RunStatus::Failed).empty());
    EXPECT_EQ(errors, std::vector<std::string>{"Invalid output file name: "});
}

TEST_P(ScriptName, OnlyTheNameThatIsUsedIsChecked) {
    const std::string expected = Script();
    EXPECT_EQ(Run({"SCRIPTNAME;../x.inc", GetParam().row, "SCRIPTNAME;Good.inc"}),
              (std::vector<std::pair<std::string, std::string>>{{"Good.inc", expected}}));
    EXPECT_EQ(Run({GetParam().row, GetParam().end, "SCRIPTNAME;../x.inc"}),
              (std::vector<std::pair<std::string, std::string>>{{"Cities.inc", expected}}));
}

INSTANTIATE_TEST_SUITE_P(Regions, ScriptName, ::testing::ValuesIn(kFormats), [](const auto& p) {
    return p.param.generator == std::string("regions") ? std::string("Basic") : std::string("Advanced");
});

// The basic script ends at the column the page sets, whichever it is: rows that end before it,
// or that have it further on because of empty cells, are no end rows.
TEST(ScriptNameEnd, AtTheRegionColumn) {
    struct Case {
        const char* column;
        Lines rows;
    };
    std::string fortieth;
    for (int k = 1; k < 40; ++k) fortieth += "x;";
    fortieth += "NULL";
    const Case cases[] = {
        {"1", {"x;NULL", "SCRIPTNAME;Second.inc", "NULL;x"}},
        {"2", {"x;;y;NULL", ";NULL", "SCRIPTNAME;Second.inc", "x;NULL"}},
        {"3", {";;a;;NULL;b", "a;b", "SCRIPTNAME;Second.inc", "a;b;;;NULL"}},
        {"5", {"a;b;c;NULL", "a;b;c;d", "SCRIPTNAME;Second.inc", "a;b;c;d;NULL;f"}},
        {"40", {"a;b;c;NULL", "SCRIPTNAME;Second.inc", fortieth}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        Lines rows{"SCRIPTNAME;First.inc"};
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        rows.push_back("SCRIPTNAME;AfterTheEnd.inc");
        const auto r = rs::test::RunOnSheet("regions", SheetFile(rows), {{"edRegion", rs::FromUtf8(c.column)}});
        EXPECT_EQ(r.status, RunStatus::Ok);
        ASSERT_EQ(r.files.size(), 1u);
        EXPECT_EQ(r.files.begin()->first, "Second.inc");
    }
}

std::string Source(const std::string& rel) { return std::string(ROWSMITH_SOURCE_DIR) + "/" + rel; }

// The command line reaches both generators and their check boxes by the controls' names.
TEST(Samples, CommandLine) {
    TempDir out;
    ASSERT_EQ(rs::test::RunCli({"regions-adv", "--input", Source("examples/regions/regions_adv.csv"), "--output",
                                out.path().string(), "--set", "cbExplo=true", "--set", "cbResources5=0"})
                  .code,
              0);
    EXPECT_EQ(out.Read("Regions_1880.inc"), ReadBytes(Source("examples/regions/expected/adv_explo/Regions_1880.inc")));

    TempDir basic;
    ASSERT_EQ(rs::test::RunCli({"regions", "--input", Source("examples/regions/regions_basic.csv"), "--output",
                                basic.path().string(), "--set", "edRegion=2"})
                  .code,
              0);
    EXPECT_EQ(basic.Read("Cities_1805.inc"), ReadBytes(Source("examples/regions/expected/basic/Cities_1805.inc")));
}

}  // namespace
