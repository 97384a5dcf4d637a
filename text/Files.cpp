#include "Files.h"

#include "Failure.h"
#include "Utf.h"

#include <algorithm>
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

// Splits a target path into its folder and its name.
std::pair<std::u16string, std::u16string> SplitPath(std::u16string_view path) {
#ifdef _WIN32
    const size_t slash = path.find_last_of(u"\\/");
#else
    const size_t slash = path.rfind(u'/');
#endif
    if (slash == std::u16string_view::npos) return {u".", std::u16string(path)};
    return {std::u16string(path.substr(0, slash == 0 ? 1 : slash)), std::u16string(path.substr(slash + 1))};
}

}  // namespace

std::string ReadAll(std::u16string_view path) {
    FileReader r(path);
    std::string data;
    data.reserve(static_cast<size_t>(r.Size()));
    char buf[1 << 16];
    while (const size_t n = r.Read(buf, sizeof buf)) data.append(buf, n);
    return data;
}

void WriteAtomic(std::u16string_view path, std::string_view bytes) {
    AtomicFile f(path);
    f.Write(bytes);
    f.Commit();
}

void AtomicFile::Fail(int err) { files::Fail(u"Cannot create file", target_, err); }

#ifndef _WIN32

std::u16string Reason(int err) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return FromUtf8(c ? strerror_l(err, c) : std::strerror(err));
}

FileReader::FileReader(std::u16string_view path) : path_(path), handle_(-1) {
    const int fd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(u"Cannot open file", path_, errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Fail(u"Cannot open file", path_, EISDIR);
    }
    size_ = st.st_size > 0 ? static_cast<unsigned long long>(st.st_size) : 0;
    handle_ = fd;
}

FileReader::~FileReader() { ::close(static_cast<int>(handle_)); }

size_t FileReader::Read(char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(static_cast<int>(handle_), buf + done, size - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(u"Cannot open file", path_, errno);
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

namespace {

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

}  // namespace

AtomicFile::AtomicFile(std::u16string_view path) : target_(path), handle_(-1) {
    const std::string target = ToUtf8(path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) Fail(EISDIR);
        // Files kept read-only (checked in, say) are not replaced, even by root.
        if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) Fail(EACCES);
    }
    const auto [folder, base] = SplitPath(path);
    // A short stem keeps the temporary name inside the file system's name limit.
    // Cut between characters: the temporary name must come back unchanged through UTF-16.
    const std::string name = ToUtf8(base);
    size_t cut = std::min<size_t>(name.size(), 200);
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    std::string stem = ".";
    stem += name.substr(0, cut);
    stem += '.';
    std::string temp;
    const int fd = CreateExclusive(ToUtf8(folder), stem, ".tmp", temp);
    if (fd < 0) Fail(errno);
    temp_ = FromUtf8(temp);
    handle_ = fd;
    open_ = true;
}

AtomicFile::~AtomicFile() {
    if (!open_) return;
    ::close(static_cast<int>(handle_));
    ::unlink(ToUtf8(temp_).c_str());
}

void AtomicFile::Write(std::string_view bytes) {
    if (!WriteAll(static_cast<int>(handle_), bytes)) Fail(errno);
}

void AtomicFile::Commit() {
    const int fd = static_cast<int>(handle_);
    const std::string temp = ToUtf8(temp_);
    int err = 0;
    if (::fchmod(fd, NewFileMode()) != 0) err = errno;
    open_ = false;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), ToUtf8(target_).c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        Fail(err);
    }
}

std::u16string WriteNewTempFile(std::u16string_view stem, std::u16string_view ext, std::string_view bytes) {
    std::error_code ec;
    std::string folder = std::filesystem::temp_directory_path(ec).string();
    if (ec) folder = "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string made;
    const int fd = CreateExclusive(folder, ToUtf8(stem), ToUtf8(ext), made);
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
    // English where the system has its texts; a Windows without them gives its own language.
    for (const DWORD lang : {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), DWORD{0}}) {
        wchar_t* buf = nullptr;
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, static_cast<DWORD>(err), lang, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
        std::u16string s;
        if (n && buf) s.assign(buf, buf + n);
        if (buf) LocalFree(buf);
        while (!s.empty() && (s.back() == u'\r' || s.back() == u'\n')) s.pop_back();
        if (!s.empty()) return s;
    }
    return u"Error " + FromUtf8(std::to_string(err));
}

namespace {

std::wstring W(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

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

FileReader::FileReader(std::u16string_view path) : path_(path), handle_(0) {
    HANDLE h = CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail(u"Cannot open file", path_, static_cast<int>(GetLastError()));
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size)) size_ = static_cast<unsigned long long>(size.QuadPart);
    handle_ = reinterpret_cast<intptr_t>(h);
}

FileReader::~FileReader() { CloseHandle(H(handle_)); }

size_t FileReader::Read(char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        if (!ReadFile(H(handle_), buf + done, chunk, &n, nullptr))
            Fail(u"Cannot open file", path_, static_cast<int>(GetLastError()));
        if (n == 0) break;
        done += n;
    }
    return done;
}

AtomicFile::AtomicFile(std::u16string_view path) : target_(path), handle_(0) {
    const std::wstring target = W(path);
    const DWORD attrs = GetFileAttributesW(target.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) {
        if (attrs & FILE_ATTRIBUTE_DIRECTORY) Fail(ERROR_ACCESS_DENIED);
        if ((attrs & FILE_ATTRIBUTE_READONLY) && !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) Fail(ERROR_ACCESS_DENIED);
    }
    const auto [folder, base] = SplitPath(path);
    std::wstring temp;
    HANDLE h = CreateExclusive(W(folder), L"~" + W(base).substr(0, 200) + L".", L".tmp", temp);
    if (h == INVALID_HANDLE_VALUE) Fail(static_cast<int>(GetLastError()));
    temp_.assign(temp.begin(), temp.end());
    handle_ = reinterpret_cast<intptr_t>(h);
    open_ = true;
}

AtomicFile::~AtomicFile() {
    if (!open_) return;
    CloseHandle(H(handle_));
    DeleteFileW(W(temp_).c_str());
}

void AtomicFile::Write(std::string_view bytes) {
    if (!WriteAllHandle(H(handle_), bytes)) Fail(static_cast<int>(GetLastError()));
}

void AtomicFile::Commit() {
    DWORD err = 0;
    open_ = false;
    if (!CloseHandle(H(handle_))) err = GetLastError();
    const std::wstring temp = W(temp_);
    if (!err && !MoveFileExW(temp.c_str(), W(target_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        err = GetLastError();
    if (err) {
        DeleteFileW(temp.c_str());
        Fail(static_cast<int>(err));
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
