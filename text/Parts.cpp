/*
 * Starts threads, which block signals outside Windows, and spreads numbered work over them,
 * keeping each part's failure so that the join comes first and the throw last.
 */
#include "Parts.h"

#include <exception>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace rs {

std::thread SideThread(std::function<void()> work) {
    return std::thread([work = std::move(work)] {
#ifndef _WIN32
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
#endif
        work();
    });
}

void InParts(size_t parts, const std::function<void(size_t)>& part) {
    // One slot a part, so the threads write without a lock.
    std::vector<std::exception_ptr> failed(parts);
    const auto run = [&](size_t k) {
        try {
            part(k);
        } catch (...) {
            failed[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (size_t k = 1; k < parts; ++k) {
        try {
            threads.push_back(SideThread([&run, k] { run(k); }));
        } catch (const std::system_error&) {
            run(k);  // no thread to spare
        }
    }
    if (parts > 0) run(0);
    // The threads hold references to run and failed, so they must end before this frame does.
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

}  // namespace rs
