#pragma once
#include <bitset>
#include <string>
#include <string_view>

namespace rs {

// Characters 0..255 that separate words; a character above 255 is never one.
using CharSet = std::bitset<256>;

int WordPosition(int N, std::u16string_view S, const CharSet& WordDelims, bool SkipConsecutiveDelim);
std::u16string ExtractWord(int N, std::u16string_view S, const CharSet& WordDelims, bool SkipConsecutiveDelim);

}  // namespace rs
