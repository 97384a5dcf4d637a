// The lines a script makes as bytes reach the file in the order and count they were made, what
// waits changed in place, across batches and up to the cap.
#include "generators/ByteLines.h"
#include "support/TestSupport.h"
#include "text/CodePage.h"

#include <gtest/gtest.h>

using namespace rs;
using rs::test::FailureOf;
using rs::test::PageGuard;
using rs::test::TempDir;

namespace {

enum class Op { Add, Text, Pass, TakeBack, EmptyBeforeLast, Hold, HoldLast, Release, Next };
struct Step {
    Op op;
    std::u16string text = {};
};

struct Case {
    const char* what;
    std::vector<Step> steps;
    long long written;  // lines the writer has before the last Send
    std::vector<std::u16string> expected;
};

void Take(ByteLines& lines, const Step& s) {
    switch (s.op) {
        case Op::Add: {
            const std::u16string_view part = s.text;
            // AddParts can turn a line down by returning false, and AddText then takes it, so an
            // Add step yields one line either way. The Text step goes to AddText directly.
            if (!lines.AddParts(&part, 1)) lines.AddText(part);
            break;
        }
        case Op::Text: lines.AddText(s.text); break;
        case Op::Pass: lines.Pass(s.text); break;
        case Op::TakeBack: lines.TakeBack(); break;
        case Op::EmptyBeforeLast: lines.InsertEmptyBeforeLast(); break;
        case Op::Hold: lines.Hold(); break;
        case Op::HoldLast: lines.HoldLast(); break;
        case Op::Release: lines.Release(); break;
        case Op::Next: lines.Next(); break;
    }
}

Step Add(std::u16string text) { return {Op::Add, std::move(text)}; }
const Step kTakeBack{Op::TakeBack}, kEmptyBeforeLast{Op::EmptyBeforeLast}, kHold{Op::Hold}, kHoldLast{Op::HoldLast},
    kRelease{Op::Release}, kNext{Op::Next};

TEST(ByteLines, LinesInOrderWhatWaitsChangedInPlace) {
    // Sizes are taken from kBatch so that two halves reach it together and full reaches it alone,
    // whatever its value.
    const std::u16string half(ByteLines::kBatch / 2, u'h'), full(ByteLines::kBatch, u'f');
    // The written number tells which lines went out early and which still waited. With two half
    // lines, the first Next sends nothing, the second sends both, and x waits, so it is 2. With a,
    // then full held by HoldLast, then n, Next sends a alone; TakeBack drops n and the empty line
    // goes in before full. Release moves the hold on to the next line: once full is released, Next
    // sends it while n1 and n2 stay, and n2 can still be taken back.
    const Case cases[] = {
        {"lines of other characters after and before lines that wait",
         {Add(u"a"), Add(u"G\u00E9nova"), Add(u"b"), {Op::Text, u"c"}, Add(u"d")},
         4,
         {u"a", u"G\u00E9nova", u"b", u"c", u"d"}},
        {"a line passed goes ahead of those that wait",
         {Add(u"a"), {Op::Pass, u"p"}, Add(u"b")},
         1,
         {u"p", u"a", u"b"}},
        {"the last lines taken back one after another, down to none, and the next one made",
         {Add(u"a"), Add(u"bb"), Add(u"ccc"), kTakeBack, kTakeBack, kTakeBack, Add(u"d")},
         0,
         {u"d"}},
        {"taken back down to an empty line", {Add(u"a"), Add(u""), Add(u"b"), kTakeBack}, 0, {u"a", u""}},
        {"an empty line before the only line, and again before it",
         {Add(u"a"), kEmptyBeforeLast, kEmptyBeforeLast},
         0,
         {u"", u"", u"a"}},
        {"an empty line before a last line revealed by taking one back",
         {Add(u"a"), Add(u"b"), Add(u"c"), kTakeBack, kEmptyBeforeLast, Add(u"d")},
         0,
         {u"a", u"", u"b", u"d"}},
        {"a batch crossing the flush size goes whole; the line after it waits",
         {Add(half), kNext, Add(half), kNext, Add(u"x"), kNext},
         2,
         {half, half, u"x"}},
        {"a line of a batch on its own", {Add(full), kNext, Add(u"x")}, 1, {full, u"x"}},
        {"held lines stay when a batch goes, those before them go",
         {kHold, Add(u"a"), Add(full), kHoldLast, Add(u"n"), kNext, kTakeBack, kEmptyBeforeLast},
         1,
         {u"a", u"", full}},
        {"a held line let go goes with the batch; the lines after it stay held",
         {kHold, Add(full), kHoldLast, Add(u"n1"), Add(u"n2"), kRelease, kNext, kTakeBack},
         1,
         {full, u"n1"}},
        {"an empty line before the first held line goes with the lines before it",
         {kHold, Add(u"a"), kHoldLast, Add(u"n"), kRelease, kEmptyBeforeLast, Add(full), kNext},
         2,
         {u"a", u"", u"n", full}},
        {"nothing held goes while lines are held from the start",
         {kHold, Add(full), Add(u"x"), kNext},
         0,
         {full, u"x"}},
    };
    // Fixes the code page for the test, since é has other bytes, or none, in other pages and the
    // expected text below is encoded as windows-1252.
    const PageGuard page("windows-1252");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        OutputWriter out(dir.File("out.txt"));
        ByteLines lines(out);
        for (const Step& s : c.steps) Take(lines, s);
        // Both counts are read before Send. The writer's leaves out the lines that still wait;
        // that of ByteLines includes them, so it already equals the final number.
        EXPECT_EQ(out.Count(), c.written);
        EXPECT_EQ(lines.Count(), static_cast<long long>(c.expected.size()));
        // Send hands the waiting lines to the writer and Commit puts the finished file in its
        // place, so the file is read after both.
        lines.Send();
        out.TakeFile()->Commit();
        std::string expected;
        for (const auto& l : c.expected) expected += codepage::Encode(l, "windows-1252") + "\r\n";
        EXPECT_EQ(dir.Read("out.txt"), expected);
    }
}

// Lines over the cap fail where the writer would fail them one at a time, within a batch too.
TEST(ByteLines, TheCapWithinABatch) {
    struct CapCase {
        const char* what;
        int lines;   // made before Next
        bool fails;  // at Next, with the cap's lines written
    };
    const CapCase cases[] = {
        {"up to the cap", 3, false},
        {"one over the cap", 4, true},
        {"the cap within the batch", 6, true},
    };
    const PageGuard page("windows-1252");
    const long long cap = OutputWriter::MaxLines();
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The cap is static, so it is lowered just while the writer and the lines are made and
        // then put back. The failure below still speaks of 3 lines: the limit is taken at
        // construction.
        OutputWriter::SetMaxLines(3);
        OutputWriter out(dir.File("out.txt"));
        ByteLines lines(out);
        OutputWriter::SetMaxLines(cap);
        const std::u16string_view x = u"x";
        for (int i = 0; i < c.lines; ++i) lines.AddParts(&x, 1);
        const std::string failure = FailureOf([&] { lines.Next(); });
        // Three short lines do not fill a batch, so Next leaves them waiting and the writer's
        // count is 0. With 4 or 6, Next writes the three allowed and then fails.
        EXPECT_EQ(failure, c.fails ? "Output too large (more than 3 lines)" : "no failure");
        EXPECT_EQ(out.Count(), c.fails ? 3 : 0);
    }
}

}  // namespace
