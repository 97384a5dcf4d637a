/*
 * Finds the N-th word by scanning from the start of the text, then copies it up to the next
 * delimiter; a word that is not there gives position 0 and an empty string.
 */
#include "RxStrUtils.h"

namespace rs {

namespace {
bool IsDelim(char16_t c, const CharSet& d) { return c < 256 && d[c]; }
}  // namespace

int WordPosition(int N, std::u16string_view S, const CharSet& WordDelims, bool SkipConsecutiveDelim) {
    const size_t L = S.size();
    int Count = 0;
    size_t I = 0;  // 0-based here, 1-based in the result
    while (I < L && Count != N) {
        if (SkipConsecutiveDelim) {
            while (I < L && IsDelim(S[I], WordDelims)) ++I;
        } else if (Count > 0 && I < L && IsDelim(S[I], WordDelims)) {
            // Steps over one delimiter only, so empty words count: in "a;;b" word 2 is empty at
            // position 3 and word 3 is "b" at 4.
            ++I;
        }
        if (I < L) ++Count;
        if (Count == N) return static_cast<int>(I + 1);
        while (I < L && !IsDelim(S[I], WordDelims)) ++I;
    }
    return 0;
}

std::u16string ExtractWord(int N, std::u16string_view S, const CharSet& WordDelims, bool SkipConsecutiveDelim) {
    const int pos = WordPosition(N, S, WordDelims, SkipConsecutiveDelim);
    if (pos == 0) return {};
    size_t end = static_cast<size_t>(pos - 1);
    while (end < S.size() && !IsDelim(S[end], WordDelims)) ++end;
    return std::u16string(S.substr(static_cast<size_t>(pos - 1), end - static_cast<size_t>(pos - 1)));
}

}  // namespace rs
