// rowsmith-cli as a process: exit codes, messages on standard error, files.
#include "support/Reasons.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace rs;
using rs::test::Crlf;
using rs::test::TempDir;

namespace {

using Result = rs::test::CliResult;

Result Cli(const std::vector<std::string>& args, const std::string& env = "") { return rs::test::RunCli(args, env); }

// With the default settings columns 1, 2 and 3 make the file name 12ParisCity.ini, and column 4
// gives the alias par.
const std::string kSheet = "UID;Name;Type;Alias\r\n12;Paris;City;par\r\n";

#ifdef _WIN32
// Joins folder and file name in the expected messages. A slash inside the folder as typed stays,
// so a Windows message can hold both kinds.
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

#ifdef _WIN32
// Sets an environment variable of this process, which the programs it starts inherit,
// and puts back the earlier value when it goes.
class ScopedEnv {
public:
    // The name is kept as a pointer, not copied, so it must outlive the object; the string
    // literals used here do.
    ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
        // The old value has to be copied before the variable is set, because the pointer from
        // _wgetenv may not survive the change.
        if (const wchar_t* old = _wgetenv(name)) old_ = old;
        _wputenv_s(name, value.c_str());
    }
    // If the variable was not set before, old_ is empty, and _wputenv_s with an empty value
    // removes the variable again.
    ~ScopedEnv() { _wputenv_s(name_, old_.c_str()); }
    // A copy would put the earlier value back a second time, possibly too early, while the first
    // object is still in use.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const wchar_t* name_;
    std::wstring old_;
};
#endif

// Each case breaks one rule of the command line: a missing or unknown generator, a missing option,
// a bad setting name or value, a bad code page, or an argument that doesn't belong.
TEST(Cli, UsageErrorsExitTwo) {
    TempDir dir;
    const std::string in = ToUtf8(dir.Write("in.csv", kSheet)), out = dir.path().string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"nosuch", "--input", in, "--output", out},
        {"convert", "--output", out},
        {"convert", "--input", in},
        {"convert", "--input", in, "--output", out, "--set", "edNope=1"},
        {"convert", "--input", in, "--output", out, "--set", "edoutputext=uni"},  // names are exact-case
        {"convert", "--input", in, "--output", out, "--set", "ckOnlyAlias=yes"},
        {"convert", "--input", in, "--output", out, "--set", "noequals"},
        {"convert", "--input", in, "--output", out, "--codepage", "latin1"},
        {"convert", "--input", in, "--output", out, "--bogus"},
        {"convert", "/input", in, "--output", out},
        {"--list", "convert"},
    };
    for (const auto& args : cases) {
        const Result r = Cli(args);
        EXPECT_EQ(r.code, 2) << testing::PrintToString(args);
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.out, "");
    }
    // Input and output share one folder, so finding the sheet alone shows that none of the refused
    // commands wrote a file.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
}

TEST(Cli, SuccessIsSilent) {
    TempDir dir;
    const Result r = Cli({"convert", "--input", ToUtf8(dir.Write("in.csv", kSheet)), "--output", dir.path().string()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.Read("12ParisCity.ini"), Crlf({"UID = 12", "Name = Paris", "Type = City", "Alias = par"}));
    // The alias line is "$", the alias cell, the separator and the UID, here par and 12.
    EXPECT_EQ(dir.Read("ini_Alias.ini"), Crlf({"$par = 12"}));
}

TEST(Cli, VerboseListsSavedFilesInOrder) {
    TempDir dir;
    const std::string out = dir.path().string();
    const Result r = Cli({"convert", "--verbose", "--input", ToUtf8(dir.Write("in.csv", kSheet)), "--output", out});
    EXPECT_EQ(r.code, 0);
    // The row's own file comes first and the alias file last, each with the output folder as it
    // was given.
    EXPECT_EQ(r.out, out + kSep + "12ParisCity.ini\n" + out + kSep + "ini_Alias.ini\n");
}

TEST(Cli, FailuresExitOneWithTheWindowsMessages) {
    TempDir dir;
    const std::string in = ToUtf8(dir.Write("in.csv", kSheet)), out = dir.path().string();
    const std::string missing = (dir.path() / "none.csv").string();
    // The start line counts from 1 but the message shows an index from 0, so edStartLine=9 on this
    // two-line sheet reports 8. With a missing output folder the first file to be saved fails, and
    // the message starts with the text of the row being handled.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"convert", "--input", missing, "--output", out}, "The file " + missing + " was not found\n"},
        {{"convert", "--input", in, "--output", ""}, "No output folder is set\n"},
        {{"convert", "--input", in, "--output", out, "--set", "edStartLine=9"}, "List index out of bounds (8)\n"},
        {{"convert", "--input", in, "--output", out + "/none"},
         "Exception in line 12;Paris;City;par\nCannot create file \"" + out + "/none" + kSep + "12ParisCity.ini\". " +
             test::NoSuchFolder() + "\n"},
    };
    for (const auto& [args, err] : cases) {
        const Result r = Cli(args);
        EXPECT_EQ(r.code, 1) << err;
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.out, "");
    }
}

// The header has three columns and the row two cells, which ends the run with exit code 1 and
// leaves a dump in the temporary folder.
TEST(Cli, ShortRowEndsWithBothMessages) {
    TempDir dir;
    // The dump's name isn't known beforehand, so it gets an empty folder of its own where it must
    // be the single file.
    TempDir tmp;
    const std::string in = ToUtf8(dir.Write("in.csv", "A;B;C\r\n1;x\r\n"));
#ifdef _WIN32
    // GetTempPath reads TMP, then TEMP.
    const ScopedEnv tmpVar(L"TMP", tmp.path().wstring()), tempVar(L"TEMP", tmp.path().wstring());
    // The ScopedEnv objects must still be alive here, since the program inherits the variables
    // when it starts.
    const Result r = Cli({"convert", "--verbose", "--input", in, "--output", dir.path().string()});
#else
    const Result r = Cli({"convert", "--verbose", "--input", in, "--output", dir.path().string()},
                         "TMPDIR='" + tmp.path().string() + "'");
#endif
    EXPECT_EQ(r.code, 1);
    const auto dumps = tmp.List();
    // An assertion that ends the test, because dumps[0] is used below.
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(r.err,
              "The line of index1 don't have 3 entries. Found: 2, and is not a comment file. Line ignored.\n\r"
              "Possible errors: (1) Semi-colon inserted. (2) Empty cells (without NULL). (3) Erroneous CSV export "
              "from Excel (which insert ;;;;; wrongly: select and delete 50+ empty line/columns after your last "
              "data to be sure no invisible 'ghost' characters are there.)\n\nData: 1;x\n"
              "The offending line has been saved in " +
                  (tmp.path() / dumps[0]).string() + "\n");
    EXPECT_EQ(r.out, "");  // the dump is never listed
    // Header and cells are paired by position; the missing third cell is dumped as key C with
    // empty data.
    EXPECT_EQ(tmp.Read(dumps[0]), Crlf({"KEYS: A  DATA: 1", "KEYS: B  DATA: x", "KEYS: C  DATA: "}));
}

TEST(Cli, SetValues) {
    TempDir dir;
    const std::string in = ToUtf8(dir.Write("in.csv", kSheet)), out = dir.path().string();
    // A setting is split at its first equals sign, so "edKeyToValueSeparator==>" gives the
    // separator "=>". When a name is set twice the last value wins: uni replaces str and the alias
    // file becomes uni_Alias.ini.
    const Result r = Cli({"convert", "--input", in, "--output", out, "--set", "ckOnlyAlias=TRUE", "--set",
                          "edKeyToValueSeparator==>", "--set", "edOutputExt=str", "--set", "edOutputExt=uni"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.csv", "uni_Alias.ini"}));
    EXPECT_EQ(dir.Read("uni_Alias.ini"), Crlf({"$par=>12"}));
    // Settings don't carry over between runs. This one has the default extension again, and the
    // row file, absent from the listing above, must now appear.
    const Result off = Cli({"convert", "--input", in, "--output", out, "--set", "ckOnlyAlias=false"});
    EXPECT_EQ(off.code, 0);
    EXPECT_TRUE(dir.Exists("12ParisCity.ini"));
}

TEST(Cli, CodePages) {
    TempDir dir;
    const std::string out = dir.path().string();
    // "Кошка" in windows-1251 and in UTF-8.
    const std::string cp1251 = "A;B\r\n1;\xCA\xEE\xF8\xEA\xE0\r\n";
    const std::string utf8 = "A;B\r\n1;\xD0\x9A\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB0\r\n";
    // Naming files by column 1 keeps the names plain ASCII, so the code page affects only the
    // contents.
    const std::vector<std::string> common = {"--output", out, "--set", "edIndexName=1", "--set", "edAlias=2"};
    // Each call overwrites in.csv and the output files in the same folder, so the alias file has
    // to be read before the next run.
    auto run = [&](const std::string& bytes, const std::string& page, const std::string& env) {
        std::vector<std::string> args = {"convert", "--input", ToUtf8(dir.Write("in.csv", bytes))};
        args.insert(args.end(), common.begin(), common.end());
        if (!page.empty()) args.insert(args.end(), {"--codepage", page});
        return Cli(args, env);
    };
    EXPECT_EQ(run(cp1251, "windows-1251", "").code, 0);
    // Output is written in the same code page as the input was read, so the five bytes come back
    // unchanged.
    EXPECT_EQ(dir.Read("ini_Alias.ini"), "$\xCA\xEE\xF8\xEA\xE0 = 1\r\n");
    EXPECT_EQ(run(utf8, "utf-8", "").code, 0);
    EXPECT_EQ(dir.Read("ini_Alias.ini"), "$\xD0\x9A\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB0 = 1\r\n");
    // Without a mark windows-1252 carries the UTF-8 bytes through as they are...
    EXPECT_EQ(run(utf8, "1252", "").code, 0);
    EXPECT_EQ(dir.Read("ini_Alias.ini"), "$\xD0\x9A\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB0 = 1\r\n");
    // ...with one, Cyrillic is decoded and has no place in windows-1252.
    EXPECT_EQ(run("\xEF\xBB\xBF" + utf8, "1252", "").code, 0);
    // One question mark stands for each of the five letters, not for each of their ten UTF-8
    // bytes.
    EXPECT_EQ(dir.Read("ini_Alias.ini"), "$????? = 1\r\n");
}

TEST(Cli, DefaultCodePageFollowsTheLocale) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes GetACP(), which no variable changes (SameOnWindows runs wine under locales)";
#else
    TempDir dir;
    // Read as windows-1251 the name is Cyrillic, which the file name drops ("Eiea" in windows-1252).
    const Result r = Cli({"convert", "--input", ToUtf8(dir.Write("in.csv", "A;B\r\n1;\xCA\xEE\xF8\xEA\xE0\r\n")),
                          "--output", dir.path().string(), "--set", "edIndexName=2", "--set", "edAlias=2"},
                         "LC_ALL=ru_RU.UTF-8");
    EXPECT_EQ(r.code, 0) << r.err;
    // The file name is what tells the code pages apart: under windows-1251 all five letters are
    // dropped and ".ini" is left, where windows-1252 would give "Eiea.ini".
    EXPECT_EQ(dir.List(), (std::vector<std::string>{".ini", "in.csv", "ini_Alias.ini"}));
    // These bytes would also pass through windows-1252 unchanged, so this line alone doesn't prove
    // which page was chosen.
    EXPECT_EQ(dir.Read(".ini"), "A = 1\r\nB = \xCA\xEE\xF8\xEA\xE0\r\n");
#endif
}

TEST(Cli, ListAndHelp) {
    const Result list = Cli({"--list"});
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.err, "");
    const std::string convert =
        "convert  button \"Convert\" of page \"Convert Data\"\n"
        "  edOutputExt  text  \"ini\"  Output ext.\n"
        "  edIndexName  text  \"1;2;3\"  Column(s) used for file name\n"
        "  edStartLine  number  \"1\"  Start reading at line\n"
        "  edAlias  column  \"4\"  Column used for alias\n"
        "  ckOnlyAlias  check  \"0\"  Make only the alias file\n"
        "  edKeyToValueSeparator  text  \" = \"  Key to val separator\n";
    // Only the start of the list is compared, which requires convert to come first and leaves room
    // for other generators after it.
    EXPECT_EQ(list.out.substr(0, convert.size()), convert);
    const Result help = Cli({"convert", "--help"});
    EXPECT_EQ(help.code, 0);
    // Help for one generator must equal its entry in the list exactly, with nothing before or
    // after it, and needs neither input nor output.
    EXPECT_EQ(help.out, convert);
}

}  // namespace
