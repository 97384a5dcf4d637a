#include "Fields.h"

#include "Simd.h"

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
    simd::ForEachEqual(p, n, d, delimiterAt);
    if (n > start) spans_.emplace_back(start, n - start);
}

}  // namespace rs
