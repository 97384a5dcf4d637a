/*
 * Runs small registered generators through the whole path from input file to saved output, and
 * checks the registry that lists generators, settings and pages. The registrars at namespace scope
 * do their work before the tests start; a test then picks a generator by name, runs it on a
 * temporary folder, and compares the reported errors and messages, the files and sometimes the
 * caller's row list. Output goes to streams first and reaches the folder only once the generator
 * has returned. Registration must come before pages are first handed out, and the output cap is
 * shared by the process, so a test that changes it must set it back.
 */
#include "support/Reasons.h"
#include "support/TestSupport.h"
#include "text/Failure.h"
#include "text/QMProcUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace rs;
using rs::test::AllLines;
using rs::test::Crlf;
using rs::test::RunGenerator;
using rs::test::TempDir;

namespace {

// A generator that writes one file per name in its setting, in order, each holding the row count.
void Echo(const Sheet& rows, const Settings& s, RunContext& ctx) {
    // The setting is one string with ";" between names, and Fields counts from 1: "a.txt;b.txt"
    // gives f[1] = a.txt and f[2] = b.txt.
    const std::u16string names = s.Text("edNames");
    const Fields f(names);
    for (int i = 1; i <= f.Count(); ++i) {
        // The name FAIL breaks the generator partway, after the names before it already have
        // filled streams.
        if (f[i] == u"FAIL") throw Failure(u"boom");
        RequirePlainFileName(f[i]);
        // The count includes the header line, so "h\r\nx\r\n" writes 2 and a file with a header
        // alone writes 1.
        ctx.Stream(f[i]).Add(ITS(rows.Count()));
    }
}

// With own set, the rows of a run stay out of the list that the caller passed in;
// OwnInputListLeavesSlCSVFile compares both values.
GeneratorSpec EchoSpec(const char* name, bool own) {
    GeneratorSpec g;
    g.name = name;
    g.caption = u"Echo";
    g.ownInputList = own;
    g.settings.push_back({"edNames", u"Names", u"a.txt;b.txt", SettingKind::Text});
    g.run = Echo;
    return g;
}

const Registrar echo{[] { return EchoSpec("test-echo", false); }};
const Registrar echoOwn{[] { return EchoSpec("test-echo-own", true); }};
// Walks every row, then writes one file.
const Registrar walks{[] {
    GeneratorSpec g = EchoSpec("test-walk", false);
    g.run = [](const Sheet& rows, const Settings&, RunContext& ctx) {
        // Row 0 is the header, so the walk starts at 1. WalkedRows is the point where progress is
        // reported and where a reporter can end the run.
        for (int i = 1; i < rows.Count(); ++i) WalkedRows(i);
        ctx.Stream(u"w.txt").Add(u"walked");
    };
    return g;
}};
const Registrar aborts{[] {
    GeneratorSpec g = EchoSpec("test-abort", false);
    g.run = [](const Sheet&, const Settings&, RunContext& ctx) {
        // The message goes out before the throw, because the abort itself adds no text to the
        // report.
        ctx.Message(u"shown");
        throw RunAborted{};
    };
    return g;
}};

TEST(Frame, ReportsTheRowsWalkedAndAReportMayStopTheRun) {
    TempDir dir;
    std::string sheet = "h\r\n";
    // The header plus 20000 rows makes 20001 lines, which is the total expected in each progress
    // pair below.
    for (int i = 1; i <= 20000; ++i) sheet += std::to_string(i) + "\r\n";
    const auto in = dir.Write("in.csv", sheet);
    const GeneratorSpec* g = FindGenerator("test-walk");
    ASSERT_NE(g, nullptr);
    Sheet rows;

    rs::test::Recorder all;
    EXPECT_EQ(rs::Run(*g, {in, dir.u16(), Settings(g->settings)}, rows, all), RunStatus::Ok);
    ASSERT_GE(all.progress.size(), 4u) << "a few reports along a long walk";
    EXPECT_EQ(all.progress.front(), (std::pair<long long, long long>{0, 20001}));
    EXPECT_EQ(all.progress.back(), (std::pair<long long, long long>{20001, 20001}));
    for (size_t i = 1; i < all.progress.size(); ++i) {
        // Equal neighbours are allowed: progress may repeat a position but must not go back.
        EXPECT_LE(all.progress[i - 1].first, all.progress[i].first);
        EXPECT_EQ(all.progress[i].second, 20001);
    }
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.csv", "w.txt"}));

    // A reporter that stops the run halfway: nothing is saved, and no report is shown.
    TempDir other;
    rs::test::Recorder stopping;
    stopping.stopAt = 10000;
    EXPECT_EQ(rs::Run(*g, {in, other.u16(), Settings(g->settings)}, rows, stopping), RunStatus::Failed);
    // The last position stays short of the total, which shows that the walk was cut off and did
    // not just fail at its end.
    EXPECT_LT(stopping.progress.back().first, 20001);
    EXPECT_TRUE(stopping.messages.empty());
    EXPECT_TRUE(stopping.errors.empty());
    // This folder is separate from the one with in.csv, so a run that saves nothing leaves it
    // empty.
    EXPECT_EQ(other.List(), std::vector<std::string>{});

    // Outside a run of the frame a walk reports to nobody.
    WalkedRows(5);
}

TEST(Frame, MissingInputWritesNothingAndKeepsTheList) {
    TempDir dir;
    Sheet sl({u"earlier"});
    // The list starts with a line of its own, to show that a failed load does not clear or replace
    // what the caller had.
    const auto r = RunGenerator("test-echo", dir.File("none.csv"), dir.u16(), {}, &sl);
    EXPECT_TRUE(FailedWith(r, {}, {"The file " + ToUtf8(dir.File("none.csv")) + " was not found"}));
    EXPECT_EQ(AllLines(sl), std::vector<std::u16string>{u"earlier"});
    EXPECT_EQ(dir.List(), std::vector<std::string>{});

    const auto empty = RunGenerator("test-echo", u"", dir.u16());
    // The two spaces are right: an empty path stands between "The file " and " was not found".
    EXPECT_EQ(empty.report.messages, std::vector<std::string>{"The file  was not found"});
}

TEST(Frame, EmptyOutputFolderStopsBeforeLoading) {
    TempDir dir;
    Sheet sl;
    // The input exists, so only the empty folder can stop the run. The list staying empty shows
    // that the folder is checked before any row is read.
    const auto r = RunGenerator("test-echo", dir.Write("in.csv", "h\r\n"), u"", {}, &sl);
    EXPECT_TRUE(FailedWith(r, {}, {"No output folder is set"}));
    EXPECT_EQ(sl.Count(), 0);
}

TEST(Frame, SavesInOrderAndReportsPaths) {
    TempDir dir;
    const auto in = dir.Write("in.csv", "h\r\nx\r\n");
    // The names are in reverse alphabetical order, so a sorted report would not pass for one in
    // the order of writing.
    const auto r = RunGenerator("test-echo", in, dir.u16(), {{"edNames", u"b.txt;a.txt"}});
    EXPECT_TRUE(RanCleanly(r));
    EXPECT_EQ(r.report.saved, (std::vector<std::string>{ToUtf8(dir.File("b.txt")), ToUtf8(dir.File("a.txt"))}));
    EXPECT_EQ(dir.Read("a.txt"), Crlf({"2"}));
}

TEST(Frame, FailureInTheWalkWritesNothing) {
    TempDir dir;
    const auto in = dir.Write("in.csv", "h\r\n");
    // a.txt already has its line when FAIL throws. It must still be absent from the folder, since
    // saving waits for the generator to finish.
    const auto r = RunGenerator("test-echo", in, dir.u16(), {{"edNames", u"a.txt;FAIL"}});
    EXPECT_TRUE(FailedWith(r, {"boom"}));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
}

TEST(Frame, InvalidNamesAreRefused) {
    TempDir dir;
    const auto in = dir.Write("in.csv", "h\r\n");
    // The name with \x01 is split in two literals because "b" is a hex digit and would be read as
    // part of the escape. The last name has 256 characters, one more than the longest accepted
    // below.
    for (const std::u16string& bad : std::vector<std::u16string>{u"..", u".", u"../x", u"a/b", u"a\\b",
                                                                 u"a\x01"
                                                                 u"b",
                                                                 std::u16string(256, u'n')}) {
        // The good name comes first, so its stream is filled before the bad one is refused, and
        // ok.txt must not be saved either.
        const auto r = RunGenerator("test-echo", in, dir.u16(), {{"edNames", u"ok.txt;" + bad}});
        EXPECT_EQ(r.report.errors, std::vector<std::string>{"Invalid output file name: " + ToUtf8(bad)});
        EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
    }
    EXPECT_TRUE(IsPlainFileName(std::u16string(255, u'n')));
    EXPECT_TRUE(IsPlainFileName(u"R\u00E9gions.inc"));
#ifdef _WIN32
    EXPECT_FALSE(IsPlainFileName(u"a:b"));  // a drive or a stream on Windows
#else
    EXPECT_TRUE(IsPlainFileName(u"a:b"));  // only Windows refuses ":"
#endif
}

TEST(Frame, MissingOutputFolderReachesTheErrorReport) {
    TempDir dir;
    const auto in = dir.Write("in.csv", "h\r\n");
    const std::u16string out = dir.File("missing");
    const auto r = RunGenerator("test-echo", in, out);
    // The error names a.txt alone: the first failed save ends the run, so b.txt is not tried, and
    // the missing folder is not created.
    EXPECT_TRUE(
        FailedWith(r, {"Cannot create file \"" + ToUtf8(out) + test::kSep + "a.txt\". " + test::NoSuchFolder()}));
}

TEST(Frame, LaterSaveFailureKeepsEarlierFiles) {
    TempDir dir;
    const auto in = dir.Write("in.csv", "h\r\n");
    // Saving goes file by file without undoing, so a.txt is written before b.txt fails and stays
    // in place.
    std::filesystem::create_directory(dir.path() / "b.txt");  // a folder where the second file goes
    const auto r = RunGenerator("test-echo", in, dir.u16());
    EXPECT_TRUE(FailedWith(r, {"Cannot create file \"" + ToUtf8(dir.File("b.txt")) + "\". " + test::IsFolder()}));
    EXPECT_EQ(dir.Read("a.txt"), Crlf({"1"}));
}

TEST(Frame, OwnInputListLeavesSlCSVFile) {
    TempDir dir;
    Sheet sl({u"earlier"});
    const auto r = RunGenerator("test-echo-own", dir.Write("in.csv", "h\r\n"), dir.u16(), {}, &sl);
    EXPECT_TRUE(RanCleanly(r));
    EXPECT_EQ(AllLines(sl), std::vector<std::u16string>{u"earlier"});
    // The same input through a generator without its own list replaces "earlier" with the row just
    // loaded.
    const auto r2 = RunGenerator("test-echo", dir.File("in.csv"), dir.u16(), {}, &sl);
    EXPECT_EQ(AllLines(sl), std::vector<std::u16string>{u"h"});
}

TEST(Frame, AbortedRunFailsWithItsOwnMessageOnly) {
    TempDir dir;
    const auto r = RunGenerator("test-abort", dir.Write("in.csv", "h\r\n"), dir.u16());
    EXPECT_TRUE(FailedWith(r, {}, {"shown"}));
}

TEST(Frame, OutputCapStopsBeforeSaving) {
    TempDir dir;
    // With a cap of 0 the first added line is already too many.
    SetMaxOutputLines(0);
    const auto r = RunGenerator("test-echo", dir.Write("in.csv", "h\r\n"), dir.u16());
    // Set back at once, because the cap would otherwise stop the tests that run after this one.
    SetMaxOutputLines(50000000);
    EXPECT_EQ(r.report.errors, std::vector<std::string>{"Output too large (more than 0 lines)"});
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
}

TEST(Registry, SettingValues) {
    SettingSpec check{"ckX", u"X", u"0", SettingKind::Check};
    // The words are matched without regard to case, but the value is not trimmed, so " 1" is
    // refused.
    for (const char16_t* ok : {u"1", u"0", u"true", u"FALSE", u"True"})
        EXPECT_EQ(CheckSettingValue(check, ok), std::nullopt);
    for (const char16_t* bad : {u"yes", u"2", u"", u" 1"}) EXPECT_NE(CheckSettingValue(check, bad), std::nullopt);
    SettingSpec radio{"rgX", u"X", u"0", SettingKind::Radio};
    // A radio value is an index from 0 into the items: two items allow 0 and 1 only. The long
    // number exceeds 32 bits and must be refused, not wrapped to a valid index.
    radio.items = {u"a", u"b"};
    radio.presets = {{{"edA", u"1"}}, {{"edA", u"2"}, {"edB", u"3"}}};
    for (const char16_t* ok : {u"0", u"1"}) EXPECT_EQ(CheckSettingValue(radio, ok), std::nullopt);
    for (const char16_t* bad : {u"2", u"-1", u"", u"a", u"99999999999"})
        EXPECT_NE(CheckSettingValue(radio, bad), std::nullopt);
    Settings s;
    // Index 1 takes the second preset, so edA becomes 2 and edB becomes 3. The radio's own setting
    // rgX gets the index too.
    ApplyPreset(radio, 1, s);
    EXPECT_EQ(s.Text("edA"), u"2");
    EXPECT_EQ(s.Text("edB"), u"3");
    EXPECT_EQ(s.Text("rgX"), u"1");
}

// A generator outside the table on a page of its own, and one that joins a page of the table.
const Registrar ownPage{[] { return EchoSpec("test-own-page", false); }, "tsTestPage", u"Test page"};
// The control name matches a page of the table, so this generator is appended to that page and no
// second one is made.
const Registrar tablePage{[] { return EchoSpec("test-table-page", false); }, "tsAreas", u"Areas"};
// Reads a setting under a name that its record does not hold.
const Registrar typo{[] {
    GeneratorSpec g = EchoSpec("test-typo", false);
    g.run = [](const Sheet&, const Settings& s, RunContext&) { (void)s.Text("edName"); };
    return g;
}};

TEST(Registry, GeneratorsOutsideTheTableComeAfterItsOwn) {
    const std::vector<PageSpec>& pages = Pages();
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back().control, "tsTestPage");
    EXPECT_EQ(pages.back().caption, u"Test page");
    EXPECT_EQ(pages.back().generators, std::vector<std::string>{"test-own-page"});
    const PageSpec* areas = PageOf("test-table-page");
    ASSERT_NE(areas, nullptr);
    EXPECT_EQ(areas->control, "tsAreas");
    EXPECT_EQ(areas->generators, (std::vector<std::string>{"areas", "test-table-page"}));
    // This generator was registered without a page, so it can be found by name but is on no page.
    EXPECT_EQ(PageOf("test-echo"), nullptr);
    ASSERT_NE(PageOf("revolts"), nullptr);  // a page of the table names its generators, linked or not
    EXPECT_EQ(PageOf("revolts")->control, "TabSheet2");
    // The pages are handed out once: a generator registered after that would be on none.
    EXPECT_THROW(Registrar{[] { return EchoSpec("test-late", false); }}, std::logic_error);
    // The refused registration must leave nothing behind that a lookup could find.
    EXPECT_EQ(FindGenerator("test-late"), nullptr);
}

TEST(Registry, AMistypedSettingNameFailsLoudly) {
    const Settings s(FindGenerator("test-echo")->settings);
    EXPECT_EQ(s.Text("edNames"), u"a.txt;b.txt");
    // A missing letter, a different case and an empty name: setting names must match exactly, and
    // a default value must not hide the mistake.
    for (const char* wrong : {"edName", "ednames", ""}) {
        EXPECT_THROW((void)s.Text(wrong), std::logic_error) << wrong;
        EXPECT_THROW((void)s.Number(wrong), std::logic_error) << wrong;
        EXPECT_THROW((void)s.Checked(wrong), std::logic_error) << wrong;
    }
    TempDir dir;
    const auto in = dir.Write("in.csv", "h\r\n");
    // Inside a run the same logic_error does not escape to the caller; it ends up as the text of
    // the error report.
    EXPECT_TRUE(FailedWith(RunGenerator("test-typo", in, dir.u16()), {"No setting named edName"}));
}

}  // namespace
