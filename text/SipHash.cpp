/*
 * Draws a 128-bit hash key from std::random_device, joining two draws into each half.
 */
#include "SipHash.h"

#include <random>

namespace rs {

SipKey RandomSipKey() {
    std::random_device rd;
    const auto word = [&rd] { return static_cast<uint64_t>(rd()) << 32 | rd(); };
    SipKey k;
    k.k0 = word();
    k.k1 = word();
    return k;
}

}  // namespace rs
