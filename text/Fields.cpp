#include "Fields.h"

#include "Sheet.h"
#include "Simd.h"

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
    spans_.clear();
    size_t start = 0;  // where the next word may begin
    simd::ForEachEqual(line.data(), line.size(), d, [&](size_t pos) {
        if (pos > start) spans_.emplace_back(start, pos - start);
        start = pos + 1;
    });
    if (line.size() > start) spans_.emplace_back(start, line.size() - start);
}

}  // namespace rs
