// codepage-dump PAGE...: the results of tests/windows/CodePageDump.h for each page (all
// supported pages without arguments), as a binary stream on standard output.
#include "CodePageDump.h"

#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::vector<std::string> pages(argv + 1, argv + argc);
    if (pages.empty()) pages = rs::test::DumpPages();
    try {
        for (const auto& page : pages) {
            const std::string s = rs::test::Serialize(rs::test::DumpCodePage(page));
            std::fwrite(s.data(), 1, s.size(), stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
