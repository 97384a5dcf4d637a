#include "Fields.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define ROWSMITH_SSE2 1
#endif

namespace rs {

void Fields::Split(std::u16string_view line, char16_t delim) {
    // A delimiter set only holds codes 0..255, compared by the low 8 bits of the delimiter.
    const char16_t d = static_cast<char16_t>(delim & 0xFF);
    line_ = line;
    spans_.clear();
    const char16_t* p = line.data();
    const size_t n = line.size();
    size_t start = 0;  // where the next word may begin
    auto delimiterAt = [&](size_t pos) {
        if (pos > start) spans_.emplace_back(start, pos - start);
        start = pos + 1;
    };
    size_t i = 0;
#ifdef ROWSMITH_SSE2
    // Eight characters at a time: only the delimiters cost a step of their own.
    const __m128i needle = _mm_set1_epi16(static_cast<short>(d));
    for (; i + 8 <= n; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, needle)));
        while (mask) {
            delimiterAt(i + static_cast<size_t>(__builtin_ctz(mask)) / 2);
            mask &= mask - 1;
            mask &= mask - 1;  // two mask bits per character
        }
    }
#endif
    for (; i < n; ++i)
        if (p[i] == d) delimiterAt(i);
    if (n > start) spans_.emplace_back(start, n - start);
}

}  // namespace rs
