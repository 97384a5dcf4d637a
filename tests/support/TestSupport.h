#pragma once
// Helpers for the tests: temporary folders, files as bytes, a reporter that records.
#include "AllLines.h"
#include "generators/Generator.h"
#include "text/Utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rs::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::u16string u16() const;
    // Path of a file in the folder, as text.
    std::u16string File(const std::string& name) const;
    // Writes bytes to a file in the folder; returns its path as text.
    std::u16string Write(const std::string& name, std::string_view bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Names of the files in the folder, sorted.
    std::vector<std::string> List() const;
    // Every file and folder under it ("sub/", "sub/name"), sorted.
    std::vector<std::string> Tree() const;
    // Every file of the folder but one (the input sheet), name -> bytes.
    std::map<std::string, std::string> ReadAllBut(const std::string& input) const;

private:
    std::filesystem::path path_;
};

// A folder's path as text, without "." parts or a separator at the end.
std::filesystem::path::string_type FolderText(const std::filesystem::path& p);

std::string ReadBytes(const std::filesystem::path& p);
void WriteBytes(const std::filesystem::path& p, std::string_view bytes);

// While it lives, the target of every step of every save, as the file layer names it.
class SaveTargets {
public:
    SaveTargets();
    ~SaveTargets();
    SaveTargets(const SaveTargets&) = delete;
    SaveTargets& operator=(const SaveTargets&) = delete;
    std::vector<std::u16string> Seen() const;
};

// Lines joined with CR LF after each, as the saved files hold them.
std::string Crlf(const std::vector<std::string>& lines);

struct Recorder : Reporter {
    std::vector<std::string> messages;  // UTF-8
    std::vector<std::string> errors;
    std::vector<std::string> saved;
    void Message(const std::u16string& text) override { messages.push_back(ToUtf8(text)); }
    void Error(const std::u16string& text) override { errors.push_back(ToUtf8(text)); }
    void Saved(const std::u16string& path) override { saved.push_back(ToUtf8(path)); }
    std::vector<std::pair<long long, long long>> progress;  // rows walked, of rows
    long long stopAt = -1;                                  // a report at or past it stops the run
    void Progress(long long walked, long long rows) override {
        progress.emplace_back(walked, rows);
        if (stopAt >= 0 && walked >= stopAt) throw RunAborted{};
    }
};

// Settings by control name, as --set gives them.
using SettingList = std::vector<std::pair<std::string, std::u16string>>;

struct RunResult {
    RunStatus status;
    Recorder report;
};
// Runs a registered generator through the frame with its defaults and the given settings
// (a name it does not have throws); slCSVFile: the window's shared list, else a fresh one.
RunResult RunGenerator(const std::string& generator, const std::u16string& input, const std::u16string& output,
                       const SettingList& settings = {}, Sheet* slCSVFile = nullptr);
// The same with a whole settings record.
RunResult RunSpec(const GeneratorSpec& g, const RunRequest& request, Sheet* slCSVFile = nullptr);
// The same, reporting to a reporter of the test's own.
RunStatus RunGenerator(const std::string& generator, const std::u16string& input, const std::u16string& output,
                       const SettingList& settings, Reporter& reporter, Sheet* slCSVFile = nullptr);

// A sheet through a generator, each in a fresh folder of its own: the run, and every file it wrote.
struct SheetRun : RunResult {
    std::map<std::string, std::string> files;  // name -> bytes
    std::vector<std::string> Names() const;
};
// sheet: the input file's bytes (Ansi(Crlf(lines)) for lines written in a test).
SheetRun RunOnSheet(const std::string& generator, std::string_view sheet, const SettingList& settings = {},
                    Sheet* slCSVFile = nullptr);
// The bytes of `name` after a run that succeeded cleanly and wrote that file alone.
std::string OnlyFile(const SheetRun& r, const std::string& name);

// EXPECT_TRUE(RanCleanly(r)): the run succeeded without a message box or an error report.
::testing::AssertionResult RanCleanly(const RunResult& r);
::testing::AssertionResult RanCleanly(RunStatus status, const Recorder& report);
// EXPECT_TRUE(FailedWith(r, {"List index out of bounds (5)"})): the run failed with exactly
// these error reports, and these message boxes.
::testing::AssertionResult FailedWith(const RunResult& r, const std::vector<std::string>& errors,
                                      const std::vector<std::string>& messages = {});
::testing::AssertionResult FailedWith(RunStatus status, const Recorder& report, const std::vector<std::string>& errors,
                                      const std::vector<std::string>& messages = {});

// rowsmith-cli (ROWSMITH_CLI of the test binary) as a process.
struct CliResult {
    int code;
    std::string out, err;  // standard output and standard error
};
// env: variable assignments for the process ("TMPDIR=/x LC_ALL=C"), POSIX only.
CliResult RunCli(const std::vector<std::string>& args, const std::string& env = "");

// While it lives, the ANSI page is `page`; then the tests' windows-1252 again.
struct PageGuard {
    explicit PageGuard(const std::string& page);
    PageGuard(const PageGuard&) = delete;
    PageGuard& operator=(const PageGuard&) = delete;
    ~PageGuard();
};

// A run whose output name from the sheet is not plain, after more than a piece of its lines went
// to disk (output folder TempDir/out, with a folder "sub" in it): it fails with `error`, every save
// step named a target in the output folder, and nothing is left in it, beside it or below it.
void ExpectNotPlainNameLeavesNothing(const std::string& generator, const std::string& sheet,
                                     const SettingList& settings, const std::string& error);

// The text of the Failure that f throws, in UTF-8; "no failure" when it throws none.
std::string FailureOf(const std::function<void()>& f);

// Sheet text (UTF-8 in the test source) as the bytes of a windows-1252 file.
std::string Ansi(std::string_view utf8);

}  // namespace rs::test
