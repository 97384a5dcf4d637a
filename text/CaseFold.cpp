/*
 * Folds and compares UTF-16 text without regard to case. Both string functions rest on the code
 * point FoldCase(), a binary search in kFolds, which must therefore be sorted by from. ASCII skips
 * the search, and a surrogate pair is joined first.
 */
#include "CaseFold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace rs {

namespace {

struct FoldPair {
    uint32_t from;
    uint32_t to;
};
constexpr FoldPair kFolds[] = {
#include "CaseFoldTable.inc"
};

char16_t FoldBmp(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return static_cast<char16_t>(FoldCase(static_cast<char32_t>(c)));
}

}  // namespace

char32_t FoldCase(char32_t c) {
    const auto it = std::lower_bound(std::begin(kFolds), std::end(kFolds), static_cast<uint32_t>(c),
                                     [](const FoldPair& p, uint32_t v) { return p.from < v; });
    return (it != std::end(kFolds) && it->from == c) ? static_cast<char32_t>(it->to) : c;
}

std::u16string FoldCase(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // D801 DC00 is 0x10000 + (1 << 10) + 0 = U+10400, which folds to U+10428 and goes out
            // as D801 DC28. An unpaired surrogate goes to FoldBmp() as it stands.
            char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            cp = FoldCase(cp) - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            ++i;
        } else {
            out.push_back(FoldBmp(c));
        }
    }
    return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        // Simple folding keeps BMP in BMP except a few pairs; compare folded forms.
        return FoldCase(a) == FoldCase(b);
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        // From 0xD800 up a unit may be half of a pair, which only the folding of the whole string
        // joins.
        if (a[i] >= 0xD800 || b[i] >= 0xD800 || FoldBmp(a[i]) != FoldBmp(b[i])) return FoldCase(a) == FoldCase(b);
    }
    return true;
}

}  // namespace rs
