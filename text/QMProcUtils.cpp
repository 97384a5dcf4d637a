/*
 * Cuts delimited text into words and numbers, turns integers into text and back, and cleans
 * strings for padding, file names and folders. Nothing here keeps state between calls, so they may
 * come in any order. Of the two integer readers, ParseInteger also takes a plus sign and
 * hexadecimal and reports failure as false, while STI takes decimal digits and a minus sign and
 * falls back to a default or throws.
 */
#include "QMProcUtils.h"

#include "Failure.h"
#include "RxStrUtils.h"

#include <array>

namespace rs {

std::u16string ExString(std::u16string_view aStr, int Index, char16_t Delimiteur, bool SkipConsecutiveDelim) {
    CharSet set;
    set.set(Delimiteur & 0xFF);
    return ExtractWord(Index, aStr, set, SkipConsecutiveDelim);
}

int ExInteger(std::u16string_view aStr, int Index, char16_t Delimiteur, int DefaultVal, bool SkipConsecutiveDelim) {
    int32_t v;
    if (ParseInteger(Trim(ExString(aStr, Index, Delimiteur, SkipConsecutiveDelim)), v)) return v;
    return DefaultVal;
}

// Counts delimiters and adds one for text after the last of them: "a;b" gives 2, and so does
// "a;b;", since a delimiter at the end opens no further word. Empty text gives 0, text without a
// delimiter 1.
int RxEW_GetWordCount(std::u16string_view Chaine, char16_t Delimiteur) {
    long long count = 0;
    for (char16_t c : Chaine) count += c == Delimiteur;
    if (count > 0 && Chaine.back() != Delimiteur) ++count;
    if (count == 0) return Chaine.empty() ? 0 : 1;
    return static_cast<int>(count);
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
    if (IsDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

// Leading spaces are skipped but trailing ones fail, so ExInteger trims first. value is written
// only on success.
bool ParseInteger(std::u16string_view s, int32_t& value) {
    size_t i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) minus = s[i++] == u'-';
    size_t prefix = 0;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) prefix = 1;
    else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) prefix = 2;
    if (prefix) {
        i += prefix;
        if (i >= s.size()) return false;
        uint64_t bits = 0;
        int significant = 0;
        for (; i < s.size(); ++i) {
            const int h = HexValue(s[i]);
            if (h < 0) return false;
            // Leading zeros do not count towards the eight digits that fill 32 bits: $00000000FF
            // is still 255.
            if (significant || h) ++significant;
            if (significant > 8) return false;
            bits = bits * 16 + static_cast<uint64_t>(h);
        }
        const uint32_t u = static_cast<uint32_t>(bits);
        // The bits are taken as they stand, so $FFFFFFFF gives -1, and so does -$1; negating
        // unsigned wraps without overflow.
        value = static_cast<int32_t>(minus ? 0u - u : u);
        return true;
    }
    if (i >= s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        v = v * 10 + (s[i] - u'0');
        // One more than the largest int passes here so that a minus sign can still make
        // -2147483648 of it; without the sign the later test refuses it. Testing after each digit
        // keeps v far from overflow.
        if (v > 2147483648LL) return false;
    }
    if (minus) v = -v;
    if (v > 2147483647LL) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool IsNumeric(std::u16string_view Str) {
    int32_t v;
    return ParseInteger(Str, v);
}

std::u16string ITS(long long aInt) {
    char16_t buf[24];
    int n = 0;
    // Negating as unsigned also works for the lowest long long, whose magnitude no long long
    // holds.
    unsigned long long u = aInt < 0 ? 0ULL - static_cast<unsigned long long>(aInt)
                                    : static_cast<unsigned long long>(aInt);
    // The test comes last so that 0 still gives one digit; digits arrive lowest first and are
    // copied out backwards.
    do {
        buf[n++] = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u);
    std::u16string out;
    out.reserve(static_cast<size_t>(n) + 1);
    if (aInt < 0) out.push_back(u'-');
    while (n) out.push_back(buf[--n]);
    return out;
}

// A character other than a digit or minus gives the default even when HideExcept is false; "1-2",
// blanks alone or a number out of range get past that scan, and these throw unless HideExcept is
// set.
int STI(std::u16string_view aStr, bool HideExcept, int DefaultReturnResult) {
    if (aStr.empty()) return DefaultReturnResult;
    const std::u16string_view T = TrimmedView(aStr);
    for (char16_t c : T)
        if (!IsDigit(c) && c != u'-') return DefaultReturnResult;
    // Decimal only: at most one minus sign, in front, then digits.
    bool ok = !T.empty();
    size_t i = 0;
    if (ok && T[0] == u'-') i = 1;
    ok = ok && i < T.size();
    int64_t v = 0;
    for (size_t k = i; ok && k < T.size(); ++k) {
        if (!IsDigit(T[k])) ok = false;
        else if ((v = v * 10 + (T[k] - u'0')) > 2147483648LL) ok = false;
    }
    if (ok && i) v = -v;
    if (ok && v > 2147483647LL) ok = false;
    if (ok) return static_cast<int>(v);
    if (HideExcept) return DefaultReturnResult;
    throw Failure(u"'" + std::u16string(T) + u"' is not a valid integer value");
}

// Text already longer than a positive StrLength comes back whole, not cut.
std::u16string PadR(std::u16string_view Str, int StrLength, char16_t Car) {
    if (StrLength <= 0) return {};
    std::u16string out(Str);
    if (out.size() < static_cast<size_t>(StrLength)) out.append(static_cast<size_t>(StrLength) - out.size(), Car);
    return out;
}

void ReplaceChar(std::u16string& Str, char16_t OldChar, char16_t NewChar) {
    for (auto& c : Str)
        if (c == OldChar) c = NewChar;
}

std::u16string DeleteChar(std::u16string_view Str, std::u16string_view CharToDelete) {
    std::u16string out(Str);
    // Anything but exactly one character to delete leaves the text unchanged.
    if (CharToDelete.size() != 1) return out;
    std::erase(out, CharToDelete[0]);
    return out;
}

namespace {

constexpr std::array<char16_t, 256> MakeAccentTable() {
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<char16_t>(i);
    struct Fold {
        char16_t from;
        char16_t to;
    };
    constexpr Fold folds[] = {
        {u'\u00E0', u'a'}, {u'\u00E2', u'a'}, {u'\u00E4', u'a'}, {u'\u00E8', u'e'}, {u'\u00E9', u'e'},
        {u'\u00EA', u'e'}, {u'\u00EB', u'e'}, {u'\u00EE', u'i'}, {u'\u00EF', u'i'}, {u'\u00F4', u'o'},
        {u'\u00F6', u'o'}, {u'\u00F9', u'u'}, {u'\u00FB', u'u'}, {u'\u00FC', u'u'}, {u'\u00E7', u'c'},
        {u'\u00C2', u'A'}, {u'\u00C4', u'A'}, {u'\u00CA', u'E'}, {u'\u00CB', u'E'}, {u'\u00CE', u'I'},
        {u'\u00CF', u'I'}, {u'\u00D4', u'O'}, {u'\u00D6', u'O'}, {u'\u00DB', u'U'}, {u'\u00DC', u'U'},
    };
    for (const auto& f : folds) t[f.from] = f.to;
    return t;
}
constexpr auto kAccents = MakeAccentTable();

}  // namespace

std::u16string ReplaceAccents(std::u16string_view Str) {
    std::u16string out;
    out.reserve(Str.size());
    for (char16_t c : Str) {
        // The fold comes before the range test, which would otherwise drop the accented letters;
        // what has no fold and lies outside 32 to 126 is lost, so "Señor" becomes "Seor".
        if (c < 256) c = kAccents[c];
        if (c >= 32 && c <= 126) out.push_back(c);
    }
    return out;
}

void ConvertToValidFileName(std::u16string& Str) {
    Str = ReplaceAccents(Str);
    for (auto& c : Str) {
        switch (c) {
            case u'"':
            case u'$':
            case u'*':
            case u'/':
            case u':':
            case u'<':
            case u'>':
            case u'?':
            case u'\\':
            case u'|': c = u'_'; break;
            default: break;
        }
    }
}

void DoNothing() {}

// Drops every character up to 32 at both ends, so tabs and line ends go as well as spaces. The
// result points into the caller's text and must not outlive it.
std::u16string_view TrimmedView(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= 32) ++b;
    while (e > b && s[e - 1] <= 32) --e;
    return s.substr(b, e - b);
}

std::u16string Trim(std::u16string_view s) { return std::u16string(TrimmedView(s)); }

std::u16string UpperCase(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = AsciiUpper(c);
    return out;
}

// An empty sub is found at once and gives 1.
int Pos(std::u16string_view sub, std::u16string_view s) {
    const size_t p = s.find(sub);
    return p == std::u16string_view::npos ? 0 : static_cast<int>(p + 1);
}

bool StartsWith(std::u16string_view s, std::u16string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

namespace {

std::u16string FolderBy(std::u16string_view path, std::u16string_view seps) {
    const size_t p = path.find_last_of(seps);
    if (p == std::u16string_view::npos) return {};
    // The last separator stays when it is the root ("C:\", "/").
    const bool keep = path[p] == u':' || p == 0 || seps.find(path[p - 1]) != std::u16string_view::npos;
    // For "C:\a.txt" by the Windows rule p is 2 with ":" before it, so three characters stay,
    // "C:\"; for "C:\d\a.txt" p is 4 and "C:\d" is left.
    return std::u16string(path.substr(0, keep ? p + 1 : p));
}

}  // namespace

std::u16string FolderOfWindows(std::u16string_view path) { return FolderBy(path, u"\\/:"); }
std::u16string FolderOfPosix(std::u16string_view path) { return FolderBy(path, u"/"); }

std::u16string FolderOf(std::u16string_view path) {
#ifdef _WIN32
    return FolderOfWindows(path);
#else
    return FolderOfPosix(path);
#endif
}

}  // namespace rs
