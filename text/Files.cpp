#include "Files.h"

#include "Failure.h"
#include "Parts.h"
#include "Utf.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rs::files {

std::filesystem::path ToPath(std::u16string_view name) {
#ifdef _WIN32
    return std::filesystem::path(std::wstring(name.begin(), name.end()));
#else
    return std::filesystem::path(ToPathBytes(name));
#endif
}

std::u16string FromPath(const std::filesystem::path& p) {
#ifdef _WIN32
    const std::wstring w = p.native();
    return std::u16string(w.begin(), w.end());
#else
    return FromPathBytes(p.native());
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
    const std::u16string reason = Reason(err);
    throw FileFailure(std::u16string(what) + u" \"" + std::u16string(path) + u"\". " + reason, reason);
}

}  // namespace

void FailToOpen(std::u16string_view path, int err) { Fail(u"Cannot open file", path, err); }

namespace {

std::u16string RandomSuffix() {
    // One generator per thread: a recipe build saves from several at once.
    thread_local std::mt19937_64 gen(std::random_device{}());
    static const char16_t digits[] = u"0123456789abcdefghijklmnopqrstuvwxyz";
    std::u16string s;
    auto v = gen();
    for (int i = 0; i < 10; ++i, v /= 36) s.push_back(digits[v % 36]);
    return s;
}
constexpr size_t kSuffixSize = 10;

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

using Native = std::filesystem::path::string_type;

Native NativeOf(std::u16string_view path) { return ToPath(path).native(); }

void (*gObserver)(SaveStep, std::u16string_view) = nullptr;
bool gNamedOnly = false;
std::atomic<int> gBehindFailure{0};

void Observe(SaveStep step, std::u16string_view target) {
    if (gObserver) gObserver(step, target);
}

// The names of the temporary files on disk, for DiscardTemporaries. Changed only under
// RegistryLock, which a signal handler can take too: the thread that holds it has those
// signals blocked, so the handler never interrupts its holder.
std::atomic_flag gBusy = ATOMIC_FLAG_INIT;
bool gClosing = false;
std::atomic<std::vector<const Native*>*> gNamed{nullptr};

void Lock() noexcept {
    while (gBusy.test_and_set(std::memory_order_acquire)) {
    }
}
void Unlock() noexcept { gBusy.clear(std::memory_order_release); }

void Register(const Native* name) {
    auto* names = gNamed.load();
    if (!names) gNamed.store(names = new std::vector<const Native*>);
    names->push_back(name);
}

void Unregister(const Native* name) noexcept {
    auto* names = gNamed.load();
    if (!names) return;
    const auto it = std::find(names->begin(), names->end(), name);
    if (it != names->end()) names->erase(it);
}

// The system's flush of a file's data to the disk; 0, or the error.
int FlushData(intptr_t handle) noexcept;

#ifndef _WIN32
// Holds the registry with the command line's ending signals blocked, so that a named
// temporary file and its entry come and go together.
class RegistryLock {
public:
    RegistryLock() {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
        pthread_sigmask(SIG_BLOCK, &ending, &old_);
        Lock();
    }
    ~RegistryLock() {
        Unlock();
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    sigset_t old_;
};
void RemoveName(const Native& name) noexcept { ::unlink(name.c_str()); }
#else
// A console control handler runs on a thread of its own; the lock alone keeps it apart.
class RegistryLock {
public:
    RegistryLock() { Lock(); }
    ~RegistryLock() { Unlock(); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};
void RemoveName(const Native& name) noexcept { DeleteFileW(name.c_str()); }
#endif

}  // namespace

void SetSaveObserver(void (*observer)(SaveStep, std::u16string_view)) { gObserver = observer; }
void UseNamedTemporaries(bool named) { gNamedOnly = named; }
void FailFlushesBehind(int err) { gBehindFailure = err; }

void ResumeAfterDiscard() {
    RegistryLock lock;
    gClosing = false;
}

void DiscardTemporaries() noexcept {
    RegistryLock lock;
    gClosing = true;
    if (auto* names = gNamed.load())
        for (const Native* name : *names) RemoveName(*name);
}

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

// Flushes a large file's data on a thread of its own while the rest of it is written, so that
// the flush before the commit has little left to wait for: a system may start writing dirty
// pages early, but a virtual disk often takes them to the device only when flushed. A request
// made during a flush waits for it, and each one is served; the first failure waits for the
// last flush, which reports it (a failed flush may not be reported again).
class AtomicFile::WriteBehind {
public:
    explicit WriteBehind(intptr_t handle) : handle_(handle), thread_(SideThread([this] { Run(); })) {}
    ~WriteBehind() { Stop(); }
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    void Request() {
        {
            const std::lock_guard lock(mutex_);
            pending_ = true;
        }
        wake_.notify_one();
    }
    int Stop() noexcept {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        return error_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || stop_; });
            if (!pending_) return;
            pending_ = false;
            lock.unlock();
            const int failure = gBehindFailure;
            const int err = failure ? failure : FlushData(handle_);
            lock.lock();
            if (err && !error_) error_ = err;
        }
    }
    const intptr_t handle_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false, stop_ = false;
    int error_ = 0;
    std::thread thread_;
};

void AtomicFile::Fail(int err) { files::Fail(u"Cannot create file", target_, err); }

AtomicFile::~AtomicFile() { Discard(); }

int AtomicFile::StopBehind() noexcept {
    if (!behind_) return 0;
    const int err = behind_->Stop();
    behind_.reset();
    return err;
}

void AtomicFile::Commit() {
    Prepare();
    Flush();
    Replace();
}

#ifndef _WIN32

std::u16string Reason(int err) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return FromUtf8(c ? strerror_l(err, c) : std::strerror(err));
}

FileReader::FileReader(std::u16string_view path) : path_(path), handle_(-1) {
    const int fd = ::open(NativeOf(path).c_str(), O_RDONLY | O_CLOEXEC);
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

size_t FileReader::ReadFresh(char* buf, size_t size) {
    constexpr size_t kLarge = size_t(1) << 21;
#ifdef MADV_HUGEPAGE
    // Large pages for each 2 MiB that lies wholly inside it: a large file then costs a few
    // hundred faults instead of one every 4 KiB. Only a hint.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(buf) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buf) + size) & ~(kLarge - 1);
    if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    // A large file is read by a few threads at once, a part each: a copy from the system's cache
    // into fresh memory goes at the pace of one core, far below what the memory takes.
    constexpr size_t kPart = size_t(8) << 20, kMostParts = 4;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::min({size / kPart, kMostParts, cores});
    const int fd = static_cast<int>(handle_);
    const off_t start = parts > 1 ? ::lseek(fd, 0, SEEK_CUR) : -1;
    if (start < 0) return Read(buf, size);  // small, or not a file that has places (a pipe)
    const size_t each = (size / parts + kLarge - 1) & ~(kLarge - 1);
    struct Part {
        size_t from = 0, to = 0, got = 0;
        int err = 0;
    };
    std::vector<Part> part(parts);
    const auto readPart = [&](Part& p) {
        while (p.from + p.got < p.to) {
            const ssize_t n = ::pread(fd, buf + p.from + p.got, p.to - p.from - p.got,
                                      start + static_cast<off_t>(p.from + p.got));
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                p.err = errno;
                break;
            }
            p.got += static_cast<size_t>(n);
        }
    };
    for (size_t k = 0; k < parts; ++k) {
        part[k].from = std::min(size, k * each);
        part[k].to = k + 1 == parts ? size : std::min(size, (k + 1) * each);
    }
    InParts(parts, [&](size_t k) { readPart(part[k]); });
    // What a read from the start would have given: up to where the file ended.
    size_t done = 0;
    for (const Part& p : part) {
        if (p.err) Fail(u"Cannot open file", path_, p.err);
        done += p.got;
        if (p.from + p.got < p.to) break;
    }
    if (::lseek(fd, start + static_cast<off_t>(done), SEEK_SET) < 0) Fail(u"Cannot open file", path_, errno);
    return done;
}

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

// Creates a new file exclusively as prefix + random + ext; `made` holds each name tried.
int CreateExclusive(const std::string& prefix, const std::string& ext, std::string& made, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = prefix + ToUtf8(RandomSuffix()) + ext;
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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

// An unnamed file is given its name through /proc (linkat with AT_EMPTY_PATH needs a privilege).
bool CanLinkUnnamed() {
    static const bool ok = ::access("/proc/self/fd", X_OK) == 0;
    return ok;
}

int FlushFileSystem(intptr_t handle) noexcept { return ::syncfs(static_cast<int>(handle)) == 0 ? 0 : errno; }

// The start of the temporary files' names of a target: "." + a short stem of its name + ".".
// A short stem keeps the temporary name inside the file system's name limit; it is cut
// between characters, so the name comes back unchanged through UTF-16.
std::string TemporaryPrefix(const std::string& name) {
    size_t cut = std::min<size_t>(name.size(), 200);
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return "." + name.substr(0, cut) + ".";
}

// A save holds its temporary file locked while it lives, so a later save tells what a killed
// one left from a save in progress. Where the file system has no locks, nothing is removed.
bool Hold(int fd) noexcept {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Removes `name` in the folder when it is a regular file that no save holds.
void RemoveIfLeft(int dir, const char* name) noexcept {
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {
    }, now{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino)
        ::unlinkat(dir, name, 0);
    ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(std::u16string_view path) : target_(path), handle_(-1) {
    struct stat st {};
    if (::lstat(NativeOf(path).c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) Fail(EISDIR);
        // Files kept read-only (checked in, say) are not replaced, even by root.
        if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) Fail(EACCES);
        if (S_ISREG(st.st_mode)) mode_ = static_cast<int>(st.st_mode & 0777);
    }
    const auto [folder, base] = SplitPath(path);
    const std::string dir = NativeOf(folder);
    stem_ = dir + "/" + TemporaryPrefix(NativeOf(base));
    // A replacement stays private until it takes the old file's bits; a new file gets the
    // system's bits for new files (umask, default ACL) from the start.
    const mode_t mode = mode_ >= 0 ? 0600 : 0666;
    int fd = -1;
    if (!gNamedOnly && CanLinkUnnamed()) {
        fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        // Refused where the file system (or an old kernel) has no unnamed files.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(errno);
        if (fd >= 0) Hold(fd);  // before it has a name
    }
    while (fd < 0) {
        int err = 0;
        {
            RegistryLock lock;
            if (gClosing) {
                err = ECANCELED;
            } else {
                Register(&temp_);
                fd = CreateExclusive(stem_, ".tmp", temp_, mode);
                if (fd < 0) {
                    err = errno;
                    Unregister(&temp_);
                }
            }
        }
        if (err) Fail(err);
        named_ = true;
        // Another save's clean-up may have taken it between its creation and its lock.
        if (!Hold(fd) || (::fstat(fd, &st) == 0 && st.st_nlink > 0)) break;
        ::close(fd);
        fd = -1;
        RegistryLock lock;
        Unregister(&temp_);
        named_ = false;
    }
    handle_ = fd;
    open_ = true;
    if (::fstat(fd, &st) == 0) device_ = st.st_dev;
}

void RemoveLeftovers(std::span<const std::u16string> targets) noexcept {
    try {
        std::map<std::string, std::unordered_set<std::string>> prefixes;  // by folder
        for (const std::u16string& t : targets) {
            const auto [folder, base] = SplitPath(t);
            prefixes[NativeOf(folder)].insert(TemporaryPrefix(NativeOf(base)));
        }
        const size_t tail = kSuffixSize + 4;  // + ".tmp"
        for (const auto& [folder, names] : prefixes) {
            DIR* d = ::opendir(folder.c_str());
            if (!d) continue;
            while (const dirent* e = ::readdir(d)) {
                const std::string_view n = e->d_name;
                if (n.size() <= tail || !n.ends_with(".tmp")) continue;
                const std::string_view suffix = n.substr(n.size() - tail, kSuffixSize);
                if (!std::all_of(suffix.begin(), suffix.end(),
                                 [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }))
                    continue;
                if (names.contains(std::string(n.substr(0, n.size() - tail)))) RemoveIfLeft(::dirfd(d), e->d_name);
            }
            ::closedir(d);
        }
    } catch (...) {
        // Out of memory: the leftovers stay for a later run.
    }
}

void AtomicFile::Discard() noexcept {
    StopBehind();
    if (open_) ::close(static_cast<int>(handle_));
    open_ = false;
    if (!named_) return;
    RegistryLock lock;
    ::unlink(temp_.c_str());
    Unregister(&temp_);
    named_ = false;
}

void AtomicFile::Write(std::string_view bytes) {
    Observe(SaveStep::Write, target_);
    const int fd = static_cast<int>(handle_);
    if (!WriteAll(fd, bytes)) Fail(errno);
    written_ += bytes.size();
    constexpr unsigned long long kWriteBehind = 8 << 20;
    if (written_ - started_ >= kWriteBehind) {
        started_ = written_;
        try {
            if (!behind_) behind_ = std::make_unique<WriteBehind>(handle_);
            behind_->Request();
        } catch (const std::system_error&) {
            // No thread to spare: the flush before the commit does it all.
        }
    }
}

void AtomicFile::Prepare() {
    if (mode_ >= 0 && ::fchmod(static_cast<int>(handle_), static_cast<mode_t>(mode_)) != 0) Fail(errno);
}

namespace {
int FlushData(intptr_t handle) noexcept { return ::fdatasync(static_cast<int>(handle)) == 0 ? 0 : errno; }
}  // namespace

void AtomicFile::Flush() {
    Observe(SaveStep::Flush, target_);
    if (const int err = StopBehind()) Fail(err);
    if (const int err = FlushData(handle_)) Fail(err);
}

void AtomicFile::Replace() {
    const int fd = static_cast<int>(handle_);
    int err = 0;
    {
        RegistryLock lock;
        if (gClosing) err = ECANCELED;
        if (!err && !named_) {
            Observe(SaveStep::Link, target_);
            Register(&temp_);
            named_ = true;
            const std::string proc = "/proc/self/fd/" + std::to_string(fd);
            for (int attempt = 0;; ++attempt) {
                temp_ = stem_ + ToUtf8(RandomSuffix()) + ".tmp";
                if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
                if (errno != EEXIST || attempt == 99) {
                    err = errno;
                    Unregister(&temp_);
                    named_ = false;
                    break;
                }
            }
        }
        if (!err) {
            Observe(SaveStep::Rename, target_);
            if (::rename(temp_.c_str(), NativeOf(target_).c_str()) == 0) {
                Unregister(&temp_);
                named_ = false;
            } else {
                err = errno;
            }
        }
    }
    if (err) {
        Discard();
        Fail(err);
    }
    open_ = false;
    committed_ = true;
    ::close(fd);
}

void CommitAll(std::span<AtomicFile* const> files, const std::function<void()>& ready) {
    if (files.size() <= 4) {
        // A failed flush stops the batch where it stands, after the files before it.
        size_t flushed = 0;
        std::exception_ptr failure;
        for (; flushed < files.size(); ++flushed) {
            try {
                files[flushed]->Prepare();
                files[flushed]->Flush();
            } catch (...) {
                failure = std::current_exception();
                break;
            }
        }
        if (ready) ready();
        for (size_t i = 0; i < flushed; ++i) files[i]->Replace();
        if (failure) std::rethrow_exception(failure);
        return;
    }
    // Flushed in one call per file system, then replaced in order.
    std::vector<std::pair<unsigned long long, int>> flushed;  // device, error
    for (AtomicFile* f : files) {
        const auto same = [&](const auto& d) { return d.first == f->device_; };
        if (std::find_if(flushed.begin(), flushed.end(), same) != flushed.end()) continue;
        Observe(SaveStep::FlushAll, f->target_);
        flushed.emplace_back(f->device_, FlushFileSystem(f->handle_));
    }
    if (ready) ready();
    for (AtomicFile* f : files) {
        const auto same = [&](const auto& d) { return d.first == f->device_; };
        if (const int err = std::find_if(flushed.begin(), flushed.end(), same)->second) f->Fail(err);
        // A failure the flush of the whole file system may no longer see.
        if (const int err = f->StopBehind()) f->Fail(err);
        f->Prepare();
        f->Replace();
    }
}

size_t BatchFiles() {
    rlimit open{};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0 || open.rlim_cur == RLIM_INFINITY) return 4096;
    return std::clamp<size_t>(static_cast<size_t>(open.rlim_cur / 4), 64, 4096);
}

NewTempFile::NewTempFile(std::u16string_view stem, std::u16string_view ext) : handle_(-1) {
    std::error_code ec;
    std::string folder = std::filesystem::temp_directory_path(ec).native();
    if (ec) {
        // No usable temporary folder: there is no file to name, only the reason.
        const std::u16string reason = Reason(ec.value());
        throw FileFailure(reason, reason);
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string made;
    const int fd = CreateExclusive(folder + "/" + NativeOf(stem), NativeOf(ext), made, 0600);
    path_ = FromPath(made);
    if (fd < 0) files::Fail(u"Cannot create file", path_, errno);
    handle_ = fd;
    open_ = true;
}

void NewTempFile::Discard() noexcept {
    if (open_) ::close(static_cast<int>(handle_));
    open_ = false;
    ::unlink(NativeOf(path_).c_str());
}

void NewTempFile::Write(std::string_view bytes) {
    if (!WriteAll(static_cast<int>(handle_), bytes)) Fail(errno);
}

std::u16string NewTempFile::Close() {
    open_ = false;
    if (::close(static_cast<int>(handle_)) != 0) Fail(errno);
    return path_;
}

#else  // _WIN32

std::u16string Reason(int err) {
    // English where the system has its texts; a Windows without them gives its own language.
    for (const DWORD lang : {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), DWORD{0}}) {
        wchar_t* buf = nullptr;
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, static_cast<DWORD>(err), lang, reinterpret_cast<LPWSTR>(&buf), 0,
                                       nullptr);
        std::u16string s;
        if (n && buf) s.assign(buf, buf + n);
        if (buf) LocalFree(buf);
        while (!s.empty() && (s.back() == u'\r' || s.back() == u'\n')) s.pop_back();
        if (!s.empty()) return s;
    }
    return u"Error " + FromUtf8(std::to_string(err));
}

namespace {

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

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

// Creates a new file exclusively as prefix + random + ext; `made` holds each name tried.
HANDLE CreateExclusive(const std::wstring& prefix, const std::wstring& ext, std::wstring& made, DWORD share) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string r = RandomSuffix();
        made = prefix + std::wstring(r.begin(), r.end()) + ext;
        HANDLE h = CreateFileW(made.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// A sheet is read while the spreadsheet that saved it still holds it open for writing: the
// reader has to share writing (and deletion, so that the other program can save over it).
FileReader::FileReader(std::u16string_view path) : path_(path), handle_(0) {
    HANDLE h = CreateFileW(NativeOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail(u"Cannot open file", path_, static_cast<int>(GetLastError()));
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size)) size_ = static_cast<unsigned long long>(size.QuadPart);
    handle_ = reinterpret_cast<intptr_t>(h);
}

FileReader::~FileReader() { CloseHandle(AsHandle(handle_)); }

size_t FileReader::ReadFresh(char* buf, size_t size) { return Read(buf, size); }

size_t FileReader::Read(char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        if (!ReadFile(AsHandle(handle_), buf + done, chunk, &n, nullptr))
            Fail(u"Cannot open file", path_, static_cast<int>(GetLastError()));
        if (n == 0) break;
        done += n;
    }
    return done;
}

AtomicFile::AtomicFile(std::u16string_view path) : target_(path), handle_(0) {
    const DWORD attrs = GetFileAttributesW(NativeOf(path).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) {
        if (attrs & FILE_ATTRIBUTE_DIRECTORY) Fail(ERROR_ACCESS_DENIED);
        if ((attrs & FILE_ATTRIBUTE_READONLY) && !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) Fail(ERROR_ACCESS_DENIED);
    }
    const auto [folder, base] = SplitPath(path);
    stem_ = NativeOf(folder) + L"\\~" + NativeOf(base).substr(0, 200) + L".";
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD err = 0;
    {
        RegistryLock lock;
        if (gClosing) {
            err = ERROR_OPERATION_ABORTED;
        } else {
            Register(&temp_);
            // Shared for deletion, so DiscardTemporaries can remove it while it is open.
            h = CreateExclusive(stem_, L".tmp", temp_, FILE_SHARE_DELETE);
            if (h == INVALID_HANDLE_VALUE) {
                err = GetLastError();
                Unregister(&temp_);
            }
        }
    }
    if (err) Fail(static_cast<int>(err));
    named_ = true;
    handle_ = reinterpret_cast<intptr_t>(h);
    open_ = true;
}

void AtomicFile::Discard() noexcept {
    StopBehind();
    if (open_) CloseHandle(AsHandle(handle_));
    open_ = false;
    if (!named_) return;
    RegistryLock lock;
    DeleteFileW(temp_.c_str());
    Unregister(&temp_);
    named_ = false;
}

// No flushes behind the writes here: the system runs one call at a time on a handle, so a
// flush would hold the writes up rather than run beside them.
void AtomicFile::Write(std::string_view bytes) {
    Observe(SaveStep::Write, target_);
    if (!WriteAllHandle(AsHandle(handle_), bytes)) Fail(static_cast<int>(GetLastError()));
}

void AtomicFile::Prepare() {}

namespace {
int FlushData(intptr_t handle) noexcept {
    return FlushFileBuffers(AsHandle(handle)) ? 0 : static_cast<int>(GetLastError());
}
}  // namespace

void AtomicFile::Flush() {
    Observe(SaveStep::Flush, target_);
    if (const int err = FlushData(handle_)) Fail(err);
}

namespace {
// A program that has just opened the new file or the target (a virus scanner, an indexer, a
// cloud folder's client) makes the rename fail until it lets go: the rename is tried again for
// this long before the save fails. A target held for good (a running game) fails after it.
constexpr DWORD kRenamePatienceMs = 1000;
bool HeldOpen(DWORD err) {
    return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION || err == ERROR_ACCESS_DENIED;
}
}  // namespace

void AtomicFile::Replace() {
    DWORD err = 0;
    open_ = false;
    if (!CloseHandle(AsHandle(handle_))) err = GetLastError();
    for (DWORD waited = 0, pause = 5; !err;) {
        {
            // Not held while waiting, so that a console event can remove the temporary file.
            RegistryLock lock;
            if (gClosing) {
                err = ERROR_OPERATION_ABORTED;
                break;
            }
            if (waited == 0) Observe(SaveStep::Rename, target_);
            if (MoveFileExW(temp_.c_str(), NativeOf(target_).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                Unregister(&temp_);
                named_ = false;
                break;
            }
            err = GetLastError();
        }
        if (!HeldOpen(err) || waited >= kRenamePatienceMs) break;
        pause = std::min(pause, kRenamePatienceMs - waited);
        Sleep(pause);
        waited += pause;
        pause *= 2;
        err = 0;
    }
    if (err) {
        Discard();
        Fail(static_cast<int>(err));
    }
    committed_ = true;
}

size_t BatchFiles() { return 256; }

void RemoveLeftovers(std::span<const std::u16string>) noexcept {}

// No flush of a whole volume without administrator rights: each file is flushed on its own.
void CommitAll(std::span<AtomicFile* const> files, const std::function<void()>& ready) {
    if (ready) ready();
    for (AtomicFile* f : files) f->Commit();
}

NewTempFile::NewTempFile(std::u16string_view stem, std::u16string_view ext) : handle_(0) {
    std::error_code ec;
    std::wstring folder = std::filesystem::temp_directory_path(ec).native();
    if (ec) {
        const std::u16string reason = Reason(ec.value());
        throw FileFailure(reason, reason);
    }
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    std::wstring made;
    HANDLE h = CreateExclusive(folder + L"\\" + NativeOf(stem), NativeOf(ext), made, 0);
    path_.assign(made.begin(), made.end());
    if (h == INVALID_HANDLE_VALUE) files::Fail(u"Cannot create file", path_, static_cast<int>(GetLastError()));
    handle_ = reinterpret_cast<intptr_t>(h);
    open_ = true;
}

void NewTempFile::Discard() noexcept {
    if (open_) CloseHandle(AsHandle(handle_));
    open_ = false;
    DeleteFileW(NativeOf(path_).c_str());
}

void NewTempFile::Write(std::string_view bytes) {
    if (!WriteAllHandle(AsHandle(handle_), bytes)) Fail(static_cast<int>(GetLastError()));
}

std::u16string NewTempFile::Close() {
    open_ = false;
    if (!CloseHandle(AsHandle(handle_))) Fail(static_cast<int>(GetLastError()));
    return path_;
}

#endif

NewTempFile::~NewTempFile() {
    if (open_) Discard();
}

void NewTempFile::Fail(int err) {
    Discard();
    files::Fail(u"Cannot create file", path_, err);
}

std::u16string WriteNewTempFile(std::u16string_view stem, std::u16string_view ext, std::string_view bytes) {
    NewTempFile f(stem, ext);
    f.Write(bytes);
    return f.Close();
}

}  // namespace rs::files
