#include "Fields.h"

#include "Sheet.h"
#include "Simd.h"

#include <algorithm>
#include <bit>

namespace rs {

void Fields::Split(std::u16string_view line, char16_t delim) {
    line_ = line;
    owned_ = false;
    SplitText(delim);
}

void Fields::Split(std::u16string&& line, char16_t delim) {
    own_ = std::move(line);
    owned_ = true;
    SplitText(delim);
}

void Fields::Read(const Sheet& sheet, long long index, char16_t delim) {
    sheet.Read(index, own_);
    owned_ = true;
    SplitText(delim);
}

void Fields::SplitText(char16_t delim) {
    // A delimiter set only holds codes 0..255, compared by the low 8 bits of the delimiter.
    const char16_t d = static_cast<char16_t>(delim & 0xFF);
    const std::u16string_view line = Text();
    const char16_t* const p = line.data();
    const size_t n = line.size();
    // Every delimiter's position, after a -1 that stands for one before the start; a delimiter
    // after a delimiter (or at the start) is a run, rare in sheets, and asks for the words'
    // own bounds.
    size_t k = 1;
    unsigned after = 1, runs = 0;  // after: the character before was a delimiter
    const auto room = [&](size_t more) {
        if (cuts_.size() < k + more) cuts_.resize(std::max<size_t>(64, 2 * (k + more)));
    };
    room(1);
    cuts_[0] = static_cast<size_t>(-1);
    // m: the delimiters among `width` characters from `at`.
    const auto block = [&](size_t at, unsigned m, unsigned width) {
        runs |= m & (m << 1 | after);
        after = m >> (width - 1) & 1;
        for (unsigned b = m; b; b &= b - 1) cuts_[k++] = at + static_cast<size_t>(std::countr_zero(b));
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        room(16);
        block(i, simd::EqualMask16(p + i, d), 16);
    }
    if (i < n) {
        room(16 + 1);
        const auto rest = static_cast<unsigned>(n - i);
        unsigned m = 0;
        if (n >= 16) {
            m = simd::EqualMask16(p + n - 16, d) >> (16 - rest);  // the last sixteen, less what is done
        } else {
            for (unsigned j = 0; j < rest; ++j) m |= static_cast<unsigned>(p[i + j] == d) << j;
        }
        block(i, m, rest);
    }
    if (!after) cuts_[k++] = n;
    count_ = k - 1;
    runs_ = runs != 0;
    if (!runs_) return;
    // Words between the delimiters, each as its start and end.
    if (words_.size() < 2 * count_) words_.resize(2 * count_);
    size_t w = 0;
    for (size_t c = 1; c < k; ++c) {
        const size_t start = cuts_[c - 1] + 1, end = cuts_[c];
        if (end == start) continue;
        words_[2 * w] = start;
        words_[2 * w + 1] = end;
        ++w;
    }
    count_ = w;
}

}  // namespace rs
