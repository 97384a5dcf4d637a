#include "Files.h"

#include "Failure.h"
#include "Utf.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rs::files {

std::filesystem::path ToPath(std::u16string_view name) {
#ifdef _WIN32
    return std::filesystem::path(std::wstring(name.begin(), name.end()));
#else
    return std::filesystem::path(ToUtf8(name));
#endif
}

std::u16string FromPath(const std::filesystem::path& p) {
#ifdef _WIN32
    const std::wstring w = p.native();
    return std::u16string(w.begin(), w.end());
#else
    return FromUtf8(p.native());
#endif
}

std::u16string Join(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    out.push_back(kSeparator);
    out.append(name);
    return out;
}

bool FileExists(std::u16string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    const auto st = std::filesystem::status(ToPath(path), ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

namespace {

[[noreturn]] void Fail(const char16_t* what, std::u16string_view path, int err) {
    throw Failure(std::u16string(what) + u" \"" + std::u16string(path) + u"\". " + Reason(err));
}

std::u16string RandomSuffix() {
    static std::random_device rd;
    static std::mt19937_64 gen(rd());
    static const char16_t digits[] = u"0123456789abcdefghijklmnopqrstuvwxyz";
    std::u16string s;
    auto v = gen();
    for (int i = 0; i < 10; ++i, v /= 36) s.push_back(digits[v % 36]);
    return s;
}

}  // namespace

#ifndef _WIN32

std::u16string Reason(int err) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return FromUtf8(c ? strerror_l(err, c) : std::strerror(err));
}

std::string ReadAll(std::u16string_view path) {
    const std::string p = ToUtf8(path);
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(u"Cannot open file", path, errno);
    struct stat st {};
    std::string data;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Fail(u"Cannot open file", path, EISDIR);
    }
    if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            Fail(u"Cannot open file", path, e);
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Creates a new file exclusively in folder; returns its descriptor and path.
int CreateExclusive(const std::string& folder, const std::string& stem, const std::string& ext, std::string& made) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = folder + "/" + stem + ToUtf8(RandomSuffix()) + ext;
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

void WriteAtomic(std::u16string_view path, std::string_view bytes) {
    const std::string target = ToUtf8(path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
        Fail(u"Cannot create file", path, EACCES);
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail(u"Cannot create file", path, EISDIR);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp;
    // A short stem keeps the temporary name inside the file system's name limit.
    std::string stem = ".";
    stem += base.substr(0, 200);
    stem += '.';
    const int fd = CreateExclusive(folder, stem, ".tmp", temp);
    if (fd < 0) Fail(u"Cannot create file", path, errno);
    int err = 0;
    if (!WriteAll(fd, bytes)) err = errno;
    if (!err && ::fchmod(fd, NewFileMode()) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        Fail(u"Cannot create file", path, err);
    }
}

std::u16string WriteNewTempFile(std::u16string_view stem, std::u16string_view ext, std::string_view bytes) {
    std::error_code ec;
    const std::string folder = std::filesystem::temp_directory_path(ec).string();
    std::string made;
    const int fd = CreateExclusive(ec ? "/tmp" : folder, ToUtf8(stem), ToUtf8(ext), made);
    if (fd < 0) Fail(u"Cannot create file", FromUtf8(made), errno);
    int err = 0;
    if (!WriteAll(fd, bytes)) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        ::unlink(made.c_str());
        Fail(u"Cannot create file", FromUtf8(made), err);
    }
    return FromUtf8(made);
}

#else  // _WIN32

std::u16string Reason(int err) {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(err), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                   reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
    std::u16string s;
    if (n && buf) s.assign(buf, buf + n);
    if (buf) LocalFree(buf);
    while (!s.empty() && (s.back() == u'\r' || s.back() == u'\n')) s.pop_back();
    return s;
}

namespace {
std::wstring W(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

bool WriteAllHandle(HANDLE h, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr)) return false;
        done += n;
    }
    return true;
}

HANDLE CreateExclusive(const std::wstring& folder, const std::wstring& stem, const std::wstring& ext, std::wstring& made) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string r = RandomSuffix();
        made = folder + L"\\" + stem + std::wstring(r.begin(), r.end()) + ext;
        HANDLE h = CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}
}  // namespace

std::string ReadAll(std::u16string_view path) {
    HANDLE h = CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail(u"Cannot open file", path, static_cast<int>(GetLastError()));
    std::string data;
    char buf[1 << 16];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            const DWORD e = GetLastError();
            CloseHandle(h);
            Fail(u"Cannot open file", path, static_cast<int>(e));
        }
        if (n == 0) break;
        data.append(buf, n);
    }
    CloseHandle(h);
    return data;
}

void WriteAtomic(std::u16string_view path, std::string_view bytes) {
    const std::wstring target = W(path);
    const DWORD attrs = GetFileAttributesW(target.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) && !(attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        Fail(u"Cannot create file", path, ERROR_ACCESS_DENIED);
    const size_t slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : target.substr(0, slash);
    const std::wstring base = slash == std::wstring::npos ? target : target.substr(slash + 1);
    std::wstring temp;
    HANDLE h = CreateExclusive(folder, L"~" + base.substr(0, 200) + L".", L".tmp", temp);
    if (h == INVALID_HANDLE_VALUE) Fail(u"Cannot create file", path, static_cast<int>(GetLastError()));
    DWORD err = 0;
    if (!WriteAllHandle(h, bytes)) err = GetLastError();
    if (!CloseHandle(h) && !err) err = GetLastError();
    if (!err && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        err = GetLastError();
    if (err) {
        DeleteFileW(temp.c_str());
        Fail(u"Cannot create file", path, static_cast<int>(err));
    }
}

std::u16string WriteNewTempFile(std::u16string_view stem, std::u16string_view ext, std::string_view bytes) {
    std::error_code ec;
    std::wstring folder = std::filesystem::temp_directory_path(ec).native();
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    std::wstring made;
    HANDLE h = CreateExclusive(folder, W(stem), W(ext), made);
    const std::u16string madeU(made.begin(), made.end());
    if (h == INVALID_HANDLE_VALUE) Fail(u"Cannot create file", madeU, static_cast<int>(GetLastError()));
    DWORD err = 0;
    if (!WriteAllHandle(h, bytes)) err = GetLastError();
    if (!CloseHandle(h) && !err) err = GetLastError();
    if (err) {
        DeleteFileW(made.c_str());
        Fail(u"Cannot create file", madeU, static_cast<int>(err));
    }
    return madeU;
}

#endif

}  // namespace rs::files
