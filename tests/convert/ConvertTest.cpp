/*
 * Runs the convert generator on small semicolon-separated sheets and checks the bytes of the files
 * it writes, the messages it reports and the names left in the folder. A sheet goes as in.csv into
 * a temporary folder, RunGenerator takes its path, an output folder and the settings that differ
 * from the defaults, and the folder is then read back and compared. Failures are staged through
 * the input or the file system: a row too short, a missing output folder, or a folder standing
 * where a file must go.
 */
#include "support/Reasons.h"
#include "support/TestSupport.h"
#include "text/Files.h"

#include <gtest/gtest.h>

using namespace rs;
using rs::test::Ansi;
using rs::test::Crlf;
using rs::test::FolderText;
using rs::test::RunGenerator;
using rs::test::SettingList;
using rs::test::TempDir;

namespace {

using Files = std::map<std::string, std::string>;  // name -> bytes

// One run and its outcome. The comparison covers the whole folder except in.csv, so a file too
// many fails the case just as a missing one does.
struct Case {
    const char* name;
    std::string sheet;  // UTF-8, written as windows-1252
    // An empty list keeps the defaults, which the worked example shows: columns 1 to 3 joined give
    // the file name, 12ParisCity, and column 4 gives the alias, $par.
    SettingList settings;
    Files expected;
};

TEST(Convert, Scenarios) {
    // Column settings count from 1. A row is dropped when its first cell is blank, NULL or a word
    // such as abc, or when // comes early: 12//note and 1;//x go, 123456//x;v stays. In 1;a;;c
    // under A;B;C;D the empty third cell is closed up, so C gets c and D is left empty. With
    // edIndexName 2;3 the cells Génova and $par give the file name Genova_par, while the text
    // inside the file keeps the accent and the $.
    const Case cases[] = {
        {"worked example",
         "UID;Name;Type;Alias\n12;Paris;City;par\n",
         {},
         {{"12ParisCity.ini", Crlf({"UID = 12", "Name = Paris", "Type = City", "Alias = par"})},
          {"ini_Alias.ini", Crlf({"$par = 12"})}}},
        {"key line set by edStartLine",
         "junk\nmore;junk\nA;B\n1;x\n2;y\n",
         {{"edStartLine", u"3"}, {"edIndexName", u"1"}, {"edAlias", u"2"}},
         {{"1.ini", Crlf({"A = 1", "B = x"})},
          {"2.ini", Crlf({"A = 2", "B = y"})},
          {"ini_Alias.ini", Crlf({"$x = 1", "$y = 2"})}}},
        {"skipped rows",
         "K;V\nabc;1\n ;2\n;3\nNULL;4\n;;;;\n12//note\n1;//x\n\n123456//x;v\n",
         {{"edIndexName", u"1"}, {"edAlias", u"2"}},
         {{"123456__x.ini", Crlf({"K = 123456//x", "V = v"})}, {"ini_Alias.ini", Crlf({"$v = 123456//x"})}}},
        {"empty middle cell shifts values",
         "A;B;C;D\n1;a;;c\n",
         {{"edIndexName", u"1"}},
         {{"1.ini", Crlf({"A = 1", "B = a", "C = c", "D = "})}, {"ini_Alias.ini", Crlf({"$ = 1"})}}},
        {"cells beyond the keys are ignored",
         "A;B\n1;a;b;c\n",
         {{"edIndexName", u"1"}, {"edAlias", u"4"}},
         {{"1.ini", Crlf({"A = 1", "B = a"})}, {"ini_Alias.ini", Crlf({"$c = 1"})}}},
        {"NULL in any case, ? and section keys",
         "A;B;C;D;E\xC2\xA7;F\n1;null;Null;?;e;NULL\n",
         {{"edIndexName", u"1"}, {"edAlias", u"6"}},
         {{"1.ini", Crlf({"A = 1"})}, {"ini_Alias.ini", Crlf({"$NULL = 1"})}}},
        {"later file replaces the earlier",
         "A;B\n1;x\n1;y\n",
         {{"edIndexName", u"1"}},
         {{"1.ini", Crlf({"A = 1", "B = y"})}, {"ini_Alias.ini", Crlf({"$ = 1", "$ = 1"})}}},
        {"empty index name",
         "A\n1\n2\n",
         {{"edIndexName", u""}},
         {{".ini", Crlf({"A = 2"})}, {"ini_Alias.ini", Crlf({"$ = 1", "$ = 2"})}}},
        {"accents folded and file-name characters replaced",
         "A;B;C\n1;G\xC3\xA9nova;$par\n2;\xC3\x89vian;a/b\n",
         {{"edIndexName", u"2;3"}, {"edAlias", u"3"}},
         {{"Genova_par.ini", Crlf({"A = 1", "B = G\xE9nova", "C = $par"})},
          {"viana_b.ini", Crlf({"A = 2", "B = \xC9vian", "C = a/b"})},
          {"ini_Alias.ini", Crlf({"$$par = 1", "$a/b = 2"})}}},
        {"only the alias file",
         "UID;Name;Type;Alias\n12;Paris;City;par\n",
         {{"ckOnlyAlias", u"1"}},
         {{"ini_Alias.ini", Crlf({"$par = 12"})}}},
        {"key line is the last line", "A;B\n", {}, {{"ini_Alias.ini", ""}}},
        {"own extension and separator",
         "A;B\n7;x\n",
         {{"edOutputExt", u"uni"}, {"edKeyToValueSeparator", u"="}, {"edIndexName", u"1"}, {"edAlias", u"2"}},
         {{"7.uni", Crlf({"A=7", "B=x"})}, {"uni_Alias.ini", Crlf({"$x=7"})}}},
        {"all columns skipped gives an empty file",
         "A;B\n1;NULL\n",
         {{"edIndexName", u"2"}, {"edAlias", u"1"}, {"edKeyToValueSeparator", u":"}},
         {{"NULL.ini", Crlf({"A:1"})}, {"ini_Alias.ini", Crlf({"$1:1"})}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto r = RunGenerator("convert", dir.Write("in.csv", Ansi(c.sheet)), dir.u16(), c.settings);
        EXPECT_TRUE(RanCleanly(r));
        EXPECT_EQ(dir.ReadAllBut("in.csv"), c.expected);
    }
}

TEST(Convert, KeyLineOutsideTheFile) {
    // The reported index is edStartLine less one. The sheet has two lines, indexes 0 and 1, so 3
    // asks for index 2; x and an empty setting act like 0 and ask for -1.
    for (const auto& [line, index] :
         std::vector<std::pair<std::u16string, std::string>>{{u"0", "-1"}, {u"x", "-1"}, {u"3", "2"}, {u"", "-1"}}) {
        TempDir dir;
        const auto r = RunGenerator("convert", dir.Write("in.csv", "A;B\n1;2\n"), dir.u16(), {{"edStartLine", line}});
        EXPECT_TRUE(FailedWith(r, {"List index out of bounds (" + index + ")"}));
        EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
    }
}

TEST(Convert, ShortRowShowsBothMessagesWritesTheDumpAndStops) {
    TempDir dir;
    // The key line A;B;C;;; counts as five entries, two of them blank. Row 1 has five cells and is
    // saved; row 2 has three, which ends the run before row 3.
    const auto r = RunGenerator("convert", dir.Write("in.csv", "A;B;C;;;\n1;a;b;c;d\n2;x;y\n3;z;z;z;z\n"), dir.u16(),
                                {{"edIndexName", u"1"}});
    EXPECT_EQ(r.status, RunStatus::Failed);
    ASSERT_EQ(r.report.messages.size(), 2u);
    EXPECT_EQ(r.report.messages[0],
              "The line of index2 don't have 5 entries. Found: 3, and is not a comment file. Line ignored.\n\r"
              "Possible errors: (1) Semi-colon inserted. (2) Empty cells (without NULL). (3) Erroneous CSV export from "
              "Excel (which insert ;;;;; wrongly: select and delete 50+ empty line/columns after your last data to be "
              "sure no invisible 'ghost' characters are there.)\n\nData: 2;x;y");
    const std::string prefix = "The offending line has been saved in ";
    ASSERT_EQ(r.report.messages[1].substr(0, prefix.size()), prefix);
    const std::filesystem::path dump = files::ToPath(FromUtf8(r.report.messages[1].substr(prefix.size())));
    EXPECT_EQ(FolderText(dump.parent_path()), FolderText(std::filesystem::temp_directory_path()));
    EXPECT_EQ(test::ReadBytes(dump),
              Crlf({"KEYS: A  DATA: 2", "KEYS: B  DATA: x", "KEYS: C  DATA: y", "KEYS:   DATA: ", "KEYS:   DATA: "}));
    // The dump lies in the system's temporary folder, outside dir, so it has to be removed here.
    std::filesystem::remove(dump);
    // The file written before stays; the alias file and later rows are not written.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"1.ini", "in.csv"}));
}

// A row's file, or the dump, of more than the piece that goes to disk at once, between short ones.
TEST(Convert, FilesAndDumpLongerThanAPiece) {
    // Rows 1 and 3 carry 1,200,000 characters and row 2 a single one, so a short file is saved
    // between two long ones and must not be mixed up with their pieces.
    const std::string value(1200000, 'v');
    TempDir dir;
    auto r = RunGenerator("convert", dir.Write("in.csv", "A;B\n1;" + value + "\n2;y\n3;" + value + "\n"), dir.u16(),
                          {{"edIndexName", u"1"}, {"edAlias", u"1"}});
    EXPECT_TRUE(RanCleanly(r));
    EXPECT_EQ(dir.ReadAllBut("in.csv"), (Files{{"1.ini", Crlf({"A = 1", "B = " + value})},
                                               {"2.ini", Crlf({"A = 2", "B = y"})},
                                               {"3.ini", Crlf({"A = 3", "B = " + value})},
                                               {"ini_Alias.ini", Crlf({"$1 = 1", "$2 = 2", "$3 = 3"})}}));

    // The second half makes a long dump from a short row: 100,001 keys against two cells. A gets
    // 1, Key0 gets x and the other 99,999 keys are listed with no data.
    std::string keys = "A", row = "1;x", dump;
    for (int k = 0; k < 100000; ++k) {
        keys += ";Key" + std::to_string(k);
        dump += "KEYS: Key" + std::to_string(k) + "  DATA: " + (k == 0 ? "x" : "") + "\r\n";
    }
    TempDir dumped;
    r = RunGenerator("convert", dumped.Write("in.csv", keys + "\n" + row + "\n"), dumped.u16(),
                     {{"edIndexName", u"1"}});
    ASSERT_EQ(r.report.messages.size(), 2u);
    const std::string prefix = "The offending line has been saved in ";
    ASSERT_EQ(r.report.messages[1].substr(0, prefix.size()), prefix);
    const std::filesystem::path file = files::ToPath(FromUtf8(r.report.messages[1].substr(prefix.size())));
    const std::string bytes = test::ReadBytes(file);
    std::filesystem::remove(file);
    EXPECT_EQ(bytes, "KEYS: A  DATA: 1\r\n" + dump);
}

TEST(Convert, FailedSaveShowsTheRowAndKeepsEarlierFiles) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "2.ini");  // the second row's file cannot be created
    // Row 1 is saved before row 2 meets the folder. The message quotes row 2 without its closing
    // semicolon, and row 3 gets no file.
    const auto r = RunGenerator("convert", dir.Write("in.csv", "A;B\n1;x;;\n2;y;\n3;z\n"), dir.u16(),
                                {{"edIndexName", u"1"}});
    EXPECT_TRUE(FailedWith(r, {},
                           {"Exception in line 2;y\nCannot create file \"" + ToUtf8(dir.File("2.ini")) + "\". " +
                            test::IsFolder()}));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"1.ini", "2.ini", "in.csv"}));
    EXPECT_EQ(dir.Read("1.ini"), Crlf({"A = 1", "B = x"}));
}

TEST(Convert, MissingOutputFolderFailsAtTheFirstSave) {
    TempDir dir;
    // The generator does not create the output folder. The lack of it shows up at the save of
    // 1.ini, so the message names that row and that file.
    const auto r = RunGenerator("convert", dir.Write("in.csv", "A;B\n1;x\n"), dir.File("none"),
                                {{"edIndexName", u"1"}});
    EXPECT_TRUE(FailedWith(r, {},
                           {"Exception in line 1;x\nCannot create file \"" + ToUtf8(dir.File("none")) + test::kSep +
                            "1.ini\". " + test::NoSuchFolder()}));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
}

TEST(Convert, AliasSaveFailureNamesTheLastRow) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "ini_Alias.ini");
    // The last row, note, does not begin with a number and adds no alias, yet it is the one named:
    // the alias file is saved after the whole sheet has been read.
    const auto r = RunGenerator("convert", dir.Write("in.csv", "A;B\n1;x\n2;y;;\nnote\n"), dir.u16(),
                                {{"ckOnlyAlias", u"1"}});
    EXPECT_EQ(r.report.messages,
              std::vector<std::string>{"Exception in line note\nCannot create file \"" +
                                       ToUtf8(dir.File("ini_Alias.ini")) + "\". " + test::IsFolder()});
}

// The alias file is written as the rows are read; a failure of it still comes at its save, after the
// rows' own files, and names the last row.
TEST(Convert, AliasSaveFailureAfterTheRowsFiles) {
    std::string many = "A;B\n";
    // The rows have no fourth cell, so each alias is empty and its line looks like $ = 150000,
    // about 1.7 million bytes together.
    for (int i = 1; i <= 150000; ++i) many += std::to_string(i) + ";x\n";  // an alias file of more than a piece
    struct AliasCase {
        const char* what;
        std::string sheet;
        test::SettingList settings;
        std::string lastRow;
        // The folder's names after the run. ini_Alias.ini is among them as the folder that blocks
        // the save; with ckOnlyAlias the rows leave no files of their own.
        std::vector<std::string> files;
    };
    const AliasCase cases[] = {
        {"the rows' files stay",
         "A;B\n1;x\n2;y\n",
         {{"edIndexName", u"1"}},
         "2;y",
         {"1.ini", "2.ini", "in.csv", "ini_Alias.ini"}},
        {"a long alias file", many, {{"ckOnlyAlias", u"1"}}, "150000;x", {"in.csv", "ini_Alias.ini"}},
    };
    for (const AliasCase& c : cases) {
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "ini_Alias.ini");
        const auto r = RunGenerator("convert", dir.Write("in.csv", c.sheet), dir.u16(), c.settings);
        EXPECT_TRUE(FailedWith(r, {},
                               {"Exception in line " + c.lastRow + "\nCannot create file \"" +
                                ToUtf8(dir.File("ini_Alias.ini")) + "\". " + test::IsFolder()}))
            << c.what;
        EXPECT_EQ(dir.List(), c.files) << c.what;
    }
}

TEST(Convert, RunningTwiceGivesIdenticalFiles) {
    TempDir dir;
    const auto in = dir.Write("in.csv", "UID;Name;Type;Alias\n12;Paris;City;par\n");
    RunGenerator("convert", in, dir.u16());
    // The first run's files are the reference for the second. An alias file that was appended to
    // instead of replaced would hold $par = 12 twice and differ.
    const auto first = dir.ReadAllBut("in.csv");
    RunGenerator("convert", in, dir.u16());
    EXPECT_EQ(dir.ReadAllBut("in.csv"), first);
}

}  // namespace
