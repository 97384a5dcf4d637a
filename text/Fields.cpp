#include "Fields.h"

namespace rs {

void Fields::Split(std::u16string_view line, char16_t delim) {
    // A delimiter set only holds codes 0..255, compared by the low 8 bits of the delimiter.
    const char16_t d = static_cast<char16_t>(delim & 0xFF);
    line_ = line;
    spans_.clear();
    const size_t n = line.size();
    size_t i = 0;
    while (i < n) {
        while (i < n && line[i] == d) ++i;
        if (i >= n) break;
        const size_t b = i;
        while (i < n && line[i] != d) ++i;
        spans_.emplace_back(b, i - b);
    }
}

}  // namespace rs
