// What only Windows has: drive letters and "\" in paths, names that Windows refuses,
// files through the wide-character API with FormatMessage's reasons, the ANSI code page
// of GetACP(), and rowsmith-cli.exe with wide arguments and binary output streams.
#include "support/TestSupport.h"
#include "text/CodePage.h"
#include "text/Failure.h"
#include "text/Files.h"
#include "text/OutputWriter.h"
#include "text/QMProcUtils.h"
#include "text/Sheet.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace rs;
using rs::test::FailureOf;
using rs::test::TempDir;

namespace {

std::u16string FromWide(const std::wstring& w) { return std::u16string(w.begin(), w.end()); }
std::wstring ToWide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

// The system's text for an error (English where it has one), as the failures quote it.
std::string SystemText(DWORD err) { return ToUtf8(rs::files::Reason(static_cast<int>(err))); }

TEST(WindowsPaths, FolderOfKeepsTheDriveRoot) {
    // The separator goes, except where it is the root: "C:\" and "\" keep it, since "C:" alone
    // means the current folder of that drive. That is also why "C:sheet.csv" gives "C:" without
    // one.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\data\\sheet.csv", u"C:\\data"},
        {u"C:\\sheet.csv", u"C:\\"},
        {u"C:sheet.csv", u"C:"},
        {u"C:/data/sheet.csv", u"C:/data"},
        {u"\\\\server\\share\\sheet.csv", u"\\\\server\\share"},
        {u"\\sheet.csv", u"\\"},
        {u"sheet.csv", u""},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(FolderOf(path), folder) << ToUtf8(path);
}

TEST(WindowsPaths, JoinUsesTheBackslash) {
    EXPECT_EQ(files::Join(u"C:\\out", u"Levies.inc"), u"C:\\out\\Levies.inc");
    EXPECT_EQ(files::Join(u"C:\\out\\", u"Levies.inc"), u"C:\\out\\\\Levies.inc");
}

TEST(WindowsNames, SheetGivenNamesThatWindowsRefuses) {
    // Windows drops a dot or space at the end of a name, and takes the device names in either case
    // and with an extension as well, so con.inc is CON.
    for (const char16_t* bad : {u"a:b.inc",  u"C:x.ter", u"a<b",      u"a>b",     u"a\"b", u"a|b",     u"a?b", u"a*b",
                                u"name.",    u"name ",   u"CON",      u"con.inc", u"PRN",  u"Aux.txt", u"NUL", u"COM1",
                                u"com9.ini", u"LPT1",    u"LPT9.inc", u"a\\b",    u"a/b",  u"..",      u"."}) {
        EXPECT_FALSE(IsPlainFileName(bad)) << ToUtf8(bad);
        EXPECT_EQ(FailureOf([&] { RequirePlainFileName(bad); }), "Invalid output file name: " + ToUtf8(bad));
    }
    for (const char16_t* good : {u"Levies.inc", u"R\u00E9gions.inc", u"CONSOLE.inc", u"COM0", u"COM10", u"LPT.inc",
                                 u".hidden", u"a b.ini", u"NULL"})
        EXPECT_TRUE(IsPlainFileName(good)) << ToUtf8(good);
}

TEST(WindowsFiles, NamesGoThroughTheWideApi) {
    TempDir dir;
    const std::u16string path = files::Join(dir.u16(), u"R\u00E9gions \u65E5\u672C.inc");
    OutputWriter lines(path);
    lines.Add(u"SelectRegion = $R\u00E9gion");
    lines.TakeFile()->Commit();
    std::vector<std::wstring> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().wstring());
    EXPECT_EQ(names, std::vector<std::wstring>{L"R\u00E9gions \u65E5\u672C.inc"});
    // The name is UTF-16 but the text goes through the code page, where é is the one byte E9; the
    // CR LF comes from the writer, as Add() got none.
    EXPECT_EQ(files::ReadAll(path), "SelectRegion = $R\xE9gion\r\n");
    EXPECT_TRUE(files::FileExists(path));
    EXPECT_FALSE(files::FileExists(dir.u16()));
}

TEST(WindowsFiles, FailuresNameThePathAndTheSystemsReason) {
    TempDir dir;
    const std::u16string missing = files::Join(dir.u16(), u"none.csv");
    EXPECT_EQ(FailureOf([&] { files::ReadAll(missing); }),
              "Cannot open file \"" + ToUtf8(missing) + "\". " + SystemText(ERROR_FILE_NOT_FOUND));
    // Here the folder is missing, not just the file, and Windows has another error for that: path
    // not found instead of file not found.
    const std::u16string nowhere = files::Join(files::Join(dir.u16(), u"none"), u"Levies.inc");
    EXPECT_EQ(FailureOf([&] { files::WriteAtomic(nowhere, "x"); }),
              "Cannot create file \"" + ToUtf8(nowhere) + "\". " + SystemText(ERROR_PATH_NOT_FOUND));
    for (DWORD err : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED}) {
        const std::string text = SystemText(err);
        EXPECT_FALSE(text.empty());
        // FormatMessage ends its texts with CR LF, which would break the message in two if
        // Reason() kept it.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    }
}

TEST(WindowsFiles, SaveReplacesAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::u16string path = dir.Write("Levies.inc", "old\r\n");
    files::WriteAtomic(path, "new\r\n");
    EXPECT_EQ(dir.Read("Levies.inc"), "new\r\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"Levies.inc"});
}

TEST(WindowsFiles, ReadOnlyTargetIsKept) {
    TempDir dir;
    const std::u16string path = dir.Write("Levies.inc", "old\r\n");
    ASSERT_TRUE(SetFileAttributesW(ToWide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(FailureOf([&] { files::WriteAtomic(path, "new\r\n"); }),
              "Cannot create file \"" + ToUtf8(path) + "\". " + SystemText(ERROR_ACCESS_DENIED));
    SetFileAttributesW(ToWide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(dir.Read("Levies.inc"), "old\r\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"Levies.inc"});
}

// A handle that another program holds on a file, until it lets go.
class HeldFile {
public:
    HeldFile(const std::wstring& path, DWORD access, DWORD share)
        : h_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() {
        // The join comes first: the waiting thread uses this object, and a std::thread destroyed
        // while joinable ends the program. So destroying the object waits out what is left of the
        // delay.
        if (later_.joinable()) later_.join();
        Release();
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Open() const { return h_ != INVALID_HANDLE_VALUE; }
    // For one call per object: assigning to later_ while it still holds a joinable thread would
    // end the program. The thread keeps this, so the object must stay where it is, which the
    // deleted copies ensure.
    void ReleaseAfter(std::chrono::milliseconds wait) {
        later_ = std::thread([this, wait] {
            std::this_thread::sleep_for(wait);
            Release();
        });
    }
    void Release() {
        // The exchange gives the handle to one caller only, so a Release() by the test and one by
        // the waiting thread cannot both close it; a later call finds INVALID_HANDLE_VALUE and
        // does nothing.
        const HANDLE h = h_.exchange(INVALID_HANDLE_VALUE);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }

private:
    std::atomic<HANDLE> h_;
    std::thread later_;
};

TEST(WindowsFiles, SheetsHeldOpenByTheirSpreadsheetAreRead) {
    TempDir dir;
    const std::u16string path = dir.Write("Levies.csv", "Faction;Unit\r\nFRA;Inf\r\n");
    {
        // As a spreadsheet holds the sheet it saved: open for writing, others may only read.
        HeldFile spreadsheet(ToWide(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
        ASSERT_TRUE(spreadsheet.Open());
        Sheet sheet;
        // Windows checks sharing both ways: the reader's own share mode has to allow the writing
        // that the spreadsheet's handle already has, or its open fails although the spreadsheet
        // shares reading.
        sheet.LoadFromFile(path);
        ASSERT_EQ(sheet.Count(), 2);
        EXPECT_EQ(sheet[1], u"FRA;Inf");
    }
    // A program that shares nothing still keeps it.
    HeldFile locked(ToWide(path), GENERIC_READ, 0);
    // This works only after the block above has closed its handle, since an open that shares
    // nothing fails while another one is there.
    ASSERT_TRUE(locked.Open());
    EXPECT_EQ(FailureOf([&] { files::ReadAll(path); }),
              "Cannot open file \"" + ToUtf8(path) + "\". " + SystemText(ERROR_SHARING_VIOLATION));
}

// At the rename, a scanner opens the new file, sharing only reading, and closes it a moment later.
std::filesystem::path gScannedFolder;
// Stays set once a scan was made, even after its handle is closed. The observer is a plain
// function, so its state lives here; the test resets it after each round.
std::unique_ptr<HeldFile> gScan;
void ScanNewFile(files::SaveStep step, std::u16string_view) {
    // A rename that is tried and reported again must not be scanned again, or each new try would
    // meet a fresh handle.
    if (step != files::SaveStep::Rename || gScan) return;
    for (const auto& e : std::filesystem::directory_iterator(gScannedFolder))
        if (e.path().extension() == L".tmp") {
            // Without FILE_SHARE_DELETE the file cannot be renamed while this handle is open; the
            // save goes on in its own thread and has to try again until the 150 ms are over.
            gScan = std::make_unique<HeldFile>(e.path().wstring(), GENERIC_READ, FILE_SHARE_READ);
            gScan->ReleaseAfter(std::chrono::milliseconds(150));
        }
}

TEST(WindowsFiles, SavesWaitForAProgramThatHoldsTheirFilesForAMoment) {
    for (const bool newFile : {true, false}) {
        SCOPED_TRACE(newFile ? "the new file held" : "the target held");
        TempDir dir;
        const std::u16string path = dir.Write("Levies.inc", "old\r\n");
        std::unique_ptr<HeldFile> target;
        gScannedFolder = dir.path();
        files::SetSaveObserver(newFile ? ScanNewFile : nullptr);
        if (!newFile) {
            target = std::make_unique<HeldFile>(ToWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
            ASSERT_TRUE(target->Open());
            target->ReleaseAfter(std::chrono::milliseconds(150));
        }
        const std::string failure = FailureOf([&] { files::WriteAtomic(path, "new\r\n"); });
        files::SetSaveObserver(nullptr);
        EXPECT_EQ(failure, "no failure");
        // Shows that the first round really met a held file; without a scan the save would succeed
        // at once and prove nothing.
        EXPECT_EQ(newFile, gScan != nullptr);
        gScan.reset();
        target.reset();
        EXPECT_EQ(dir.Read("Levies.inc"), "new\r\n");
        EXPECT_EQ(dir.List(), std::vector<std::string>{"Levies.inc"});
    }
}

TEST(WindowsFiles, ATargetHeldForGoodFailsItsSaveAndIsKept) {
    TempDir dir;
    const std::u16string path = dir.Write("Levies.inc", "old\r\n");
    // As a running game holds its data file.
    HeldFile game(ToWide(path), GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(game.Open());
    // The handle is not released during the save, so the waiting has to end with an error. For a
    // target held this way it is access denied, not the sharing violation that ReadAll() reports
    // above.
    EXPECT_EQ(FailureOf([&] { files::WriteAtomic(path, "new\r\n"); }),
              "Cannot create file \"" + ToUtf8(path) + "\". " + SystemText(ERROR_ACCESS_DENIED));
    game.Release();
    EXPECT_EQ(dir.Read("Levies.inc"), "old\r\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"Levies.inc"});
}

TEST(WindowsFiles, DumpGoesToTheTemporaryFolder) {
    const std::u16string made = files::WriteNewTempFile(u"rowsmith-dump-", u".txt", "KEYS: A\r\n");
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(n, 0u);
    // GetTempPathW returns the length without the NUL, and its path ends with a backslash, which
    // FolderOf() leaves off.
    std::wstring folder(temp, n);
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    EXPECT_EQ(ToWide(FolderOf(made)), folder);
    EXPECT_EQ(files::ReadAll(made), "KEYS: A\r\n");
    DeleteFileW(ToWide(made).c_str());
}

TEST(WindowsCodePage, SystemDefaultIsTheActiveCodePage) {
    const UINT acp = GetACP();
    const std::string expected = acp == CP_UTF8 ? "utf-8" : "windows-" + std::to_string(acp);
    // Every page that Windows gives a user's locale is one that Rowsmith converts.
    EXPECT_EQ(codepage::SystemDefault(), expected);
}

// rowsmith-cli.exe started with wide arguments; its output streams go to files.
struct CliResult {
    DWORD exit = 0;
    std::string out, err;
};

std::wstring QuoteArg(const std::wstring& a) {
    std::wstring q = L"\"";
    size_t slashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes count as such unless a quote follows, so they wait until the next character
        // is known. Before a quote, n of them become 2n + 1: \" turns into \\\". Before anything
        // else they stay as they are.
        q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        q.push_back(c);
    }
    q.append(2 * slashes, L'\\');
    return q + L"\"";
}

CliResult RunCli(const std::vector<std::wstring>& args) {
    TempDir io;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    const std::wstring outPath = io.path().wstring() + L"\\out", errPath = io.path().wstring() + L"\\err";
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    std::wstring cmd = QuoteArg(std::filesystem::path(ROWSMITH_CLI).wstring());
    for (const auto& a : args) cmd += L" " + QuoteArg(a);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    CliResult r;
    // The program is taken from the start of the command line, hence the quotes around its path.
    // CreateProcessW may write into that buffer, so it cannot be a constant string.
    if (CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &r.exit);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    } else {
        r.exit = 9999;
    }
    // Closed before the reading: these handles have write access, and a reader that does not share
    // writing would be refused.
    CloseHandle(out);
    CloseHandle(err);
    r.out = io.Read("out");
    r.err = io.Read("err");
    return r;
}

TEST(WindowsCli, WideArgumentsAndBackslashPaths) {
    TempDir dir;
    const std::wstring folder = dir.path().wstring() + L"\\Donn\u00E9es \u65E5\u672C";
    std::filesystem::create_directory(folder);
    rs::test::WriteBytes(folder + L"\\Unit\u00E9s.csv", "1;L\xE9gion;a;b\r\n2;Garde;c;d\r\n");
    const CliResult r = RunCli({L"convert", L"--input", folder + L"\\Unit\u00E9s.csv", L"--output", folder, L"--set",
                                L"edIndexName=2", L"--codepage", L"windows-1252", L"--verbose"});
    EXPECT_EQ(r.exit, 0u);
    const std::string f = ToUtf8(FromWide(folder));
    EXPECT_EQ(r.out, f + "\\Garde.ini\n" + f + "\\ini_Alias.ini\n");
    EXPECT_EQ(r.err, "");
    // The first row has the keys and the second the values; column 2 of the second row, Garde,
    // names the file.
    EXPECT_EQ(rs::test::ReadBytes(folder + L"\\Garde.ini"), "1 = 2\r\nL\xE9gion = Garde\r\na = c\r\nb = d\r\n");
}

TEST(WindowsCli, MessagesAreBinaryUtf8) {
    TempDir dir;
    const std::u16string in = dir.Write("in.csv", "A;B;C;;;\r\n1;a;b;c;d\r\n2;x;y\r\n");
    const CliResult r = RunCli(
        {L"convert", L"--input", ToWide(in), L"--output", dir.path().wstring(), L"--set", L"edIndexName=1"});
    EXPECT_EQ(r.exit, 1u);
    // The LF CR in the middle is expected as it stands: in text mode each LF would get a CR before
    // it.
    const std::string first =
        "The line of index2 don't have 5 entries. Found: 3, and is not a comment file. Line ignored.\n\r"
        "Possible errors: (1) Semi-colon inserted. (2) Empty cells (without NULL). (3) Erroneous CSV export from "
        "Excel (which insert ;;;;; wrongly: select and delete 50+ empty line/columns after your last data to be "
        "sure no invisible 'ghost' characters are there.)\n\nData: 2;x;y\n";
    // ASSERT, as the substr() calls below throw when err is shorter than these offsets.
    ASSERT_EQ(r.err.substr(0, first.size()), first);
    const std::string second = "The offending line has been saved in ";
    ASSERT_EQ(r.err.substr(first.size(), second.size()), second);
    const std::string dump = r.err.substr(first.size() + second.size());
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump.back(), '\n');
    // What is left is the path of the saved line with its LF, which has to go before the file can
    // be deleted.
    DeleteFileW(ToWide(FromUtf8(dump.substr(0, dump.size() - 1))).c_str());

    const CliResult missing = RunCli(
        {L"convert", L"--input", dir.path().wstring() + L"\\n\u00E9ant.csv", L"--output", dir.path().wstring()});
    EXPECT_EQ(missing.exit, 1u);
    // The literal is split since a hex escape takes every hex digit that follows, and the a of
    // "ant" is one.
    EXPECT_EQ(missing.err, "The file " + ToUtf8(FromWide(dir.path().wstring())) +
                               "\\n\xC3\xA9"
                               "ant.csv was not found\n");
}

TEST(WindowsCli, ColonInASheetGivenNameIsRefused) {
    TempDir dir;
    const std::u16string in = dir.Write("w.csv", "Weather patterns;KTR\r\nFileName;C:Europe\r\n");
    const CliResult r = RunCli(
        {L"weather2", L"--input", ToWide(in), L"--output", dir.path().wstring(), L"--set", L"edTerrainsCat2=0"});
    EXPECT_EQ(r.exit, 1u);
    // The sheet's "C:Europe" becomes part of the name, where the colon would open a stream of the
    // file WeatherPatterns_C on NTFS.
    EXPECT_EQ(r.err, "Invalid output file name: WeatherPatterns_C:Europe.ini\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"w.csv"});
}

TEST(WindowsCli, WindowsStyleOptionsAreNotOptions) {
    const CliResult r = RunCli({L"/list"});
    EXPECT_EQ(r.exit, 2u);
    EXPECT_EQ(r.out, "");
}

}  // namespace
