#pragma once
// Work beside the thread that runs a generator.
#include <cstddef>
#include <functional>
#include <thread>

namespace rs {

// A thread for work beside the saves: the command line's ending signals stay with the threads
// that save, which block them while a temporary file is named. Throws std::system_error where no
// thread can start.
std::thread SideThread(std::function<void()> work);

// Runs part(k) for each k below `parts`: the first on this thread, the others on side threads,
// or on this one where no thread can start. Returns once every part is done; a failure of a part
// is thrown here then, that of the lowest part that failed.
void InParts(size_t parts, const std::function<void(size_t)>& part);

}  // namespace rs
