/*
 * Checks the choice of an ANSI code page and the conversion between its bytes and UTF-16. A page
 * name is derived from a locale name, from the environment or the active Windows page, or from a
 * looser spelling, and Decode and Encode take names of that same form. Undefined bytes decode to
 * themselves in single-byte pages, while broken double-byte input gives U+FFFD; characters that a
 * page lacks encode to a question mark. UTF-8 decoding and the encoding of long texts have tests
 * of their own.
 */
#include "text/CodePage.h"
#include "text/Utf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#ifdef _WIN32
#include <windows.h>
#endif

using namespace rs;
namespace cp = rs::codepage;

namespace {

TEST(CodePage, LocaleRule) {
    // The language decides, in upper or lower case, and what follows a dot or @ is ignored:
    // sr_RS@latin still gets the Cyrillic page. Among these cases Chinese alone needs the country,
    // with CN and SG on 936 and TW and HK on 950. C, POSIX and the empty name fall back to 1252.
    const std::pair<const char*, const char*> cases[] = {
        {"ru_RU.UTF-8", "windows-1251"}, {"uk_UA", "windows-1251"},       {"be_BY", "windows-1251"},
        {"bg_BG", "windows-1251"},       {"sr_RS@latin", "windows-1251"}, {"mk_MK", "windows-1251"},
        {"pl_PL.UTF-8", "windows-1250"}, {"cs_CZ", "windows-1250"},       {"sk", "windows-1250"},
        {"hu_HU", "windows-1250"},       {"hr_HR", "windows-1250"},       {"sl_SI", "windows-1250"},
        {"ro_RO", "windows-1250"},       {"sq_AL", "windows-1250"},       {"bs_BA", "windows-1250"},
        {"el_GR", "windows-1253"},       {"tr_TR", "windows-1254"},       {"az_AZ", "windows-1254"},
        {"he_IL", "windows-1255"},       {"ar_EG", "windows-1256"},       {"fa_IR", "windows-1256"},
        {"ur_PK", "windows-1256"},       {"lt_LT", "windows-1257"},       {"lv_LV", "windows-1257"},
        {"et_EE", "windows-1257"},       {"vi_VN", "windows-1258"},       {"th_TH", "windows-874"},
        {"ja_JP.eucJP", "windows-932"},  {"zh_CN.UTF-8", "windows-936"},  {"zh_SG", "windows-936"},
        {"ko_KR", "windows-949"},        {"zh_TW.Big5", "windows-950"},   {"zh_HK", "windows-950"},
        {"fr_FR.UTF-8", "windows-1252"}, {"de_DE", "windows-1252"},       {"C", "windows-1252"},
        {"POSIX", "windows-1252"},       {"C.UTF-8", "windows-1252"},     {"", "windows-1252"},
        {"RU_ru", "windows-1251"},
    };
    for (const auto& [locale, page] : cases) EXPECT_EQ(cp::ForLocale(locale), page) << locale;
}

#ifndef _WIN32
TEST(CodePage, EnvironmentOrder) {
    // An empty LC_ALL counts as not set, so LC_CTYPE decides here. Once it holds a value LC_ALL
    // goes first; LANG comes last, and with none of the three the page is windows-1252.
    setenv("LC_ALL", "", 1);
    setenv("LC_CTYPE", "pl_PL.UTF-8", 1);
    setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(cp::SystemDefault(), "windows-1250");
    setenv("LC_ALL", "el_GR", 1);
    EXPECT_EQ(cp::SystemDefault(), "windows-1253");
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    EXPECT_EQ(cp::SystemDefault(), "windows-1251");
    unsetenv("LANG");
    EXPECT_EQ(cp::SystemDefault(), "windows-1252");
}
#else
// Windows takes the active code page, whatever the locale variables say.
TEST(CodePage, SystemDefaultIsTheActiveCodePage) {
    // By the locale rule el_GR would give 1253, so a result taken from the variable shows up on a
    // system with another active page.
    _putenv_s("LC_ALL", "el_GR");
    const UINT acp = GetACP();
    // UTF-8 as the active page has the number 65001 but goes by the name utf-8, not windows-65001.
    EXPECT_EQ(cp::SystemDefault(), acp == CP_UTF8 ? std::string("utf-8") : "windows-" + std::to_string(acp));
    _putenv_s("LC_ALL", "");
}
#endif

TEST(CodePage, Names) {
    EXPECT_EQ(cp::Normalize("windows-1251"), "windows-1251");
    EXPECT_EQ(cp::Normalize("1250"), "windows-1250");
    EXPECT_EQ(cp::Normalize("Windows-874"), "windows-874");
    EXPECT_EQ(cp::Normalize("UTF-8"), "utf-8");
    // An unknown name gives no value rather than a default, even where its form is right:
    // windows-1259 and 437 are shaped like windows-1251 and 1250, but are refused.
    for (const char* bad : {"latin1", "cp1252", "windows-1259", "ibm-874", "437", ""})
        EXPECT_EQ(cp::Normalize(bad), std::nullopt) << bad;
}

TEST(CodePage, SingleBytePagesRoundTripEveryByte) {
    for (const char* page : {"windows-874", "windows-1250", "windows-1251", "windows-1252", "windows-1253",
                             "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258"}) {
        std::string all;
        for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
        const std::u16string text = cp::Decode(all, page);
        ASSERT_EQ(text.size(), 256u) << page;
        EXPECT_EQ(cp::Encode(text, page), all) << page;
        // A round trip would also succeed if undefined bytes were mapped to private-use
        // characters, so those and U+FFFD are ruled out separately.
        for (char16_t c : text) EXPECT_FALSE(c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF)) << page << " " << int(c);
    }
}

TEST(CodePage, UndefinedBytesStandForThemselves) {
    // The first two checks take bytes the page leaves undefined, which become the character of the
    // same number, 81 to U+0081. The last two take defined bytes for contrast: 80 in windows-1252
    // is the euro sign.
    EXPECT_EQ(cp::Decode("\x81\x8D\x8F\x90\x9D", "windows-1252"), u"\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(cp::Decode("\xDB\xFC", "windows-874"), u"\u00DB\u00FC");
    EXPECT_EQ(cp::Decode("\x80\xE9", "windows-1252"), u"\u20AC\u00E9");
    EXPECT_EQ(cp::Decode("\xC0", "windows-1251"), u"\u0410");
}

TEST(CodePage, EncodeReplacesMissingCharacters) {
    const std::tuple<const char*, std::u16string, std::string> cases[] = {
        {"windows-1252", u"\u0100", "?"},            // no best fit: no "A" for A-macron
        {"windows-1252", u"\U0001F600x", "?x"},      // one "?" outside the BMP
        {"windows-1252", u"\xD800x", "?x"},          // a lone surrogate
        {"windows-1251", u"\u0081\u0410", "?\xC0"},  // U+0081 is no undefined byte of 1251
        {"windows-1250", u"\u0141\u00E9", "\xA3\xE9"},
        {"windows-932", u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
        {"windows-932", u"\u0100\U0001F600", "??"},
        {"windows-949", u"\uD55C", "\xC7\xD1"},
        {"windows-936", u"\u4E2D", "\xD6\xD0"},
        {"windows-950", u"\u4E2D", "\xA4\xA4"},
        {"utf-8", u"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
    };
    for (const auto& [page, text, bytes] : cases) EXPECT_EQ(cp::Encode(text, page), bytes) << page;
}

TEST(CodePage, DoubleByteDecoding) {
    // The literal is split because a hex escape takes in the hex digits that follow it: an a
    // written straight after 7B would become part of the escape.
    EXPECT_EQ(cp::Decode("\x93\xFA\x96\x7B"
                         "a",
                         "windows-932"),
              u"\u65E5\u672Ca");
    EXPECT_EQ(cp::Decode("\xA4\xA4", "windows-950"), u"\u4E2D");
    const std::u16string bad = cp::Decode("a\x81", "windows-932");  // truncated lead byte
    EXPECT_EQ(bad, u"a\uFFFD");
}

// Windows' own conversion is the reference, also where ICU's tables of the same names differ.
TEST(CodePage, WindowsResults) {
    // Bytes are held as std::string with a given length where a NUL is inside. In 81 0D 0A the
    // lead byte swallows the 0D, the pair becomes one U+FFFD, and 0A remains. Before a NUL the
    // lead byte is replaced alone and the NUL stays.
    const std::tuple<const char*, std::string, std::u16string> decodes[] = {
        {"windows-932", "\x1A\x1C\x7F\x80", u"\x1A\x1C\x7F\x80"},  // no IBM control-code swap
        {"windows-932", "\xA0\xFD\xFF", u"\uFFFD\uFFFD\uFFFD"},    // no private-use stand-ins
        {"windows-936", "\x80\xFF", u"\u20AC\uFFFD"},
        {"windows-949", "\xFF", u"\uFFFD"},
        {"windows-950", "\xFF", u"\uFFFD"},
        {"windows-1255", "\xCA\xD9", u"\u05BA\u00D9"},
        // A lead byte takes the next byte, whatever it is, unless that is a NUL.
        {"windows-932",
         "\x81\x20"
         "A",
         u"\uFFFDA"},
        {"windows-932", "\x81\r\n", u"\uFFFD\n"},
        {"windows-936", "\x81\x7F\x81\x40", u"\uFFFD\u4E02"},
        {"windows-949", std::string("\x81\0A", 3), std::u16string(u"\uFFFD\0A", 3)},
        {"windows-950", "\x81\x81\x81", u"\uFFFD\uFFFD"},
    };
    for (const auto& [page, bytes, text] : decodes)
        EXPECT_EQ(cp::Decode(bytes, page), text) << page << " " << testing::PrintToString(bytes);
    // In windows-1255 byte CA belongs to U+05BA in both directions, so U+00CA has no byte there
    // and becomes a question mark.
    const std::tuple<const char*, std::u16string, std::string> encodes[] = {
        {"windows-932", u"\x1A\x1C\x7F\x80", "\x1A\x1C\x7F\x80"},
        {"windows-932", u"\uF86F\u2252", "?\x81\xE0"},  // no vendor pair for a private-use character
        {"windows-936", u"\uF8F5", "?"},
        {"windows-1255", u"\u05BA\u00CA", "\xCA?"},
        // Default-ignorable characters that the page lacks are written as "?" too.
        {"windows-932", u"a\u00AD\u200Db\U000E0001", "a??b?"},
        {"windows-949", u"\u200B\uFEFF", "??"},
        {"windows-1252", u"\u200D\U000E0001", "??"},
    };
    for (const auto& [page, text, bytes] : encodes) EXPECT_EQ(cp::Encode(text, page), bytes) << page;
}

TEST(Utf8, MaximalSubparts) {
    // One replacement covers the longest start of a valid sequence. E2 82 could go on, so both
    // bytes share one before the A; ED cannot be followed by A0, which would make a surrogate, so
    // ED A0 80 gives three.
    const std::pair<std::string, std::u16string> cases[] = {
        {"\xE2\x82\x41", u"\uFFFDA"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x98", u"\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xFF"
         "a",
         u"\uFFFDa"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FromUtf8(bytes), text) << testing::PrintToString(bytes);
}

}  // namespace

namespace {

// Long texts take the eight-at-a-time road: they must give what one character at a time gives.
TEST(CodePage, LongTextsEncodeLikeTheirCharacters) {
    // The fixed seed draws the same texts in each run, so a failure can be repeated.
    std::mt19937 gen(11);
    const std::u16string alphabet[] = {u"a",          u"Z",      u" ",      u";",      u"\u00E9", u"\u20AC", u"\u0100",
                                       u"\U0001F600", u"\xD800", u"\u0410", u"\u00FF", u"\u007F", u"\u0080"};
    for (const char* page : {"windows-1252", "windows-1251", "windows-874", "windows-932", "utf-8"}) {
        for (int round = 0; round < 300; ++round) {
            std::u16string text;
            std::string expected;
            // From 0 to 39 draws give texts shorter than a group of eight, whole groups, and
            // remainders after them.
            const int len = static_cast<int>(gen() % 40);
            for (int k = 0; k < len; ++k) {
                const std::u16string& c = alphabet[gen() % std::size(alphabet)];
                // A lone surrogate must not pair with the next character by accident.
                if (c == u"\xD800" && k + 1 < len) continue;
                text += c;
                // The reference is joined from single-character results, so two ways of encoding
                // are compared with each other, not with fixed bytes.
                expected += cp::Encode(c, page);
            }
            ASSERT_EQ(cp::Encode(text, page), expected) << page << " " << ToUtf8(text);
        }
    }
}

}  // namespace
