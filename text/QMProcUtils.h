#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rs {

std::u16string ExString(std::u16string_view aStr, int Index, char16_t Delimiteur, bool SkipConsecutiveDelim);
int ExInteger(std::u16string_view aStr, int Index, char16_t Delimiteur, int DefaultVal, bool SkipConsecutiveDelim);
int RxEW_GetWordCount(std::u16string_view Chaine, char16_t Delimiteur);
bool IsNumeric(std::u16string_view Str);
std::u16string ITS(long long aInt);
int STI(std::u16string_view aStr, bool HideExcept, int DefaultReturnResult);
// A number field or cell as the generators read it: STI with errors hidden, 0 for what is none.
inline int Number(std::u16string_view s) {
    // Most cells are a few plain digits, which need neither trimming nor a test for overflow.
    if (s.empty() || s.size() > 9) return STI(s, true, 0);
    int v = 0;
    for (const char16_t c : s) {
        if (c < u'0' || c > u'9') return STI(s, true, 0);
        v = v * 10 + (c - u'0');
    }
    return v;
}
std::u16string PadR(std::u16string_view Str, int StrLength, char16_t Car);
void ReplaceChar(std::u16string& Str, char16_t OldChar, char16_t NewChar);
std::u16string DeleteChar(std::u16string_view Str, std::u16string_view CharToDelete);
std::u16string ReplaceAccents(std::u16string_view Str);
void ConvertToValidFileName(std::u16string& Str);
void DoNothing();

// Text primitives.
std::u16string Trim(std::u16string_view s);
std::u16string_view TrimmedView(std::u16string_view s);  // the same, within s
std::u16string UpperCase(std::u16string_view s);
// The one letter case of the sheets' key words: ASCII letters only.
constexpr char16_t AsciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}
// UpperCase(s) == upper, without making the copy.
constexpr bool UpperEquals(std::u16string_view s, std::u16string_view upper) {
    if (s.size() != upper.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (AsciiUpper(s[i]) != upper[i]) return false;
    return true;
}
// a == b compared as bytes: a view's == goes a character at a time.
inline bool EqualBytes(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}
int Pos(std::u16string_view sub, std::u16string_view s);  // 1-based, 0 when absent
bool StartsWith(std::u16string_view s, std::u16string_view prefix);

// Folder of a path by the platform's rule: "\" "/" ":" on Windows, "/" elsewhere.
std::u16string FolderOf(std::u16string_view path);
std::u16string FolderOfWindows(std::u16string_view path);
std::u16string FolderOfPosix(std::u16string_view path);

// Integer value by the grammar of IsNumeric; false when it does not hold.
bool ParseInteger(std::u16string_view Str, int32_t& value);

}  // namespace rs
