#include "support/TestSupport.h"
#include "text/CodePage.h"
#include "text/Files.h"
#include "text/OutputWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace rs;
using rs::test::FailureOf;
using rs::test::PageGuard;
using rs::test::TempDir;

namespace {

// A streamed output holds the bytes of its lines each encoded whole, in every page,
// whether a line fits the page or not, across the pieces the writer hands to its file.
TEST(OutputWriter, WritesEachLineEncodedWhole) {
    const std::u16string big(3 << 19, u'x');  // longer than a piece on its own
    struct Case {
        const char* page;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        // "ab\U0001F600cd" is added in halves that split its surrogate pair.
        {"windows-1252",
         {u"a = b", u"", u"G\u00E9nova", u"\u0100 and \U0001F600", u"cr\rinside", u"\u0081\u009D", u"ab\U0001F600cd"}},
        {"windows-1251", {u"\u0410\u0411", u"\u00E9"}},
        {"windows-932", {u"\u65E5\u672C", u"a\u00E9b"}},
        {"utf-8", {u"\u00E9\U0001F600", u"plain", u"ab\U0001F600cd"}},
        {"windows-1252", {u"first", big, u"last"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const PageGuard page(c.page);
        TempDir dir;
        std::string expected;
        OutputWriter w(dir.File("out.txt"));
        for (int round = 0; round < 40; ++round)
            for (const auto& l : c.lines) {
                expected += codepage::Encode(l, c.page) + "\r\n";
                w.AddJoined(
                    {std::u16string_view(l).substr(0, l.size() / 2), std::u16string_view(l).substr(l.size() / 2)});
            }
        EXPECT_EQ(w.Count(), 40 * static_cast<long long>(c.lines.size()));
        EXPECT_FALSE(dir.Exists("out.txt"));  // nothing in place before the commit
        const auto file = w.TakeFile();
        file->Commit();
        EXPECT_EQ(dir.Read("out.txt"), expected);
    }
}

TEST(OutputWriter, FileFailuresWaitForTheEndAndTheCapDoesNot) {
    TempDir dir;
    const std::u16string path = files::Join(dir.File("none"), u"out.txt");
    OutputWriter missing(path);
    for (int i = 0; i < 200000; ++i) missing.Add(u"a line long enough to fill several pieces of output");
    const std::string failure = FailureOf([&] { missing.TakeFile(); });
    EXPECT_EQ(failure.substr(0, failure.find("\". ") + 3), "Cannot create file \"" + ToUtf8(path) + "\". ");

    const long long cap = OutputWriter::MaxLines();
    OutputWriter::SetMaxLines(3);
    OutputWriter capped(dir.File("capped.txt"));
    OutputWriter::SetMaxLines(cap);
    for (int i = 0; i < 3; ++i) capped.Add(u"x");
    EXPECT_EQ(FailureOf([&] { capped.Add(u"x"); }), "Output too large (more than 3 lines)");
    EXPECT_EQ(capped.Count(), 3);

    OutputWriter empty(dir.File("empty.txt"));
    empty.TakeFile()->Commit();
    EXPECT_EQ(dir.Read("empty.txt"), "");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"empty.txt"});  // no temporary file left
}

// Parts of every length around a vector's width, each with one character at each place that is
// not plain ASCII (one the page holds, one it lacks, a surrogate pair, a CR), cut three ways:
// every line holds what encoding it whole writes.
TEST(OutputWriter, EveryPartLengthAndEveryPlaceOfACharacter) {
    const char16_t odd[][3] = {{u'\u00E9'}, {u'\u0100'}, {0xD83D, 0xDE00}, {u'\r'}, {u'\u65E5'}};
    std::vector<std::u16string> lines;
    for (size_t len = 0; len <= 40; ++len) {
        std::u16string plain;
        for (size_t i = 0; i < len; ++i) plain.push_back(static_cast<char16_t>(u'!' + (i * 7) % 94));
        lines.push_back(plain);
        for (const auto& c : odd)
            for (size_t at = 0; at < len; ++at) lines.push_back(plain.substr(0, at) + c + plain.substr(at + 1));
    }
    // Cut at these places (past the end: at the end), into four parts; way 0 gives the line whole.
    const size_t cuts[][3] = {{0, 0, 0}, {0, 20, 20}, {1, 3, 6}, {0, 8, 9}, {7, 8, 16}, {15, 16, 33}};
    for (const char* page : {"windows-1252", "utf-8", "windows-932", "windows-1251"}) {
        SCOPED_TRACE(page);
        const PageGuard guard(page);
        TempDir dir;
        OutputWriter w(dir.File("out.txt"));
        std::string expected;
        for (const std::u16string_view l : lines)
            for (const auto& c : cuts) {
                const size_t x = std::min(c[0], l.size()), y = std::min(c[1], l.size()), z = std::min(c[2], l.size());
                if (c[2] == 0) w.AddJoined({l});
                else w.AddJoined({l.substr(0, x), l.substr(x, y - x), l.substr(y, z - y), l.substr(z)});
                expected += codepage::Encode(l, page) + "\r\n";
            }
        w.TakeFile()->Commit();
        EXPECT_EQ(dir.Read("out.txt"), expected);
    }
}

// Lines handed over together (AddLines) write what the same lines added one at a time write, in
// several pages, between lines added one at a time and across the pieces the writer hands to its
// file, and count the same; they stop at the cap where the same lines one at a time stop.
TEST(OutputWriter, LinesHandedOverTogetherAsOneAtATime) {
    const std::vector<std::u16string> lines = {u"SelectRegion = $rgParis", u"", std::u16string(3 << 19, u'x'),
                                               u"BlockState = 0"};
    std::string text;
    for (const auto& l : lines) text += std::string(l.begin(), l.end()) + "\r\n";
    const auto n = static_cast<long long>(lines.size());
    for (const char* page : {"windows-1252", "windows-932", "utf-8"}) {
        SCOPED_TRACE(page);
        const PageGuard guard(page);
        TempDir dir;
        OutputWriter one(dir.File("one.txt")), together(dir.File("together.txt"));
        for (int round = 0; round < 3; ++round) {
            for (const auto& l : lines) one.Add(l);
            together.AddLines(text, n);
            one.Add(u"between");
            together.Add(u"between");
        }
        EXPECT_EQ(together.Count(), one.Count());
        one.TakeFile()->Commit();
        together.TakeFile()->Commit();
        EXPECT_EQ(dir.Read("together.txt"), dir.Read("one.txt"));
    }

    TempDir dir;
    const long long cap = OutputWriter::MaxLines();
    OutputWriter::SetMaxLines(3);
    OutputWriter capped(dir.File("capped.txt"));
    OutputWriter::SetMaxLines(cap);
    capped.AddLines("a\r\nb\r\n", 2);
    EXPECT_EQ(FailureOf([&] { capped.AddLines("c\r\nd\r\n", 2); }), "Output too large (more than 3 lines)");
    EXPECT_EQ(capped.Count(), 3);
}

#ifndef _WIN32
// A short part that ends where readable memory ends is read no further.
TEST(OutputWriter, PartsEndingWhereReadableMemoryEnds) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* const map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(map) + page, page, PROT_NONE), 0);
    char16_t* const end = reinterpret_cast<char16_t*>(static_cast<char*>(map) + page);
    TempDir dir;
    OutputWriter w(dir.File("out.txt"));
    std::string expected;
    for (const char16_t last : {u'z', u'\u00E9', u'\u0100'})
        for (size_t n = 1; n <= 20; ++n) {
            for (size_t i = 0; i < n; ++i) end[-1 - static_cast<std::ptrdiff_t>(i)] = static_cast<char16_t>(u'a' + i);
            end[-1] = last;
            const std::u16string_view part(end - n, n);
            w.AddJoined({u"k = ", part});
            w.AddJoined({part});
            expected += codepage::Encode(std::u16string(u"k = ") + std::u16string(part), "windows-1252") + "\r\n" +
                        codepage::Encode(part, "windows-1252") + "\r\n";
        }
    w.TakeFile()->Commit();
    EXPECT_EQ(dir.Read("out.txt"), expected);
    munmap(map, 2 * page);
}
#endif

}  // namespace
