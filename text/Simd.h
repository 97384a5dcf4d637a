#pragma once
// Every vector loop of the program, each beside the plain loop that gives the same result.
// ROWSMITH_NO_SIMD (on in the sanitizer build) keeps only the plain loops, so they are tested too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) && !defined(ROWSMITH_NO_SIMD)
#include <emmintrin.h>
#define ROWSMITH_SSE2 1
#endif

namespace rs::simd {

// Bits of the line ends in the 64 bytes at p: bit i of cr where p[i] is a CR, of lf where an LF.
inline void LineEnds64(const char* p, uint64_t& cr, uint64_t& lf) {
#ifdef ROWSMITH_SSE2
    const __m128i r = _mm_set1_epi8('\r'), n = _mm_set1_epi8('\n');
    cr = lf = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        cr |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, r)))) << (16 * k);
        lf |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, n)))) << (16 * k);
    }
#else
    cr = lf = 0;
    for (unsigned i = 0; i < 64; ++i) {
        cr |= static_cast<uint64_t>(p[i] == '\r') << i;
        lf |= static_cast<uint64_t>(p[i] == '\n') << i;
    }
#endif
}

// Bit i set where p[i] == d, for the sixteen characters at p.
inline unsigned EqualMask16(const char16_t* p, char16_t d) {
#ifdef ROWSMITH_SSE2
    const __m128i needle = _mm_set1_epi16(static_cast<short>(d));
    const __m128i lo = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), needle);
    const __m128i hi = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), needle);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
#else
    unsigned m = 0;
    for (unsigned i = 0; i < 16; ++i) m |= static_cast<unsigned>(p[i] == d) << i;
    return m;
#endif
}

// Whether the block functions below do anything; without vectors they always decline.
#ifdef ROWSMITH_SSE2
inline constexpr bool kVectors = true;
#else
inline constexpr bool kVectors = false;
#endif

// Widens sixteen bytes to out when all are ASCII; false, nothing written, otherwise.
inline bool WidenAscii16(const unsigned char* in, char16_t* out) {
#ifdef ROWSMITH_SSE2
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    if (_mm_movemask_epi8(b)) return false;
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(b, zero));
    return true;
#else
    (void)in;
    (void)out;
    return false;
#endif
}

// Narrows eight characters to out when all are ASCII (and, with noCR, none is a CR); false,
// nothing written, otherwise. Without vectors always false: the caller's own loop serves.
inline bool NarrowAscii8(const char16_t* in, char* out, bool noCR) {
#ifdef ROWSMITH_SSE2
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80)), cr = _mm_set1_epi16(u'\r');
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const bool ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(c, high), _mm_setzero_si128())) == 0xFFFF;
    if (!ascii || (noCR && _mm_movemask_epi8(_mm_cmpeq_epi16(c, cr)))) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(c, c));
    return true;
#else
    (void)in;
    (void)out;
    (void)noCR;
    return false;
#endif
}

// Bytes a vector store of NarrowJoined may write past the end of what it returns.
#ifdef ROWSMITH_SSE2
inline constexpr size_t kNarrowSlack = 16;
#else
inline constexpr size_t kNarrowSlack = 0;
#endif

// Writes the parts one after another as their bytes to out and returns the end when every
// character is ASCII; nullptr otherwise, and the bytes written are of no use. out needs room for
// the parts' characters and kNarrowSlack bytes more. Nothing is read past a part's end.
inline char* NarrowJoined(const std::u16string_view* parts, size_t count, char* out) {
#ifdef ROWSMITH_SSE2
    __m128i acc = _mm_setzero_si128();
    unsigned few = 0;  // what parts of one to three characters hold
    for (size_t k = 0; k < count; ++k) {
        const char16_t* p = parts[k].data();
        const size_t n = parts[k].size();
        if (n >= 8) {
            for (size_t i = 0; i + 8 <= n; i += 8) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                acc = _mm_or_si128(acc, c);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(c, c));
            }
            // The last eight again, overlapping what is written.
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 8));
            acc = _mm_or_si128(acc, c);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n - 8), _mm_packus_epi16(c, c));
        } else if (n >= 4) {
            // The first four and the last four.
            const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 4));
            acc = _mm_or_si128(acc, _mm_or_si128(a, b));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, a));
            const int wb = _mm_cvtsi128_si32(_mm_packus_epi16(b, b));
            std::memcpy(out + n - 4, &wb, 4);
        } else if (n > 0) {
            // The first, middle and last cover one to three.
            const unsigned a = p[0], b = p[n / 2], c = p[n - 1];
            few |= a | b | c;
            out[0] = static_cast<char>(a);
            out[n / 2] = static_cast<char>(b);
            out[n - 1] = static_cast<char>(c);
        }
        out += n;
    }
    acc = _mm_or_si128(acc, _mm_cvtsi32_si128(static_cast<int>(few)));
    const __m128i high = _mm_and_si128(acc, _mm_set1_epi16(static_cast<short>(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF ? out : nullptr;
#else
    unsigned any = 0;
    for (size_t k = 0; k < count; ++k) {
        for (const char16_t c : parts[k]) {
            any |= c;
            *out++ = static_cast<char>(c);
        }
    }
    return any < 0x80 ? out : nullptr;
#endif
}

}  // namespace rs::simd
