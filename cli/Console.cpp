#include "Console.h"

#include "text/Files.h"
#include "text/Utf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace rs::cli {

namespace {

// Commands may write from several threads at once.
std::mutex gLock;
int gOutError = 0;  // errno of the write to standard output that failed, or 0

bool IsTerminal(std::FILE* f) {
#ifdef _WIN32
    return _isatty(_fileno(f)) != 0;
#else
    return isatty(fileno(f)) != 0;
#endif
}

// False with errno set when the bytes did not all reach the file.
bool Put(std::FILE* f, std::string_view s) {
    errno = 0;
    const bool written = std::fwrite(s.data(), 1, s.size(), f) == s.size();
    return std::fflush(f) == 0 && written;
}

}  // namespace

std::string ForTerminal(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    const auto escape = [&out](unsigned c) { out.append({'\\', 'x', kHex[c >> 4], kHex[c & 15]}); };
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0u;
        if ((c < 0x20 && c != '\n' && c != '\r') || c == 0x7F) {
            escape(c);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080..U+009F
            escape(next);
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

void Err(std::string_view utf8) {
    // Messages are UTF-8 whatever bytes the arguments held.
    const std::string text = ToUtf8(FromUtf8(utf8));
    const std::lock_guard lock(gLock);
    static const bool terminal = IsTerminal(stderr);
    Put(stderr, terminal ? ForTerminal(text) : text);
}

void Out(std::string_view utf8) {
    const std::lock_guard lock(gLock);
    if (gOutError) return;
    if (!Put(stdout, utf8)) gOutError = errno ? errno : EIO;
}

int ExitStatus(int code) {
    int err;
    {
        const std::lock_guard lock(gLock);
        err = gOutError;
    }
    if (!err) return code;
#ifdef _WIN32
    const std::string reason = std::strerror(err);  // a C library error, not a system one
#else
    const std::string reason = ToUtf8(files::Reason(err));
#endif
    Err("Cannot write to standard output. " + reason + "\n");
    return 1;
}

}  // namespace rs::cli
