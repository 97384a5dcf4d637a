/*
 * Makes an interrupted run drop its temporary files before the process ends. InstallSignalHandlers
 * registers one callback, which discards the files first and then exits without returning to the
 * interrupted work. The POSIX branch gets the signal number from the system, while the Windows
 * branch looks it up in a table by console event.
 */
#include "Signals.h"

#include "text/Files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace rs::cli {

#ifndef _WIN32

namespace {

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnEndingSignal(int sig) {
    files::DiscardTemporaries();
    // _exit runs no atexit handlers and flushes no streams, neither of which is allowed inside a
    // signal handler.
    _exit(128 + sig);
}

}  // namespace

void InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    // All ending signals are blocked while the handler runs, so a second one cannot interrupt the
    // clean-up.
    for (const int sig : kEnding) sigaddset(&sa.sa_mask, sig);
    for (const int sig : kEnding) {
        struct sigaction old {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}

#else

namespace {

// The console events with the numbers of the signals they stand for.
struct EventSignal {
    DWORD event;
    int signal;
};
constexpr EventSignal kEvents[] = {
    {CTRL_C_EVENT, 2},       {CTRL_BREAK_EVENT, 21},    {CTRL_CLOSE_EVENT, 1},
    {CTRL_LOGOFF_EVENT, 15}, {CTRL_SHUTDOWN_EVENT, 15},
};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    for (const EventSignal& e : kEvents)
        if (e.event == event) {
            files::DiscardTemporaries();
            ExitProcess(static_cast<UINT>(128 + e.signal));
        }
    return FALSE;
}

}  // namespace

void InstallSignalHandlers() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

#endif

}  // namespace rs::cli
