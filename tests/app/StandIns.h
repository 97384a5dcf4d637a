#pragma once
// Handles on the stand-in generators of the window tests.
#include <atomic>

namespace rs::test {

// While set, the stand-in "test-weather2" holds its run; it counts the runs that started.
extern std::atomic<bool> gHoldWeather2;
extern std::atomic<int> gWeather2Runs;

}  // namespace rs::test
