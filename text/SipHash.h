#pragma once
// SipHash-c-d (Aumasson and Bernstein): a keyed hash. Without the key nobody can foresee
// which texts share a hash, so texts from a sheet cannot be made to pile into one slot of a
// table. Fed 64-bit little-endian words, as the bytes of a message.
#include <cstddef>
#include <cstdint>

namespace rs {

struct SipKey {
    uint64_t k0 = 0, k1 = 0;
};

// A fresh key from the system's random source.
SipKey RandomSipKey();

template <int C, int D>
class SipHash {
public:
    explicit SipHash(SipKey k)
        : v0_(k.k0 ^ 0x736f6d6570736575ULL),
          v1_(k.k1 ^ 0x646f72616e646f6dULL),
          v2_(k.k0 ^ 0x6c7967656e657261ULL),
          v3_(k.k1 ^ 0x7465646279746573ULL) {}

    // Eight bytes of the message, the first in the low byte.
    void Word(uint64_t m) {
        v3_ ^= m;
        for (int i = 0; i < C; ++i) Round();
        v0_ ^= m;
        bytes_ += 8;
    }

    // The last 0 to 7 bytes of the message in the low bytes of tail (the rest zero).
    uint64_t Finish(uint64_t tail, size_t tailBytes) {
        const uint64_t b = static_cast<uint64_t>(bytes_ + tailBytes) << 56 | tail;
        v3_ ^= b;
        for (int i = 0; i < C; ++i) Round();
        v0_ ^= b;
        v2_ ^= 0xff;
        for (int i = 0; i < D; ++i) Round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    static uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
    void Round() {
        v0_ += v1_;
        v1_ = Rotl(v1_, 13) ^ v0_;
        v0_ = Rotl(v0_, 32);
        v2_ += v3_;
        v3_ = Rotl(v3_, 16) ^ v2_;
        v0_ += v3_;
        v3_ = Rotl(v3_, 21) ^ v0_;
        v2_ += v1_;
        v1_ = Rotl(v1_, 17) ^ v2_;
        v2_ = Rotl(v2_, 32);
    }

    uint64_t v0_, v1_, v2_, v3_;
    size_t bytes_ = 0;
};

}  // namespace rs
