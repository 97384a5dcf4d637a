/*
 * Runs generators, or the command line program, in throwaway folders and turns what they leave
 * behind into values that tests can compare. A sheet's bytes go into one temporary folder, Request
 * merges the settings over the generator's defaults, Run reports into a Recorder, and the output
 * is read back before the folders go. RanCleanly and FailedWith both judge such a result through
 * Ended. The ANSI page and the list of save targets are shared by the whole test program, so the
 * helpers that change them do so for a scope.
 */
#include "support/TestSupport.h"

#include "text/CodePage.h"
#include "text/Failure.h"
#include "text/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace rs::test {

namespace {
// Tests see one ANSI page whatever the machine's locale says.
struct FixedCodePage : ::testing::Environment {
    void SetUp() override { codepage::SetAnsi("windows-1252"); }
};
// Initialising this constant is what registers the environment, so no test main has to do it.
// GoogleTest owns the object and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new FixedCodePage);
}  // namespace

TempDir::TempDir() {
    // One generator serves the whole process, so folders made one after another get different
    // names; the random seed keeps test programs running side by side apart.
    static std::mt19937_64 gen{std::random_device{}()};
    path_ = std::filesystem::temp_directory_path() / ("rowsmith-test-" + std::to_string(gen()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overloads keep the destructor from throwing, which would end the test
    // program. Each folder gets its permissions in the loop body before the iterator's increment
    // descends into it.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable again first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec); !ec && it != decltype(it)();
         it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    // The iterator visits what is inside path_ but not path_ itself, so the top folder needs its
    // own call.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::u16string TempDir::u16() const { return FromUtf8(path_.string()); }
std::u16string TempDir::File(const std::string& name) const { return FromUtf8((path_ / name).string()); }

std::u16string TempDir::Write(const std::string& name, std::string_view bytes) const {
    WriteBytes(path_ / name, bytes);
    return File(name);
}

std::string TempDir::Read(const std::string& name) const { return ReadBytes(path_ / name); }
bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

// Covers one level, folders included. Directory iteration has no set order, hence the sort.
std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// Guards the list while saves are being recorded, so that they may come from several threads.
std::mutex gTargetsLock;
std::vector<std::u16string> gTargets;
void RecordTarget(files::SaveStep, std::u16string_view target) {
    const std::lock_guard lock(gTargetsLock);
    gTargets.emplace_back(target);
}
}  // namespace

// Empties the list before the observer is set, so targets of earlier runs don't show up. Keep one
// SaveTargets alive at a time: they share the list, and the first to end removes the observer.
SaveTargets::SaveTargets() {
    gTargets.clear();
    files::SetSaveObserver(RecordTarget);
}

SaveTargets::~SaveTargets() { files::SetSaveObserver(nullptr); }

// Returns a copy made under the lock, so the caller can walk it while more saves are recorded.
std::vector<std::u16string> SaveTargets::Seen() const {
    const std::lock_guard lock(gTargetsLock);
    return gTargets;
}

// Brings different spellings of a folder to one text: "a/./b/" normalises to "a/b/", which has no
// file name, so its parent "a/b" is taken. A bare root has no relative part and stays as it is.
std::filesystem::path::string_type FolderText(const std::filesystem::path& p) {
    std::filesystem::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n.native();
}

// Paths are relative to the folder and use forward slashes on every system, and folders end in a
// slash, as in "out/sub/", so one expected list serves all platforms.
std::vector<std::string> TempDir::Tree() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_))
        names.push_back(e.path().lexically_relative(path_).generic_string() + (e.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> TempDir::ReadAllBut(const std::string& input) const {
    std::map<std::string, std::string> out;
    for (const auto& name : List())
        if (name != input) out[name] = Read(name);
    return out;
}

// Binary mode keeps line ends as they are on Windows. A file that can't be opened reads as an
// empty string, like an empty file; Exists tells the two apart.
std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteBytes(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The last line gets its line end too; no lines give an empty text.
std::string Crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// Uses windows-1252 even while a PageGuard has another page set.
std::string Ansi(std::string_view utf8) { return codepage::Encode(FromUtf8(utf8), "windows-1252"); }

namespace {

// The generator's defaults with the given settings; a name it does not have throws.
std::pair<const GeneratorSpec*, RunRequest> Request(const std::string& generator, const std::u16string& input,
                                                    const std::u16string& output, const SettingList& settings) {
    const GeneratorSpec* g = FindGenerator(generator);
    if (!g) throw std::runtime_error("generator not registered: " + generator);
    RunRequest req{input, output, Settings(g->settings)};
    for (const auto& [name, value] : settings) {
        // Without this check a mistyped name could leave the test running on defaults.
        if (!FindSetting(*g, name)) throw std::runtime_error("no setting " + name + " in " + generator);
        req.settings.Set(name, value);
    }
    return {g, std::move(req)};
}

}  // namespace

RunResult RunGenerator(const std::string& generator, const std::u16string& input, const std::u16string& output,
                       const SettingList& settings, Sheet* slCSVFile) {
    const auto [g, req] = Request(generator, input, output, settings);
    return RunSpec(*g, req, slCSVFile);
}

RunStatus RunGenerator(const std::string& generator, const std::u16string& input, const std::u16string& output,
                       const SettingList& settings, Reporter& reporter, Sheet* slCSVFile) {
    const auto [g, req] = Request(generator, input, output, settings);
    // Stands in when the caller passes no sheet; a caller who wants to look at the sheet after the
    // run passes its own.
    Sheet own;
    return Run(*g, req, slCSVFile ? *slCSVFile : own, reporter);
}

RunResult RunSpec(const GeneratorSpec& g, const RunRequest& request, Sheet* slCSVFile) {
    Sheet own;
    RunResult r{RunStatus::Failed, {}};
    r.status = Run(g, request, slCSVFile ? *slCSVFile : own, r.report);
    return r;
}

std::vector<std::string> SheetRun::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
}

SheetRun RunOnSheet(const std::string& generator, std::string_view sheet, const SettingList& settings,
                    Sheet* slCSVFile) {
    // Input and output are kept apart, so what is found in `out` came from the run. Both folders
    // vanish on return, which is why the files' bytes are copied into the result.
    TempDir in, out;
    SheetRun r{RunGenerator(generator, in.Write("sheet.csv", sheet), out.u16(), settings, slCSVFile), {}};
    r.files = out.ReadAllBut("");
    return r;
}

std::string OnlyFile(const SheetRun& r, const std::string& name) {
    EXPECT_TRUE(RanCleanly(r));
    EXPECT_EQ(r.Names(), std::vector<std::string>{name});
    const auto it = r.files.find(name);
    // The expectations above don't stop the function, so a missing file must still yield a value.
    return it == r.files.end() ? std::string() : it->second;
}

namespace {

// PrintToString quotes and escapes each text, so line ends and other control characters show in
// the failure message.
std::string Listed(const std::vector<std::string>& texts) {
    if (texts.empty()) return "none";
    std::string s;
    for (const auto& t : texts) s += "\n  " + ::testing::PrintToString(t);
    return s;
}

::testing::AssertionResult Ended(RunStatus status, const Recorder& report, RunStatus expected,
                                 const std::vector<std::string>& errors, const std::vector<std::string>& messages) {
    // Lists must match exactly, order included. A clean run therefore has no messages either, not
    // just no errors.
    if (status == expected && report.errors == errors && report.messages == messages)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the run " << (status == RunStatus::Ok ? "succeeded" : "failed")
                                         << "\nerrors: " << Listed(report.errors)
                                         << "\nmessages: " << Listed(report.messages);
}

}  // namespace

::testing::AssertionResult RanCleanly(const RunResult& r) { return RanCleanly(r.status, r.report); }

::testing::AssertionResult RanCleanly(RunStatus status, const Recorder& report) {
    return Ended(status, report, RunStatus::Ok, {}, {});
}

::testing::AssertionResult FailedWith(const RunResult& r, const std::vector<std::string>& errors,
                                      const std::vector<std::string>& messages) {
    return FailedWith(r.status, r.report, errors, messages);
}

::testing::AssertionResult FailedWith(RunStatus status, const Recorder& report, const std::vector<std::string>& errors,
                                      const std::vector<std::string>& messages) {
    return Ended(status, report, RunStatus::Failed, errors, messages);
}

namespace {

#ifdef _WIN32
std::string Quote(const std::string& s) { return "\"" + s + "\""; }
#else
// The shell has no escape inside single quotes, so each one closes the quotes, adds an escaped
// quote and opens them again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
#endif

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& env) {
    TempDir io;
    // `env` goes in unquoted, for the shell to read as the start of the command; the program path
    // and the arguments are quoted.
    std::string cmd = env;
    cmd += ' ';
    cmd += Quote(ROWSMITH_CLI);
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote((io.path() / "out").string()) + " 2>" + Quote((io.path() / "err").string());
#ifdef _WIN32
    // cmd.exe takes the whole line in one more pair of quotes.
    const int code = std::system(("\"" + cmd + " <NUL\"").c_str());
#else
    // With empty input, a program that reads stdin gets end of file instead of waiting on the
    // terminal.
    const int status = std::system((cmd + " </dev/null").c_str());
    // system returns a wait status, not the exit code: on Linux, exit code 3 arrives as 768.
    // Anything but a normal exit becomes -1.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return {code, io.Read("out"), io.Read("err")};
}

// The destructor sets windows-1252 again rather than the page found here, so guards don't nest.
PageGuard::PageGuard(const std::string& page) { codepage::SetAnsi(page); }
PageGuard::~PageGuard() { codepage::SetAnsi("windows-1252"); }

void ExpectNotPlainNameLeavesNothing(const std::string& generator, const std::string& sheet,
                                     const SettingList& settings, const std::string& error) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "out" / "sub");
    // Must exist before the run, or its saves would go unrecorded.
    const SaveTargets targets;
    const auto r = RunGenerator(generator, dir.Write("in.csv", sheet), dir.u16() + u"/out", settings);
    EXPECT_TRUE(FailedWith(r, {error}));
    ASSERT_FALSE(targets.Seen().empty());  // the lines went to disk
    for (const auto& t : targets.Seen())
        EXPECT_EQ(FolderText(files::ToPath(t).parent_path()), FolderText(dir.path() / "out")) << ToUtf8(t);
    EXPECT_EQ(dir.Tree(), (std::vector<std::string>{"in.csv", "out/", "out/sub/"}));
}

// Catches Failure alone; any other exception passes through to the test.
std::string FailureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return ToUtf8(e.text());
    }
    return "no failure";
}

}  // namespace rs::test
