#include "text/Fields.h"
#include "text/QMProcUtils.h"
#include "text/RxStrUtils.h"
#include "text/SipHash.h"
#include "text/CaseFold.h"
#include "text/Failure.h"
#include "text/Utf.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace rs;

namespace {

struct FieldCase {
    std::u16string text;
    int index;
    std::u16string skip;  // skip mode
    std::u16string cell;  // cell mode
};

TEST(ExString, SkipAndCellModes) {
    const FieldCase cases[] = {
        {u";;a;b", 1, u"a", u""},
        {u";;a;b", 2, u"b", u""},
        {u";;a;b", 3, u"", u"a"},
        {u";;a;b", 4, u"", u"b"},
        {u"a;;b;", 1, u"a", u"a"},
        {u"a;;b;", 2, u"b", u""},
        {u"a;;b;", 3, u"", u"b"},
        {u"a;;b;", 4, u"", u""},
        {u"a;b", 0, u"", u""},
        {u"a;b", -1, u"", u""},
        {u"a;b", 3, u"", u""},
        {u"", 1, u"", u""},
        {u" a ; b", 1, u" a ", u" a "},
        {u"x\u013By;z", 1, u"x\u013By", u"x\u013By"},  // low byte 0x3B is no delimiter above 255
        {u";", 1, u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text) + " #" + std::to_string(c.index));
        EXPECT_EQ(ExString(c.text, c.index, u';', true), c.skip);
        EXPECT_EQ(ExString(c.text, c.index, u';', false), c.cell);
    }
}

TEST(ExString, DelimiterIsReducedToLowByte) {
    // U+013B reduces to ';' in the delimiter set, so it splits at ';'.
    EXPECT_EQ(ExString(u"a;b", 2, u'\u013B', true), u"b");
}

// A row of fewer than `longest` characters drawn from the alphabet.
std::u16string RandomRow(std::mt19937& gen, std::u16string_view alphabet, unsigned longest) {
    std::u16string s;
    const unsigned len = gen() % longest;
    for (unsigned i = 0; i < len; ++i) s.push_back(alphabet[gen() % alphabet.size()]);
    return s;
}

TEST(Fields, MatchesExStringInSkipMode) {
    std::mt19937 gen(7);
    for (int round = 0; round < 2000; ++round) {
        const std::u16string s = RandomRow(gen, u";;;ab \u00E9\u013B", 12);
        const Fields f(s);
        for (int n = -1; n <= 8; ++n) ASSERT_EQ(f[n], ExString(s, n, u';', true)) << ToUtf8(s) << " #" << n;
    }
}

// Rows longer than the splitter's blocks: words and runs of delimiters across their edges.
TEST(Fields, MatchesExStringAcrossBlocks) {
    std::mt19937 gen(11);
    const char16_t alphabet[] = u";ab;\u013B;x";
    for (int round = 0; round < 3000; ++round) {
        std::u16string s;
        const int len = static_cast<int>(gen() % 70);
        const unsigned spread = 1 + round % 7;  // fewer delimiters in later rounds
        for (int i = 0; i < len; ++i) s.push_back(gen() % spread == 0 ? u';' : alphabet[gen() % 7]);
        Fields f;
        f.Split(std::u16string(len / 2, u'q') + u';');  // a row before leaves nothing behind
        f.Split(s);
        int words = 0;
        while (!ExString(s, words + 1, u';', true).empty()) ++words;
        ASSERT_EQ(f.Count(), words) << ToUtf8(s);
        for (int n = -1; n <= words + 2; ++n) ASSERT_EQ(f[n], ExString(s, n, u';', true)) << ToUtf8(s) << " #" << n;
    }
}

TEST(Fields, HugeRowOfSeparatorsSplitsOnce) {
    const std::u16string s(1000000, u';');
    const Fields f(s);
    EXPECT_EQ(f.Count(), 0);
    EXPECT_EQ(f[500000], u"");
}

// The padded readers give the fields Fields gives: runs of delimiters at either end, empty
// rows, rows of only delimiters, rows shorter and longer than a window, fields across windows,
// characters whose low byte is a delimiter's, and columns before, beyond and twice in the row.
TEST(Fields, PaddedReadersMatchFields) {
    const std::u16string rows[] = {
        u"",
        u";",
        std::u16string(15, u';'),
        std::u16string(16, u';'),
        std::u16string(40, u';'),
        u"a",
        u"a;b;c",
        u";;a;;b;;;c;",
        u";;;;;;;;;;;;;;;;x",
        u";;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;y;z",
        u"abcdefghijklmnopqrstuvwxyz;1;2",
        u"0123456789abcde;f",
        u"0123456789abcdef;g",
        u"0123456789abcdefg;h;;",
        std::u16string(50, u'w') + u";" + std::u16string(17, u'v') + u";;" + std::u16string(3, u'u'),
        u"x\u013By;\u00E9;\u013B;;\u013B\u013B",
        u" a ; b ;  ",
        u"NULL;;-1;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;last",
    };
    const std::array<int, 4> columns[] = {
        {1, 2, 3, 4}, {4, 3, 2, 1}, {2, 2, 5, 1}, {0, -1, 1, 3}, {7, 30, 100, 2}, {3, 0, 3, 6},
    };
    for (const std::u16string& row : rows) {
        SCOPED_TRACE(ToUtf8(row));
        const Fields f(row);
        const std::u16string padded = row + std::u16string(kPadding, u';');
        for (const auto& wanted : columns) {
            const auto found = FieldFinder<4>(wanted).Find(padded);
            for (size_t k = 0; k < wanted.size(); ++k) EXPECT_EQ(found[k], f[wanted[k]]) << "#" << wanted[k];
            for (const int n : wanted) EXPECT_EQ(FieldFinder<1>({n}).Find(padded)[0], f[n]) << "#" << n;
        }
        size_t pos = 0;
        for (int n = 1; n <= f.Count() + 2; ++n) EXPECT_EQ(NextPaddedField(padded, pos), f[n]) << "#" << n;
    }
}

TEST(Fields, PaddedReadersMatchFieldsOnRandomRows) {
    std::mt19937 gen(13);
    for (int round = 0; round < 3000; ++round) {
        const std::u16string s = RandomRow(gen, u";;ab\u013B\u00E9x", 70);
        const Fields f(s);
        const std::u16string padded = s + std::u16string(kPadding, u';');
        std::array<int, 3> wanted;
        for (int& w : wanted) w = static_cast<int>(gen() % 30) - 1;
        const auto found = FieldFinder<3>(wanted).Find(padded);
        for (size_t k = 0; k < wanted.size(); ++k) ASSERT_EQ(found[k], f[wanted[k]]) << ToUtf8(s) << " #" << wanted[k];
        size_t pos = 0;
        for (int n = 1; n <= f.Count() + 1; ++n)
            ASSERT_EQ(NextPaddedField(padded, pos), f[n]) << ToUtf8(s) << " #" << n;
    }
}

TEST(WordCount, CountsEmptyCells) {
    const std::pair<std::u16string, int> cases[] = {
        {u"a;b", 2}, {u"a;b;", 2}, {u"a;;b", 3},  {u";a", 2},    {u";", 1},
        {u"abc", 1}, {u"", 0},     {u";;a;b", 4}, {u"a;;b;", 3}, {u"A;B;C;;;", 5},
    };
    for (const auto& [s, n] : cases) EXPECT_EQ(RxEW_GetWordCount(s, u';'), n) << ToUtf8(s);
}

TEST(ExInteger, ParsesTrimmedField) {
    EXPECT_EQ(ExInteger(u"x; 12 ;y", 2, u';', 0, true), 12);
    EXPECT_EQ(ExInteger(u"x;1a", 2, u';', 0, true), 0);
    EXPECT_EQ(ExInteger(u"x;$1F", 2, u';', 0, true), 31);
    EXPECT_EQ(ExInteger(u"x", 2, u';', 5, true), 5);
}

TEST(IsNumeric, Grammar) {
    const std::pair<std::u16string, bool> cases[] = {
        {u" 12", true},        {u"12 ", false},        {u"", false},           {u"-2147483648", true},
        {u"2147483647", true}, {u"2147483648", false}, {u"+5", true},          {u"-", false},
        {u"+", false},         {u"$1F", true},         {u"x1f", true},         {u"X1F", true},
        {u"0x1F", true},       {u"0X1f", true},        {u"$", false},          {u"0x", false},
        {u"$FFFFFFFF", true},  {u"$000000001", true},  {u"$100000000", false}, {u"1.5", false},
        {u"1 2", false},       {u"- 5", false},        {u"--5", false},        {u"\t5", false},
        {u"007", true},        {u"$G", false},
    };
    for (const auto& [s, v] : cases) EXPECT_EQ(IsNumeric(s), v) << ToUtf8(s);
}

TEST(ParseInteger, HexIsSigned32Bits) {
    int32_t v = 0;
    ASSERT_TRUE(ParseInteger(u"$FFFFFFFF", v));
    EXPECT_EQ(v, -1);
    ASSERT_TRUE(ParseInteger(u"-$10", v));
    EXPECT_EQ(v, -16);
    ASSERT_TRUE(ParseInteger(u"-$80000000", v));
    EXPECT_EQ(v, INT32_MIN);
    ASSERT_TRUE(ParseInteger(u"  -2147483648", v));
    EXPECT_EQ(v, INT32_MIN);
}

TEST(STI, DecimalOnlyWithDefault) {
    const std::pair<std::u16string, int> cases[] = {
        {u"", 9},     {u"   ", 9}, {u"-", 9},   {u"2147483648", 9}, {u"-2147483648", INT32_MIN},
        {u"+5", 9},   {u"$1F", 9}, {u"1.5", 9}, {u"1 2", 9},        {u" 12 ", 12},
        {u"-07", -7}, {u"5-", 9},  {u"--5", 9}, {u"\t3\r\n", 3},    {u"0", 0},
    };
    for (const auto& [s, v] : cases) EXPECT_EQ(STI(s, true, 9), v) << ToUtf8(s);
}

// Number takes plain digits itself: the same as STI on both sides of the lengths it takes.
TEST(STI, NumberIsSTIWithErrorsHidden) {
    for (const char16_t* s : {u"", u"0", u"7", u"42", u"000000001", u"999999999", u"1000000000", u"2147483647",
                              u"2147483648", u"-5", u" 5", u"5 ", u"12a", u"1.5", u"\u0663", u"\uFF15", u"+1"})
        EXPECT_EQ(Number(s), STI(s, true, 0)) << ToUtf8(s);
    EXPECT_EQ(Number(u"999999999"), 999999999);
    EXPECT_EQ(Number(u"2147483648"), 0);
}

TEST(STI, ReportsWhenNotHidden) {
    EXPECT_THROW(STI(u"5-", false, 0), Failure);
    EXPECT_EQ(STI(u"abc", false, 4), 4);  // a letter is no conversion attempt at all
}

TEST(ITS, Decimal) {
    EXPECT_EQ(ITS(0), u"0");
    EXPECT_EQ(ITS(-2147483648LL), u"-2147483648");
    EXPECT_EQ(ITS(2147483648LL), u"2147483648");
    EXPECT_EQ(ITS(INT64_MIN), u"-9223372036854775808");
}

TEST(PadR, FillsNeverCuts) {
    EXPECT_EQ(PadR(u"abc", 5, u' '), u"abc  ");
    EXPECT_EQ(PadR(u"abcdef", 3, u' '), u"abcdef");
    EXPECT_EQ(PadR(u"abc", 0, u' '), u"");
    EXPECT_EQ(PadR(u"abc", -2, u' '), u"");
}

TEST(CharHelpers, ReplaceAndDelete) {
    std::u16string s = u"a|b|c";
    ReplaceChar(s, u'|', u';');
    EXPECT_EQ(s, u"a;b;c");
    EXPECT_EQ(DeleteChar(u"$Paris", u"$"), u"Paris");
    EXPECT_EQ(DeleteChar(u"abc", u"ab"), u"abc");
    EXPECT_EQ(DeleteChar(u"abc", u""), u"abc");
}

TEST(ReplaceAccents, FoldsTableAndDropsTheRest) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"\u00C4rger", u"Arger"},
        {u"\u00C9vian", u"vian"},
        {u"Saint-\u00C9tienne", u"Saint-tienne"},
        {u"G\u00E9nova", u"Genova"},
        {u"\u00E0\u00E2\u00E4\u00E8\u00E9\u00EA\u00EB\u00EE\u00EF\u00F4\u00F6\u00F9\u00FB\u00FC\u00E7",
         u"aaaeeeeiioouuuc"},
        {u"\u00C2\u00C4\u00CA\u00CB\u00CE\u00CF\u00D4\u00D6\u00DB\u00DC", u"AAEEIIOOUU"},
        {u"a\tb\u00DF\u00C0c\u4E2D~", u"abc~"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ReplaceAccents(in), out) << ToUtf8(in);
}

TEST(ConvertToValidFileName, ReplacesTheTenCharacters) {
    std::u16string a = u"a/b:c?.ini", b = u"$Paris.ini", c = u"\"*<>\\|x", d = u"G\u00E9nova.ini";
    ConvertToValidFileName(a);
    ConvertToValidFileName(b);
    ConvertToValidFileName(c);
    ConvertToValidFileName(d);
    EXPECT_EQ(a, u"a_b_c_.ini");
    EXPECT_EQ(b, u"_Paris.ini");
    EXPECT_EQ(c, u"______x");
    EXPECT_EQ(d, u"Genova.ini");
}

TEST(Primitives, TrimUpperPos) {
    EXPECT_EQ(Trim(u"\t \r\n a b \x01\x1F "), u"a b");
    EXPECT_EQ(Trim(u"\u00A0a\u00A0"), u"\u00A0a\u00A0");  // only codes 32 and below
    EXPECT_EQ(UpperCase(u"abz\u00E9\u00FF{"), u"ABZ\u00E9\u00FF{");
    // The same letter case without the copy: ASCII letters only, and the whole of both.
    EXPECT_TRUE(UpperEquals(u"ScriptName", u"SCRIPTNAME"));
    EXPECT_TRUE(UpperEquals(u"", u""));
    for (const char16_t* other : {u"SCRIPTNAM", u"SCRIPTNAMES", u"scriptname", u"SCRIPT NAME"})
        EXPECT_FALSE(UpperEquals(u"ScriptName", other)) << ToUtf8(other);
    EXPECT_FALSE(UpperEquals(u"\u00E9", u"\u00C9"));
    EXPECT_EQ(Number(u" 12 "), 12);
    for (const char16_t* none : {u"", u"1m", u"x"}) EXPECT_EQ(Number(none), 0) << ToUtf8(none);
    EXPECT_EQ(Pos(u"//", u"12//note"), 3);
    EXPECT_EQ(Pos(u"X", u"abc"), 0);
    EXPECT_EQ(Pos(u"a", u"A"), 0);
}

TEST(FolderOf, BothPlatformRules) {
    const std::tuple<std::u16string, std::u16string, std::u16string> cases[] = {
        // path, Windows rule, POSIX rule
        {u"C:\\data\\sheet.csv", u"C:\\data", u""},
        {u"C:\\sheet.csv", u"C:\\", u""},
        {u"C:sheet.csv", u"C:", u""},
        {u"sheet.csv", u"", u""},
        {u"/data/sheet.csv", u"/data", u"/data"},
        {u"/sheet.csv", u"/", u"/"},
        {u"\\\\server\\share\\x.csv", u"\\\\server\\share", u""},
        {u"C:/data/x.csv", u"C:/data", u"C:/data"},
    };
    for (const auto& [path, win, posix] : cases) {
        EXPECT_EQ(FolderOfWindows(path), win) << ToUtf8(path);
        EXPECT_EQ(FolderOfPosix(path), posix) << ToUtf8(path);
    }
}

TEST(CaseFold, SimpleFolding) {
    EXPECT_TRUE(EqualsIgnoreCase(u"Paris", u"pARIS"));
    EXPECT_TRUE(EqualsIgnoreCase(u"\u00C9COLE", u"\u00E9cole"));
    EXPECT_TRUE(EqualsIgnoreCase(u"\u039C\u0391\u03A3", u"\u03BC\u03B1\u03C2"));  // final sigma folds to sigma
    EXPECT_TRUE(EqualsIgnoreCase(u"\U00010400", u"\U00010428"));                  // outside the BMP
    EXPECT_TRUE(EqualsIgnoreCase(u"\u1E9E", u"\u00DF"));                          // status S: capital sharp s
    EXPECT_FALSE(EqualsIgnoreCase(u"stra\u00DFe", u"strasse"));                   // no full folding
    EXPECT_FALSE(EqualsIgnoreCase(u"a", u"b"));
    EXPECT_EQ(FoldCase(u'\u212A'), u'k');  // Kelvin sign
}

TEST(WordPosition, CellModeAndSkipMode) {
    CharSet d;
    d.set(';');
    EXPECT_EQ(WordPosition(1, u";;a;b", d, true), 3);
    EXPECT_EQ(WordPosition(1, u";;a;b", d, false), 1);
    EXPECT_EQ(WordPosition(3, u";;a;b", d, false), 3);
    EXPECT_EQ(WordPosition(4, u"a;;b;", d, false), 0);
    EXPECT_EQ(WordPosition(0, u"a", d, true), 0);
}

}  // namespace

// The reference vectors of SipHash-2-4 (key 00..0f, message 00..n-1); 1-3 shares the code.
TEST(SipHash, ReferenceVectors) {
    const SipKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    SipHash<2, 4> empty(key);
    EXPECT_EQ(empty.Finish(0, 0), 0x726fdb47dd0e0e31ULL);
    SipHash<2, 4> fifteen(key);
    fifteen.Word(0x0706050403020100ULL);
    EXPECT_EQ(fifteen.Finish(0x0e0d0c0b0a0908ULL, 7), 0xa129ca6149be45e5ULL);
}

TEST(SipHash, KeysDifferFromRunToRun) {
    const SipKey a = RandomSipKey(), b = RandomSipKey();
    EXPECT_FALSE(a.k0 == b.k0 && a.k1 == b.k1);
}

namespace {

// Paths as bytes: every byte string comes back unchanged; a byte that is not UTF-8 is a lone
// U+DC80..U+DCFF, which a message shows as U+FFFD.
TEST(PathBytes, KeepEveryByte) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"caf\xE9", u"caf\xDCE9"},
        {"\xE2\x82"
         "A",
         u"\xDCE2\xDC82"
         u"A"},                                   // a cut sequence: each of its bytes
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},  // an encoded surrogate is no UTF-8
        {"\xF0\x9F\x98\x80\xFF", u"\U0001F600\xDCFF"},
        {"\x80\xBF\xC0\xC1\xF5", u"\xDC80\xDCBF\xDCC0\xDCC1\xDCF5"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(FromPathBytes(bytes), text);
        EXPECT_EQ(ToPathBytes(text), bytes);
    }
    EXPECT_EQ(ToUtf8(FromPathBytes("caf\xE9")), "caf\xEF\xBF\xBD");
    // Other lone surrogates are no bytes of a path: written as U+FFFD.
    EXPECT_EQ(ToPathBytes(u"a\xDC7F\xD800"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    std::mt19937 rng(7);
    for (int n = 0; n < 2000; ++n) {
        std::string bytes(static_cast<size_t>(rng() % 12), '\0');
        for (char& b : bytes) b = static_cast<char>(rng() % 4 ? 0x80 + rng() % 0x80 : rng() % 0x100);
        EXPECT_EQ(ToPathBytes(FromPathBytes(bytes)), bytes);
    }
}

}  // namespace
