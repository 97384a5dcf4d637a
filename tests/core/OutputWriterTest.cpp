#include "support/TestSupport.h"
#include "text/CodePage.h"
#include "text/Failure.h"
#include "text/Files.h"
#include "text/LineList.h"
#include "text/OutputWriter.h"

#include <gtest/gtest.h>

using namespace rs;
using rs::test::TempDir;

namespace {

struct PageGuard {
    explicit PageGuard(const std::string& page) { codepage::SetAnsi(page); }
    ~PageGuard() { codepage::SetAnsi("windows-1252"); }
};

std::string FailureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return ToUtf8(e.text());
    }
    return "no failure";
}

// A streamed output holds the bytes that saving the same lines as a list writes, in every page,
// whether a line fits the page or not, across the pieces the writer hands to its file.
TEST(OutputWriter, WritesWhatSavingAListWrites) {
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
        LineList list;
        OutputWriter w(dir.File("out.txt"));
        for (int round = 0; round < 40; ++round)
            for (const auto& l : c.lines) {
                list.Add(l);
                w.AddJoined(
                    {std::u16string_view(l).substr(0, l.size() / 2), std::u16string_view(l).substr(l.size() / 2)});
            }
        EXPECT_EQ(w.Count(), list.Count());
        EXPECT_FALSE(dir.Exists("out.txt"));  // nothing in place before the commit
        const auto file = w.TakeFile();
        file->Commit();
        EXPECT_EQ(dir.Read("out.txt"), list.ToBytes());
    }
}

TEST(OutputWriter, FileFailuresWaitForTheEndAndTheCapDoesNot) {
    TempDir dir;
    const std::u16string path = files::Join(dir.File("none"), u"out.txt");
    OutputWriter missing(path);
    for (int i = 0; i < 200000; ++i) missing.Add(u"a line long enough to fill several pieces of output");
    const std::string failure = FailureOf([&] { missing.TakeFile(); });
    EXPECT_EQ(failure.substr(0, failure.find("\". ") + 3), "Cannot create file \"" + ToUtf8(path) + "\". ");

    const long long cap = LineList::MaxLines();
    LineList::SetMaxLines(3);
    OutputWriter capped(dir.File("capped.txt"));
    LineList::SetMaxLines(cap);
    for (int i = 0; i < 3; ++i) capped.Add(u"x");
    EXPECT_EQ(FailureOf([&] { capped.Add(u"x"); }), "Output too large (more than 3 lines)");
    EXPECT_EQ(capped.Count(), 3);

    OutputWriter empty(dir.File("empty.txt"));
    empty.TakeFile()->Commit();
    EXPECT_EQ(dir.Read("empty.txt"), "");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"empty.txt"});  // no temporary file left
}

}  // namespace
