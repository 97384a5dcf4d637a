#include "Files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#endif

namespace rs::files {

#ifndef _WIN32

namespace {

// A mapping reads the system's cache of the file where it is: no fresh memory to clear and
// no copy, which is most of what loading a large sheet costs otherwise. The lease keeps that
// safe: without it, a spreadsheet saving over the file would change the sheet under a run, or
// end the program (SIGBUS) where the file got shorter.
constexpr size_t kMapFrom = size_t(8) << 20;

// A slot for each mapping, found by the signal handlers without a lock.
enum State : int { kFree, kClaimed, kLeased, kBusy, kOwn, kClosing };
struct Slot {
    std::atomic<int> state{kFree};
    char* at = nullptr;
    size_t length = 0, bytes = 0;
    int fd = -1;
    std::atomic<int> err{0};
};
constexpr int kSlots = 16;
Slot gSlots[kSlots];

// A signal of the real-time range that nothing else here uses: it tells which lease breaks.
int LeaseSignal() { return SIGRTMIN + 5; }
struct sigaction gOldBus {};
size_t gPage = 4096;  // taken once, before any handler runs

// Copies the file's bytes into fresh memory and moves that memory over the mapping in one
// step (a thread reading it sees the same bytes throughout), then lets the lease go: the
// program that wants to write goes on. Only system calls: this runs in a signal handler.
void TakeOver(Slot& s) {
    void* copy = ::mmap(nullptr, s.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    int err = copy == MAP_FAILED ? ENOMEM : 0;
    size_t got = 0;
    while (!err && got < s.bytes) {
        const ssize_t n = ::pread(s.fd, static_cast<char*>(copy) + got, s.bytes - got, static_cast<off_t>(got));
        if (n > 0) got += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else err = n < 0 ? errno : EIO;
    }
    if (!err && ::mremap(copy, s.length, s.length, MREMAP_MAYMOVE | MREMAP_FIXED, s.at) == MAP_FAILED) err = errno;
    if (err) {
        if (copy != MAP_FAILED) ::munmap(copy, s.length);
        int none = 0;
        s.err.compare_exchange_strong(none, err);
    }
    ::fcntl(s.fd, F_SETLEASE, F_UNLCK);
}

void OnLeaseBreak(int, siginfo_t* info, void*) {
    const int saved = errno;
    for (Slot& s : gSlots) {
        int leased = kLeased;
        if (!s.state.compare_exchange_strong(leased, kBusy, std::memory_order_acquire)) continue;
        const bool mine = s.fd == info->si_fd;
        if (mine) TakeOver(s);
        s.state.store(mine ? kOwn : kLeased, std::memory_order_release);
    }
    errno = saved;
}

// A page of a mapping that cannot be read: zeros from there on, and the error kept.
void OnBusError(int sig, siginfo_t* info, void* context) {
    const auto* a = static_cast<const char*>(info->si_addr);
    for (Slot& s : gSlots) {
        const int state = s.state.load(std::memory_order_acquire);
        if (state != kLeased && state != kBusy && state != kOwn) continue;
        if (a < s.at || a >= s.at + s.length) continue;
        char* from = s.at + (static_cast<size_t>(a - s.at) & ~(gPage - 1));
        ::mmap(from, static_cast<size_t>(s.at + s.length - from), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
               -1, 0);
        int none = 0;
        s.err.compare_exchange_strong(none, EIO);
        return;
    }
    // Not a sheet's: as it would have been without this handler.
    if (gOldBus.sa_flags & SA_SIGINFO) {
        if (gOldBus.sa_sigaction) return gOldBus.sa_sigaction(sig, info, context);
    } else if (gOldBus.sa_handler != SIG_DFL && gOldBus.sa_handler != SIG_IGN) {
        return gOldBus.sa_handler(sig);
    }
    ::signal(sig, SIG_DFL);  // the fault comes again, and ends the program
}

// Once; false where the lease signal is taken by something else.
bool Install() {
    static const bool ok = [] {
        gPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction old {};
        if (::sigaction(LeaseSignal(), nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
            old.sa_handler != SIG_DFL)
            return false;
        struct sigaction act {};
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_SIGINFO | SA_RESTART;
        act.sa_sigaction = OnLeaseBreak;
        if (::sigaction(LeaseSignal(), &act, nullptr) != 0) return false;
        act.sa_sigaction = OnBusError;
        act.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;
        return ::sigaction(SIGBUS, &act, &gOldBus) == 0;
    }();
    return ok;
}

Slot* Find(const void* at) {
    for (Slot& s : gSlots)
        if (s.state.load(std::memory_order_acquire) >= kLeased && s.at == at) return &s;
    return nullptr;
}

// Ends a slot's mapping: waits for a handler at work on it, lets the lease go, unmaps.
void Release(Slot& s) noexcept {
    for (;;) {
        int state = s.state.load(std::memory_order_acquire);
        if (state == kBusy) continue;  // a handler on another thread, for a moment
        if (s.state.compare_exchange_weak(state, kClosing, std::memory_order_acquire)) {
            if (state == kLeased) ::fcntl(s.fd, F_SETLEASE, F_UNLCK);
            break;
        }
    }
    ::munmap(s.at, s.length);
    ::close(s.fd);
    s.err.store(0);
    s.state.store(kFree, std::memory_order_release);
}

}  // namespace

Mapping FileReader::Map() {
    if (size_ < kMapFrom || !Install()) return {};
    Slot* slot = nullptr;
    for (Slot& s : gSlots) {
        int free = kFree;
        if (s.state.compare_exchange_strong(free, kClaimed)) {
            slot = &s;
            break;
        }
    }
    if (!slot) return {};
    Slot& s = *slot;
    struct stat st {};
    s.fd = ::fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0);
    if (s.fd < 0 || ::fstat(s.fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) < kMapFrom) {
        if (s.fd >= 0) ::close(s.fd);
        s.state.store(kFree);
        return {};
    }
    s.bytes = static_cast<size_t>(st.st_size);
    s.length = ((s.bytes + gPage - 1) & ~(gPage - 1)) + gPage;
    void* room = ::mmap(nullptr, s.length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED || ::mmap(room, s.bytes, PROT_READ, MAP_PRIVATE | MAP_FIXED, s.fd, 0) == MAP_FAILED) {
        if (room != MAP_FAILED) ::munmap(room, s.length);
        ::close(s.fd);
        s.state.store(kFree);
        return {};
    }
    s.at = static_cast<char*>(room);
    // Ready for the handler before the lease is asked for: a break may come at once.
    s.state.store(kLeased, std::memory_order_release);
    struct stat now {};
    if (::fcntl(s.fd, F_SETSIG, LeaseSignal()) != 0 || ::fcntl(s.fd, F_SETLEASE, F_RDLCK) != 0 ||
        ::fstat(s.fd, &now) != 0 || now.st_size != st.st_size) {
        // Open for writing elsewhere, a file system without leases, or changed before the lease.
        Release(s);
        return {};
    }
    return {room, s.bytes, s.length};
}

void Unmap(void* at, size_t length) noexcept {
    if (Slot* s = Find(at)) Release(*s);
    else ::munmap(at, length);
}

int MappingFailure(const void* at) noexcept {
    const Slot* s = Find(at);
    return s ? s->err.load() : 0;
}

void DropLeasesForTest(std::u16string_view path) noexcept {
    struct stat file {};
    if (::stat(ToPath(path).c_str(), &file) != 0) return;
    for (Slot& s : gSlots) {
        int leased = kLeased;
        if (!s.state.compare_exchange_strong(leased, kBusy)) continue;
        struct stat held {};
        if (::fstat(s.fd, &held) == 0 && held.st_dev == file.st_dev && held.st_ino == file.st_ino) {
            ::fcntl(s.fd, F_SETLEASE, F_UNLCK);
            s.state.store(kOwn);
        } else {
            s.state.store(kLeased);
        }
    }
}

#else  // _WIN32: a mapped file could not be saved over by the spreadsheet meanwhile.

Mapping FileReader::Map() { return {}; }
void Unmap(void*, size_t) noexcept {}
int MappingFailure(const void*) noexcept { return 0; }
void DropLeasesForTest(std::u16string_view) noexcept {}

#endif

}  // namespace rs::files
