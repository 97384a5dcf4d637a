// rowsmith-cli against hostile arguments and streams: paths that are not UTF-8, an empty code
// page, standard output that cannot be written, unexpected arguments, a terminal.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace rs::test {
namespace {

const std::string kSheet = "UID;Name;Type;Alias\r\n12;Paris;City;par\r\n";

TEST(Console, EmptyCodePageIsAUsageError) {
    TempDir dir;
    const auto r = RunCli(
        {"convert", "--input", ToUtf8(dir.Write("in.csv", kSheet)), "--output", dir.path().string(), "--codepage", ""});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Unsupported code page: \n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
}

TEST(Console, UnexpectedArgumentsInTheOrderGiven) {
    TempDir dir;
    const std::string in = ToUtf8(dir.Write("in.csv", kSheet)), out = dir.path().string();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"frobnicate", "--input", "in.csv", "--output", "out"},
         "The following arguments were not expected: frobnicate --input in.csv --output out\n"},
        {{"convert", "--input", in, "--output", out, "first", "second", "third"},
         "The following arguments were not expected: first second third\n"},
        {{"convert", "--input", in, "--output", out, "--bogus"}, "The following argument was not expected: --bogus\n"},
    };
    for (const auto& [args, first] : cases) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), first);
    }
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
}

#ifndef _WIN32

// The command with standard output on /dev/full; returns the exit status and standard error.
std::pair<int, std::string> IntoFullDevice(const std::vector<std::string>& args) {
    TempDir io;
    std::string cmd = "'" ROWSMITH_CLI "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    const int status = std::system((cmd + " >/dev/full 2>'" + (io.path() / "err").string() + "' </dev/null").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, io.Read("err")};
}

TEST(Console, FailedWritesToStandardOutputExitOne) {
    TempDir dir;
    const std::string in = ToUtf8(dir.Write("in.csv", kSheet)), out = dir.path().string();
    const std::vector<std::string> cases[] = {
        {"--list"},
        {"convert", "--help"},
        {"convert", "--input", in, "--output", out, "--verbose"},
    };
    for (const auto& args : cases) {
        const auto [code, err] = IntoFullDevice(args);
        EXPECT_EQ(code, 1) << args[0];
        EXPECT_EQ(err, "Cannot write to standard output. No space left on device\n") << args[0];
    }
    // The files of the verbose run were saved and stay.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"12ParisCity.ini", "in.csv", "ini_Alias.ini"}));
}

// The command with standard error on a terminal (a pseudo-terminal that passes bytes as they
// are); returns what the terminal received.
std::string OnTerminal(const std::vector<std::string>& args) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::vector<std::string> argv{ROWSMITH_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(slave, 2);
        close(master);
        close(slave);
        execv(cargs[0], cargs.data());
        _exit(127);
    }
    close(slave);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    return got;
}

TEST(Console, ControlCharactersReachATerminalEscaped) {
    TempDir dir;
    // A name from the sheet with an escape sequence, a DEL and an undefined windows-1252 byte
    // (U+0081), refused as no plain file name.
    const std::string sheet = "Region\r\nSCRIPTNAME;\x1B[2J\x1B]0:owned\x07\x7F\x81x.inc\tok\r\n";
    const std::string in = ToUtf8(dir.Write("in.csv", sheet));
    const std::vector<std::string> args{"regions", "--input", in, "--output", dir.path().string()};
    EXPECT_EQ(OnTerminal(args), "Invalid output file name: \\x1B[2J\\x1B]0:owned\\x07\\x7F\\x81x.inc\\x09ok\n");
    // A file gets the exact text.
    EXPECT_EQ(RunCli(args).err, "Invalid output file name: \x1B[2J\x1B]0:owned\x07\x7F\xC2\x81x.inc\tok\n");
}

#endif

#ifdef __linux__

// Paths are bytes: names that are not UTF-8 work, and reach no folder whose name merely
// looks the same once decoded.
TEST(Console, PathsThatAreNotUtf8) {
    TempDir dir;
    const std::string latin = (dir.path() / "caf\xE9").string(), lookalike = (dir.path() / "caf\xEF\xBF\xBD").string();
    std::filesystem::create_directories(latin);
    std::filesystem::create_directories(lookalike);
    WriteBytes(latin + "/in\xFF.csv", kSheet);
    const auto r = RunCli({"convert", "--input", latin + "/in\xFF.csv", "--output", latin, "--verbose"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::exists(latin + "/12ParisCity.ini"));
    EXPECT_TRUE(std::filesystem::is_empty(lookalike));
    // Messages show U+FFFD for a byte that is not UTF-8.
    const std::string shown = (dir.path() / "caf\xEF\xBF\xBD").string();
    EXPECT_EQ(r.out, shown + "/12ParisCity.ini\n" + shown + "/ini_Alias.ini\n");
    const auto missing = RunCli({"convert", "--input", latin + "/gone\xE9.csv", "--output", latin});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "The file " + shown + "/gone\xEF\xBF\xBD.csv was not found\n");
}

#endif

}  // namespace
}  // namespace rs::test
