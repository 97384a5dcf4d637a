// Replays inputs through a fuzz target without libFuzzer:
//   NAME-repro [-timeout=SECONDS] FILE_OR_FOLDER...
// Folders are read recursively, in name order. An input that runs longer than the timeout
// (default 10 s) ends the program with exit code 70; a sanitizer report ends it as usual.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <unistd.h>
#endif

// Main checks the arguments and gathers the input paths first, so nothing is replayed if one is
// refused. It then calls the target's initializer once and hands the target each file's bytes in
// turn. Outside Windows an alarm is set around each call, and its handler reads the path that main
// left in gCurrent.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

char gCurrent[4096];
unsigned gTimeout = 10;

#ifndef _WIN32
// Runs inside a signal, so it keeps to async-signal-safe calls such as write and _exit; printf or
// exit could deadlock on a lock the interrupted target holds.
void OnAlarm(int) {
    const char head[] = "\n==TIMEOUT== input ran longer than the timeout: ";
    (void)!::write(2, head, sizeof head - 1);
    (void)!::write(2, gCurrent, std::strlen(gCurrent));
    (void)!::write(2, "\n", 1);
    ::_exit(70);
}
#endif

void Collect(const fs::path& p, std::vector<fs::path>& out) {
    if (fs::is_directory(p)) {
        std::vector<fs::path> here;
        for (const auto& e : fs::recursive_directory_iterator(p))
            if (e.is_regular_file()) here.push_back(e.path());
        // Directory iteration has no fixed order; sorting each folder by itself makes runs
        // repeatable and keeps the order of the arguments.
        std::sort(here.begin(), here.end());
        out.insert(out.end(), here.begin(), here.end());
    } else {
        out.push_back(p);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("-timeout=", 0) == 0) {
            // The 9 skips "-timeout=", so "-timeout=25" gives 25; a value of 0 sets no alarm,
            // hence no limit.
            gTimeout = static_cast<unsigned>(std::strtoul(a.c_str() + 9, nullptr, 10));
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "usage: %s [-timeout=SECONDS] FILE_OR_FOLDER...\n", argv[0]);
            return 2;
        } else if (!fs::exists(a)) {
            std::fprintf(stderr, "no such file or folder: %s\n", a.c_str());
            return 2;
        } else {
            Collect(a, inputs);
        }
    }
    LLVMFuzzerInitialize(&argc, &argv);
#ifndef _WIN32
    std::signal(SIGALRM, OnAlarm);
#endif
    for (const auto& p : inputs) {
        std::ifstream f(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Must be filled before the alarm is set, as the handler prints it; a path over 4095 bytes
        // is cut.
        std::snprintf(gCurrent, sizeof gCurrent, "%s", p.string().c_str());
#ifndef _WIN32
        ::alarm(gTimeout);
#endif
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
#ifndef _WIN32
        ::alarm(0);
#endif
    }
    std::printf("%s: %zu inputs replayed\n", fs::path(argv[0]).filename().string().c_str(), inputs.size());
    return 0;
}
