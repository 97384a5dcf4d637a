#include "support/TestSupport.h"
#include "text/CodePage.h"
#include "text/Failure.h"
#include "text/Fields.h"
#include "text/Sheet.h"

#include <gtest/gtest.h>

#include <random>

using namespace rs;
using rs::test::AllLines;
using rs::test::FailureOf;
using rs::test::PageGuard;
using rs::test::TempDir;
using namespace std::string_literals;

namespace {

// Lines are decoded as they are read, each on its own: every page, every line end.
TEST(Sheet, ReadsEachLineInItsPage) {
    struct Case {
        const char* page;
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {"windows-1252", "a;\xE9\r\n\r\nb\n\rc\rd", {u"a;\u00E9", u"", u"b", u"", u"c", u"d"}},
        {"windows-1251", "\xC0\xC1\n\xFF", {u"\u0410\u0411", u"\u044F"}},
        {"windows-932", "\x93\xFA\x96\x7B;x\r\n\x82\xA0", {u"\u65E5\u672C;x", u"\u3042"}},
        {"windows-932", "\x93\r\nz", {u"\uFFFD", u"z"}},  // a lead byte before the line end
        {"utf-8", "\xC3\xA9\r\n\xE2\x82\x41", {u"\u00E9", u"\uFFFDA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page + (": " + testing::PrintToString(c.bytes)));
        const PageGuard page(c.page);
        Sheet s;
        s.LoadFromBytes(c.bytes);
        ASSERT_EQ(s.Count(), static_cast<int>(c.lines.size()));
        std::u16string buffer = u"left over from before";
        for (int i = 0; i < s.Count(); ++i) {
            s.Read(i, buffer);
            EXPECT_EQ(buffer, c.lines[static_cast<size_t>(i)]);
            EXPECT_EQ(s[i], c.lines[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(AllLines(s), c.lines);
    }
}

TEST(Sheet, IndexErrorsAndReplacement) {
    Sheet s({u"h", u"x;y"});
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s[1], u"x;y");
    EXPECT_EQ(FailureOf([&] { (void)s.Get(2); }), "List index out of bounds (2)");
    EXPECT_EQ(FailureOf([&] { (void)s.Get(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(FailureOf([] { (void)Sheet().Get(0); }), "List index out of bounds (0)");
    Sheet loaded;  // a one-byte page, read in the walk's own code
    loaded.LoadFromBytes("a\r\nb");
    EXPECT_EQ(FailureOf([&] { (void)loaded.Get(2); }), "List index out of bounds (2)");
    EXPECT_EQ(FailureOf([&] { (void)loaded.Get(-1); }), "List index out of bounds (-1)");

    TempDir dir;
    EXPECT_THROW(s.LoadFromFile(dir.File("none.csv")), Failure);
    EXPECT_EQ(AllLines(s), (std::vector<std::u16string>{u"h", u"x;y"}));  // a failed load changes nothing
    s.LoadFromFile(dir.Write("in.csv", "\xFE\xFF\0a\0\r\0\n\0b"s));
    EXPECT_EQ(AllLines(s), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(s.encoding(), Sheet::Encoding::Utf16BE);
}

// Fields of a line read from a sheet keep the line: they outlive the next read.
TEST(Sheet, FieldsKeepTheirLine) {
    Sheet s({u"a;b", u";;c;;d;"});
    std::vector<Fields> rows;
    for (int i = 0; i < s.Count(); ++i) rows.emplace_back(s[i]);
    Fields read;
    read.Read(s, 1);
    rows.push_back(read);
    read.Read(s, 0);
    EXPECT_EQ(rows[0][2], u"b");
    EXPECT_EQ(rows[1][1], u"c");
    EXPECT_EQ(rows[1][2], u"d");
    EXPECT_EQ(rows[2][2], u"d");
    EXPECT_EQ(read[1], u"a");
}

// A padded read is the line with kPadding delimiters after it, each time over what was read before.
TEST(Sheet, ReadPaddedAppendsDelimiters) {
    const Sheet s({u"a;b;c;d;e;f;g;h;i;j;k", u"", u"x"});
    std::u16string row;
    for (const long long i : {0LL, 1LL, 2LL, 0LL}) {
        ReadPadded(s, i, row);
        EXPECT_EQ(row, s[i] + std::u16string(kPadding, u';'));
    }
    ReadPadded(s, 2, row, u'\t');
    EXPECT_EQ(row, u"x" + std::u16string(kPadding, u'\t'));
}

// Lines of every length around the index's 64-byte blocks, ended by CR, LF or CR LF (a CR LF
// split between two blocks too), in each encoding a sheet comes in; the decode's 16-character
// blocks and their ends are crossed as well.
TEST(Sheet, LineEndsAtEveryPlace) {
    std::mt19937 gen(5);
    const char* const ends[] = {"\r", "\n", "\r\n"};
    for (int round = 0; round < 300; ++round) {
        std::vector<std::u16string> lines;
        std::string bytes;
        const int count = 1 + static_cast<int>(gen() % 12);
        bool afterCR = false;
        for (int k = 0; k < count; ++k) {
            // After a lone CR an empty line ended by an LF would make one CR LF.
            const size_t len = (afterCR ? 1 : 0) + gen() % 140;
            std::u16string line;
            for (size_t i = 0; i < len; ++i)
                line.push_back(i % 37 == 36 ? u'\u00E9' : static_cast<char16_t>(u'a' + i % 26));
            const char* end = ends[gen() % 3];
            const bool last = k + 1 == count;
            if (last && gen() % 2) end = "";  // a last line without a line end
            for (const char16_t c : line) bytes += c == u'\u00E9' ? '\xE9' : static_cast<char>(c);
            bytes += end;
            afterCR = std::string_view(end) == "\r";
            if (!(last && line.empty() && !*end)) lines.push_back(line);
        }
        SCOPED_TRACE(testing::PrintToString(bytes));
        Sheet s;
        s.LoadFromBytes(bytes);
        EXPECT_EQ(AllLines(s), lines);
        s.LoadFromBytes("\xEF\xBB\xBF" + codepage::Encode(codepage::Decode(bytes, "windows-1252"), "utf-8"));
        EXPECT_EQ(AllLines(s), lines);
    }
}

}  // namespace
