// Runs that end part-way: killed (kill -9), or ended by SIGINT, SIGTERM or SIGHUP through the
// command line's handlers. Each target is afterwards its old file or the whole new one, and no
// temporary file is left. The one exception is a kill -9 between the link of an unnamed file to
// its temporary name and its rename (two system calls, but the link may wait on a busy disk):
// that leaves the whole new file under its temporary name, and the next run removes it.
#ifndef _WIN32
#include "Hardening.h"
#include "cli/Signals.h"
#include "text/Files.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <thread>

extern char** environ;

namespace rs::test::hardening {
namespace {

namespace fs = std::filesystem;

const std::string kEarlier = "earlier contents\r\n";
const char* const kTargets[] = {"Areas.ini", "Areas_Aliases.ini"};

// A sheet whose Areas.ini is written in many pieces.
std::string LargeSheet(int rows) {
    std::string sheet = "UID;Region;Owner;Climate;Area;Theater\r\n";
    for (int i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        sheet += n + ";region" + n + ";FRA;Temperate;area" + n + ";West\r\n";
    }
    return sheet;
}

// What a run of each step sees, and where a child ends itself.
std::vector<files::SaveStep> gSteps;
size_t gSeen = 0, gStopAt = 0;
int gStopSignal = 0;

void CountStep(files::SaveStep step, std::u16string_view) { gSteps.push_back(step); }
void StopAtStep(files::SaveStep, std::u16string_view) {
    if (++gSeen == gStopAt) raise(gStopSignal);
}

class Kills : public ::testing::Test {
protected:
    void SetUp() override {
        input = root.Write("large.csv", LargeSheet(60000));
        // The new files, from a run that is not stopped.
        const fs::path fresh = root.path() / "fresh";
        fs::create_directory(fresh);
        gSteps.clear();
        files::SetSaveObserver(CountStep);
        Recorder r;
        EXPECT_EQ(RunAreas(fresh, r), RunStatus::Ok);
        files::SetSaveObserver(nullptr);
        steps = gSteps;
        for (const char* t : kTargets) expected[t] = ReadBytes(fresh / t);
        out = root.path() / "out";
    }
    // Whether saves here start with unnamed temporary files.
    bool Unnamed() const { return std::count(steps.begin(), steps.end(), files::SaveStep::Link) > 0; }
    RunStatus RunAreas(const fs::path& folder, Reporter& r) {
        return RunGenerator("areas", input, FromUtf8(folder.string()), {{"rgAreaType", u"1"}}, r);
    }
    void Reset() {
        fs::remove_all(out);
        fs::create_directory(out);
        for (const char* t : kTargets) WriteBytes(out / t, kEarlier);
    }
    // Every target old or new and whole, and nothing else in the folder; after a kill -9, the
    // whole new file of a target not yet replaced may be left under a temporary name, and then
    // the next run removes it. True when there was one.
    bool ExpectOldOrNew(bool killed = false) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> left;
        std::erase_if(names, [&](const std::string& n) {
            for (const char* t : kTargets) {
                const std::string prefix = std::string(".") + t + ".";
                // Where the file system refuses unnamed files, a kill -9 leaves the named one as it stood.
                if (killed && n.size() == prefix.size() + 14 && n.starts_with(prefix) && n.ends_with(".tmp") &&
                    (!Unnamed() || (ReadBytes(out / n) == expected[t] && ReadBytes(out / t) == kEarlier))) {
                    left.push_back(n);
                    return true;
                }
            }
            return false;
        });
        EXPECT_EQ(names, (std::vector<std::string>{kTargets[0], kTargets[1]}));
        for (const char* t : kTargets) {
            const std::string now = ReadBytes(out / t);
            EXPECT_TRUE(now == kEarlier || now == expected[t])
                << t << " is neither old nor new, " << now.size() << " bytes";
        }
        if (left.empty()) return false;
        if (Unnamed()) {
            EXPECT_LE(left.size(), 1u) << "only the save being renamed can be left";
        }
        Recorder r;
        EXPECT_EQ(RunAreas(out, r), RunStatus::Ok);
        ExpectOldOrNew();
        return true;
    }
    // Runs the save in a child that raises `sig` at save step `at` (counted from 1); returns
    // its wait status.
    int RunChildStoppedAt(size_t at, int sig, bool named) {
        const pid_t pid = fork();
        if (pid == 0) {
            files::UseNamedTemporaries(named);
            cli::InstallSignalHandlers();
            gSeen = 0;
            gStopAt = at;
            gStopSignal = sig;
            files::SetSaveObserver(StopAtStep);
            Recorder r;
            _exit(RunAreas(out, r) == RunStatus::Ok ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    TempDir root;
    std::u16string input;
    fs::path out;
    std::vector<files::SaveStep> steps;
    std::map<std::string, std::string> expected;
};

TEST_F(Kills, KillNineAtEveryStepOfTheSaves) {
    ASSERT_GE(std::count(steps.begin(), steps.end(), files::SaveStep::Write), 4)
        << "the large file should be written in pieces";
    int left = 0;
    for (size_t at = 1; at <= steps.size() + 1; ++at) {
        SCOPED_TRACE("step " + std::to_string(at) + " of " + std::to_string(steps.size()));
        Reset();
        const int status = RunChildStoppedAt(at, SIGKILL, false);
        if (at <= steps.size()) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        left += ExpectOldOrNew(true);
    }
    // Killed right after each link (or, with named temporary files, at almost every step).
    if (Unnamed()) {
        EXPECT_EQ(left, std::count(steps.begin(), steps.end(), files::SaveStep::Link));
    } else {
        EXPECT_GT(left, 0);
    }
}

// The handlers remove a named temporary file too, as there is one where the file system
// refuses unnamed ones; a signal that comes while a file is linked or renamed waits for it.
TEST_F(Kills, EndingSignalsAtEveryStepOfTheSaves) {
    for (const bool named : {false, true}) {
        // A named temporary file has no link step.
        const size_t total = named ? steps.size() - std::count(steps.begin(), steps.end(), files::SaveStep::Link)
                                   : steps.size();
        for (const int sig : {SIGINT, SIGTERM, SIGHUP})
            for (size_t at = 1; at <= total; at += (at < 4 || at + 8 > total) ? 1 : 7) {
                SCOPED_TRACE("signal " + std::to_string(sig) + " at step " + std::to_string(at) +
                             (named ? ", named temporary files" : ""));
                Reset();
                const int status = RunChildStoppedAt(at, sig, named);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << status;
                ExpectOldOrNew();
            }
    }
}

// rowsmith-cli itself, stopped at random moments of its run.
TEST_F(Kills, CommandLineStoppedAtRandomMoments) {
    const std::string cli = ROWSMITH_CLI, in = ToUtf8(input), folder = out.string();
    std::vector<std::string> args = {cli, "areas", "--input", in, "--output", folder, "--set", "rgAreaType=1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = [&] {
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, cli.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    };
    // How long a whole run takes here.
    Reset();
    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(start(), &status, 0);
    const auto whole = std::chrono::steady_clock::now() - t0;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 gen(seed);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
    for (const int sig : {SIGKILL, SIGINT, SIGTERM, SIGHUP})
        for (int i = 0; i < 8; ++i) {
            Reset();
            const pid_t pid = start();
            const long long after = moment(gen);
            SCOPED_TRACE("signal " + std::to_string(sig) + " after " + std::to_string(after) + " us");
            std::this_thread::sleep_for(std::chrono::microseconds(after));
            kill(pid, sig);
            waitpid(pid, &status, 0);
            // Finished first, stopped by the handler, or (before the handlers are set) by the signal itself.
            const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            const bool handled = WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig;
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == sig;
            EXPECT_TRUE(finished || (sig == SIGKILL ? killed : handled || killed)) << status;
            ExpectOldOrNew(sig == SIGKILL);
        }
}

// With SIGXFSZ ignored, a file-size limit is a failed save with its reason.
TEST_F(Kills, CommandLineUnderAFileSizeLimit) {
    Reset();
    const CliResult r = RunCli({"areas", "--input", ToUtf8(input), "--output", out.string(), "--set", "rgAreaType=1"},
                               "ulimit -f 64 &&");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Cannot create file \"" + (out / "Areas.ini").string() + "\". File too large\n");
    ExpectOldOrNew();
    EXPECT_EQ(ReadBytes(out / "Areas.ini"), kEarlier);
}

}  // namespace
}  // namespace rs::test::hardening
#endif
