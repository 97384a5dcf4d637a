/*
 * Checks a list of text lines through loading, adding, editing and saving, mostly by comparing
 * exact bytes. A list built by adding keeps encoded bytes while it can; reading it, or adding a
 * character that the page lacks, makes it hold lines instead, and many tests require the same
 * result from both forms. A loaded list remembers its encoding for the save, and a save replaces
 * the target whole or leaves it alone. The ANSI page and the maximum line count belong to the
 * process, so tests that change them set them back.
 */
#include "support/Reasons.h"
#include "support/TestSupport.h"
#include "text/CodePage.h"
#include "text/Failure.h"
#include "text/LineList.h"

#include <gtest/gtest.h>

#include <functional>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace rs;
using rs::test::AllLines;
using rs::test::TempDir;
using namespace std::string_literals;

namespace {

std::vector<std::u16string> Lines(std::string_view bytes) {
    LineList l;
    l.LoadFromBytes(bytes);
    return AllLines(l);
}

TEST(LineListLoad, LineEnds) {
    // CR LF is one line end, while LF CR is two and leaves an empty line between. A line end at
    // the very end adds no further line: "a\n" is one line, "\n" is one empty line and "" is none.
    const std::pair<std::string, std::vector<std::u16string>> cases[] = {
        {"a\r\nb\r\n", {u"a", u"b"}},
        {"a\n\rb", {u"a", u"", u"b"}},
        {"a\rb\nc", {u"a", u"b", u"c"}},
        {"a\r\n\r\nb", {u"a", u"", u"b"}},
        {"a", {u"a"}},
        {"a\n", {u"a"}},
        {"\n", {u""}},
        {"", {}},
        {"\r\r\r", {u"", u"", u""}},
        {"a\nb\0c\nd"s, {u"a", u"b"}},  // NUL ends the text
    };
    for (const auto& [bytes, lines] : cases) EXPECT_EQ(Lines(bytes), lines) << testing::PrintToString(bytes);
}

TEST(LineListLoad, MarksChooseTheEncoding) {
    struct Case {
        std::string bytes;
        std::vector<std::u16string> lines;
        LineList::Encoding enc;
    };
    // The s suffix keeps the NUL bytes in the strings, and the literals are split so that a hex
    // escape does not take in the next letter. The cut sequence E2 82 becomes a single U+FFFD and
    // the 41 after it is still read as A. In UTF-16 a whole zero unit ends the text, not each zero
    // byte.
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "G\xC3\xA9nova\r\n",
         {u"G\u00E9nova"},
         LineList::Encoding::Utf8},
        {"\xFF\xFE"
         "a\0\r\0\n\0\xE9\0"s,
         {u"a", u"\u00E9"},
         LineList::Encoding::Utf16LE},
        {"\xFE\xFF"
         "\0a\0\n\x4E\x2D"s,
         {u"a", u"\u4E2D"},
         LineList::Encoding::Utf16BE},
        {"\xFF\xFE"
         "a\0b"s,
         {u"a"},
         LineList::Encoding::Utf16LE},                                        // odd last byte dropped
        {"G\xC3\xA9nova", {u"G\u00C3\u00A9nova"}, LineList::Encoding::Ansi},  // UTF-8 without mark: two characters
        {"\x81\x8D\x80", {u"\u0081\u008D\u20AC"}, LineList::Encoding::Ansi},
        {"\xEF\xBB\xBF"
         "\xE2\x82\x41",
         {u"\uFFFDA"},
         LineList::Encoding::Utf8},
        {"\xFF\xFE"
         "a\0\0\0b\0"s,
         {u"a"},
         LineList::Encoding::Utf16LE},
    };
    for (const auto& c : cases) {
        LineList l;
        l.LoadFromBytes(c.bytes);
        EXPECT_EQ(AllLines(l), c.lines) << testing::PrintToString(c.bytes);
        EXPECT_EQ(l.encoding(), c.enc);
    }
}

TEST(LineListSave, CrlfAnsiNoMark) {
    TempDir dir;
    LineList l;
    l.Add(u"a");
    l.Add(u"b\u00E9\u20AC\u4E2D\U0001F600");
    l.SaveToFile(dir.File("out.txt"));
    // Each character the page lacks gives one "?", also U+1F600, which takes two UTF-16 units: two
    // such characters, two marks.
    EXPECT_EQ(dir.Read("out.txt"), "a\r\nb\xE9\x80??\r\n");
    LineList empty;
    empty.SaveToFile(dir.File("empty.txt"));
    // No lines means no bytes at all, not a lone line end.
    EXPECT_EQ(dir.Read("empty.txt"), "");
}

TEST(LineListSave, KeepsTheLoadedEncoding) {
    TempDir dir;
    // The inputs have no final line end and the outputs do: a save ends every line with CR LF,
    // written in the file's own encoding, so it takes four bytes in UTF-16.
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBF"
         "\xC3\xA9",
         "\xEF\xBB\xBF"
         "\xC3\xA9\r\n"},
        {"\xFF\xFE"
         "\xE9\0"s,
         "\xFF\xFE"
         "\xE9\0\r\0\n\0"s},
        {"\xFE\xFF"
         "\0\xE9"s,
         "\xFE\xFF"
         "\0\xE9\0\r\0\n"s},
    };
    for (const auto& [in, out] : cases) {
        LineList l;
        l.LoadFromFile(dir.Write("in.txt", in));
        l.SaveToFile(dir.File("out.txt"));
        EXPECT_EQ(dir.Read("out.txt"), out);
    }
}

TEST(LineListFile, LoadFailureKeepsContentsAndNamesThePath) {
    TempDir dir;
    LineList l;
    l.Add(u"kept");
    const std::u16string missing = dir.File("nope.csv");
    try {
        l.LoadFromFile(missing);
        // Reached only when the load wrongly succeeds; without it the test would pass with no
        // exception thrown.
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(ToUtf8(f.text()), "Cannot open file \"" + ToUtf8(missing) + "\". " + test::NoSuchFile());
    }
    // The old lines may be dropped only after the file could be opened.
    EXPECT_EQ(AllLines(l), std::vector<std::u16string>{u"kept"});
}

TEST(LineListFile, SaveReplacesAtomically) {
    TempDir dir;
    dir.Write("t.ini", "old\r\n");
    LineList l;
    l.Add(u"new");
    l.SaveToFile(dir.File("t.ini"));
    EXPECT_EQ(dir.Read("t.ini"), "new\r\n");
    // The listing also shows that no temporary file is left beside the target.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(stat((dir.path() / "t.ini").c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    // The new file gets the usual mode for created files: with a mask of 022 that is 0644. A
    // private mode taken over from a temporary file would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
#else
    const auto perms = std::filesystem::status(dir.path() / "t.ini").permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
#endif
}

TEST(LineListFile, FailedSaveLeavesTheEarlierFile) {
    TempDir dir;
    dir.Write("t.ini", "old\r\n");
    // Read-only: mode 0444 on Linux, the read-only attribute on Windows.
    std::filesystem::permissions(dir.path() / "t.ini", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
    LineList l;
    l.Add(u"new");
    try {
        l.SaveToFile(dir.File("t.ini"));
        FAIL();
    } catch (const Failure& f) {
        // On Linux a rename needs write permission on the folder only, so a read-only target has
        // to be refused by a check of its own. The folder here is writable.
        EXPECT_EQ(ToUtf8(f.text()), "Cannot create file \"" + ToUtf8(dir.File("t.ini")) + "\". " + test::Denied());
    }
    EXPECT_EQ(dir.Read("t.ini"), "old\r\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});

    // Missing folders on the way to the target are reported, not created.
    const std::u16string inMissing = dir.File("no/such/t.ini");
    try {
        l.SaveToFile(inMissing);
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(ToUtf8(f.text()), "Cannot create file \"" + ToUtf8(inMissing) + "\". " + test::NoSuchFolder());
    }
}

// True when the path is a symbolic link itself (std::filesystem of mingw does not see links).
bool IsLink(const std::filesystem::path& p) {
#ifdef _WIN32
    // This call describes the link and not its target. The failure value has all bits set, so it
    // must be ruled out first, or a missing path would count as a link.
    const DWORD attrs = GetFileAttributesW(p.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    return std::filesystem::is_symlink(p);
#endif
}

TEST(LineListFile, SymlinkAtTargetIsReplacedNotFollowed) {
    TempDir dir;
    dir.Write("victim.txt", "precious");
#ifdef _WIN32
    // Windows makes links only with the right privilege or in developer mode; wine 8
    // reports success and makes none.
    if (!CreateSymbolicLinkW((dir.path() / "link.ini").c_str(), (dir.path() / "victim.txt").c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        !IsLink(dir.path() / "link.ini"))
        GTEST_SKIP() << "no symbolic links here";
#else
    ASSERT_EQ(symlink((dir.path() / "victim.txt").c_str(), (dir.path() / "link.ini").c_str()), 0);
    ASSERT_TRUE(IsLink(dir.path() / "link.ini"));
#endif
    LineList l;
    l.Add(u"x");
    l.SaveToFile(dir.File("link.ini"));
    // Writing through the link would have changed this file. The save must swap the entry link.ini
    // for a plain file instead.
    EXPECT_EQ(dir.Read("victim.txt"), "precious");
    EXPECT_FALSE(IsLink(dir.path() / "link.ini"));
    EXPECT_EQ(dir.Read("link.ini"), "x\r\n");
}

TEST(LineListOps, IndexErrorsAndIndexOf) {
    LineList l;
    l.Add(u"Alpha");
    l.Add(u"\u00C9cole");
    // Inserting at the index equal to the count is allowed and appends, here at 2 with two lines.
    // One further is an error, as Insert(4) on three lines shows below.
    l.Insert(2, u"end");
    // The search ignores case, also for letters outside ASCII, and returns the index from 0, or -1
    // when nothing matches.
    EXPECT_EQ(l.IndexOf(u"ALPHA"), 0);
    EXPECT_EQ(l.IndexOf(u"\u00E9COLE"), 1);
    EXPECT_EQ(l.IndexOf(u"none"), -1);
    // Each of these must throw before it changes the list, since the later cases count on it still
    // having three lines.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { (void)l.Get(3); }, "List index out of bounds (3)"},
        {[&] { (void)l.Get(-1); }, "List index out of bounds (-1)"},
        {[&] { l.Delete(3); }, "List index out of bounds (3)"},
        {[&] { l.Insert(4, u"x"); }, "List index out of bounds (4)"},
    };
    for (const auto& [op, msg] : cases) {
        try {
            op();
            // ADD_FAILURE records the miss and goes on, so the remaining cases still run; FAIL
            // would leave the test here.
            ADD_FAILURE() << msg;
        } catch (const Failure& f) {
            EXPECT_EQ(ToUtf8(f.text()), msg);
        }
    }
}

}  // namespace

namespace {

// Files larger than the piece that loading reads at once: line ends across the seams.
TEST(LineListFile, LargeFilesLoadLikeTheirBytes) {
    TempDir dir;
    // The cases below are laid out around this size. If loading reads pieces of another size, they
    // no longer hit a seam and must be changed with it.
    const size_t piece = 1 << 20;
    std::vector<std::string> files;
    // The CR is the last byte of the first piece and the LF the first of the second, yet they must
    // count as one line end.
    files.push_back(std::string(piece - 1, 'a') + "\r\nb");                            // CR LF across the seam
    files.push_back(std::string(piece - 1, 'a') + "\r\rb");                            // CR, CR across it
    files.push_back(std::string(piece, 'a') + "\nb\n");                                // line end right after it
    files.push_back(std::string(piece + 5, 'x') + "\0yy\nz"s);                         // NUL in the second piece
    // The mark takes 3 bytes and the letters piece - 4, so C3 lands on the last byte of the piece
    // and A9 starts the next. The lone C3 at the end of the file has no second byte and becomes
    // U+FFFD.
    files.push_back("\xEF\xBB\xBF" + std::string(piece - 4, 'a') + "\xC3\xA9\n\xC3");  // UTF-8 sequence cut by the seam
    std::string utf16 = "\xFF\xFE";
    // Every hundredth unit is a line end, so lines of 99 letters run over several pieces of
    // two-byte units.
    for (size_t i = 0; i < piece; ++i) utf16 += i % 100 == 99 ? "\n\0"s : "a\0"s;
    files.push_back(utf16);
    for (size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(k);
        LineList fromFile, fromBytes;
        fromFile.LoadFromFile(dir.Write("big.csv", files[k]));
        // Loading the same bytes in one go is the reference: the file load must not show where its
        // pieces met.
        fromBytes.LoadFromBytes(files[k]);
        EXPECT_EQ(AllLines(fromFile), AllLines(fromBytes));
        EXPECT_EQ(fromFile.encoding(), fromBytes.encoding());
    }
    LineList seam;
    seam.LoadFromBytes(files[0]);
    // Two lines, not three: a CR LF taken apart at the seam would add an empty one.
    EXPECT_EQ(seam.Count(), 2);
    seam.LoadFromBytes(files[4]);
    EXPECT_EQ(AllLines(seam).back(), u"\uFFFD");
}

}  // namespace

namespace {

// A generator's output list, added to and saved: the bytes must be those of a list that was
// read first (read lists hold lines), and reading must give back every line as added.
struct PageGuard {
    // Sets the ANSI page for a scope. The destructor goes back to windows-1252 and not to the page
    // found before, so guards must not be nested.
    explicit PageGuard(const std::string& page) { codepage::SetAnsi(page); }
    ~PageGuard() { codepage::SetAnsi("windows-1252"); }
};

// Uses nothing but Add, so the list returned has not been read yet and still holds bytes if the
// page has all its characters.
LineList Added(const std::vector<std::u16string>& lines) {
    LineList l;
    for (const auto& line : lines) l.Add(line);
    return l;
}

TEST(LineListAdded, SavesAndReadsLikeLines) {
    struct Case {
        std::string page;
        std::vector<std::u16string> lines;
        std::string bytes;
    };
    // In page 932 the first two characters take two bytes each and U+FF71 takes the single byte
    // B1. A surrogate without its partner cannot be written in UTF-8 and becomes EF BF BD, the
    // bytes of U+FFFD.
    const Case cases[] = {
        {"windows-1252",
         {u"SetControl = 100", u"", u"L\u00E9gion \u0081\u20AC", u"0123456789abcdefghij"},
         "SetControl = 100\r\n\r\nL\xE9gion \x81\x80\r\n0123456789abcdefghij\r\n"},
        // A character the page lacks: from there on the list holds lines; the bytes are the same.
        {"windows-1252", {u"a", u"b\u00E9\u20AC\u4E2D\U0001F600", u"c"}, "a\r\nb\xE9\x80??\r\nc\r\n"},
        // A CR stays inside its line; LF and NUL are bytes like any other.
        {"windows-1252", {u"a\rb", u"c"}, "a\rb\r\nc\r\n"},
        {"windows-1252", {u"a\nb", u"x\0y"s, u"\r"}, "a\nb\r\nx\0y\r\n\r\r\n"s},
        {"utf-8", {u"G\u00E9nova", u"\U0001F600 \u4E2D"}, "G\xC3\xA9nova\r\n\xF0\x9F\x98\x80 \xE4\xB8\xAD\r\n"},
        {"utf-8", {u"x", std::u16string(1, char16_t(0xD800)) + u"y"}, "x\r\n\xEF\xBF\xBDy\r\n"},
        {"windows-932", {u"\u4E2D\u6587 \uFF71", u"abc\u00E9"}, "\x92\x86\x95\xB6 \xB1\r\nabc?\r\n"},
        {"windows-1251", {u"\u041C\u043E\u0441\u043A\u0432\u0430;\u0401"}, "\xCC\xEE\xF1\xEA\xE2\xE0;\xA8\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page + " " + testing::PrintToString(c.bytes));
        // The guard comes first so that the lines are both added and saved under the page of the
        // case.
        const PageGuard page(c.page);
        const LineList saved = Added(c.lines);
        EXPECT_EQ(saved.Count(), static_cast<int>(c.lines.size()));
        EXPECT_EQ(saved.ToBytes(), c.bytes);
        // A second list with the same lines is read before it is saved, which turns its bytes into
        // lines; its output must not differ from that of the list above.
        LineList read = Added(c.lines);
        EXPECT_EQ(read.Get(0), c.lines[0]);
        // The lines come back as they were added, even where the bytes hold a "?" in place of a
        // character.
        EXPECT_EQ(AllLines(read), c.lines);
        EXPECT_EQ(read.ToBytes(), c.bytes);
        TempDir dir;
        saved.SaveToFile(dir.File("out.txt"));
        EXPECT_EQ(dir.Read("out.txt"), c.bytes);
    }
}

TEST(LineListAdded, PageChangedBeforeSavingWritesTheNewPage) {
    LineList l = Added({u"\u00E9t\u00E9", u"ok"});
    const PageGuard page("windows-1251");
    EXPECT_EQ(l.ToBytes(), "?t?\r\nok\r\n");
    // The loss is in the saved bytes only; the list still knows the original text.
    EXPECT_EQ(l.Get(0), u"\u00E9t\u00E9");
}

TEST(LineListAdded, EditsCopiesAndLongLines) {
    LineList l = Added({u"b", u"c"});
    // The copy must be independent: the edits to l that follow may not show in it.
    LineList copy = l;
    l.Insert(0, u"a");
    // After the insert the list is a, b, c, so index 2 removes c, and d then takes its place.
    l.Delete(2);
    l.Add(u"d");
    EXPECT_EQ(AllLines(l), (std::vector<std::u16string>{u"a", u"b", u"d"}));
    EXPECT_EQ(copy.ToBytes(), "b\r\nc\r\n");
    EXPECT_EQ(copy.IndexOf(u"C"), 1);
    copy.Clear();
    // A cleared list must take lines again, without old bytes turning up in front of them.
    copy.Add(u"new");
    EXPECT_EQ(copy.ToBytes(), "new\r\n");
    LineList moved = std::move(copy);
    EXPECT_EQ(moved.ToBytes(), "new\r\n");
    EXPECT_EQ(copy.Count(), 0);  // NOLINT(bugprone-use-after-move): a list moved from is empty
    copy.Add(u"again");
    EXPECT_EQ(AllLines(copy), std::vector<std::u16string>{u"again"});

    // Longer than the largest chunk, between short lines.
    const std::u16string huge(9 << 20, u'x');
    // About 9.4 million characters in one line. The short lines on both sides show that the text
    // around it keeps its order and its line ends.
    LineList big = Added({u"first", huge, u"last"});
    const std::string bytes = big.ToBytes();
    EXPECT_EQ(bytes, "first\r\n" + std::string(huge.size(), 'x') + "\r\nlast\r\n");
    EXPECT_EQ(big.Get(1).size(), huge.size());
    EXPECT_EQ(big.Get(2), u"last");
    // A first line longer than the first chunk.
    EXPECT_EQ(Added({std::u16string(10000, u'y')}).ToBytes(), std::string(10000, 'y') + "\r\n");
}

TEST(LineListAdded, AsciiRoomWrittenInPlace) {
    LineList l;
    l.Add(u"head");
    // Makes room for a line of three characters and returns where they go. The caller must fill
    // all of them, and does so here before touching the list again.
    char* p = l.AddUninitializedAscii(3);
    ASSERT_NE(p, nullptr);
    std::copy_n("abc", 3, p);
    l.Add(u"tail");
    EXPECT_EQ(l.ToBytes(), "head\r\nabc\r\ntail\r\n");
    EXPECT_EQ(l.Get(1), u"abc");
    // Get has turned the bytes into lines, so there is no byte buffer to write into. Callers must
    // be ready for null and use AddUninitialized instead, as the limit test does.
    EXPECT_EQ(l.AddUninitializedAscii(1), nullptr);  // it holds lines now
    EXPECT_TRUE(LineList::IsPlainAscii(u"a;b|$c"));
    // Plain means more than below 128: a CR is refused as well as a letter outside ASCII.
    EXPECT_FALSE(LineList::IsPlainAscii(u"a\rb"));
    EXPECT_FALSE(LineList::IsPlainAscii(u"Gen\u00E8ve"));
}

}  // namespace

namespace {

// Every way of adding a line stops at the limit, before the line is stored; a list that
// is read (bytes turned to lines) or loaded, and a copy, keep their own limit.
TEST(LineListLimit, EveryAddStopsAtTheLimit) {
    // Each entry adds exactly one line, which the counting below relies on.
    const std::function<void(LineList&)> adds[] = {
        [](LineList& l) { l.Add(u"x"); },
        [](LineList& l) { l.Add(u"\u00E9\u4E2D"); },  // not in the page: the list holds lines
        [](LineList& l) {
            l.AddJoined({u"a", u"b"});
        },
        [](LineList& l) { l.AddUninitialized(1)[0] = u'c'; },
        [](LineList& l) {
            // Null comes back once the list holds lines, so the read round goes through the second
            // branch. The limit has to hold in both.
            if (char* p = l.AddUninitializedAscii(1)) *p = 'd';
            else l.AddUninitialized(1)[0] = u'd';
        },
        [](LineList& l) { l.Insert(0, u"e"); },
    };
    for (size_t k = 0; k < std::size(adds); ++k) {
        for (bool read : {false, true}) {
            LineList l;
            l.SetLimit(3);
            for (int i = 0; i < 3; ++i) adds[k](l);
            // Reading turns the bytes into lines, so the fourth add is tried on both forms of the
            // list.
            if (read) (void)l.Get(0);
            EXPECT_THROW(adds[k](l), Failure) << k;
            // Three adds fit the limit of 3 and the fourth throws. The count shows that the
            // refused line was not stored first.
            EXPECT_EQ(l.Count(), 3) << k;
            // The copy starts full with the same limit, so its first add must fail too.
            LineList copy(l);
            EXPECT_THROW(copy.Add(u"y"), Failure) << k;
        }
    }
}

TEST(LineListLimit, FollowsTheProcessLimitAndSparesLoadedLists) {
    LineList::SetMaxLines(2);
    LineList capped;
    LineList loaded;
    // Three lines load although the process limit is 2: the limit is on output being added, not on
    // input being read.
    loaded.LoadFromBytes("a\r\nb\r\nc\r\n");
    capped.Add(u"1");
    capped.Add(u"2");
    std::string text;
    // The text is only caught here and compared after the limit is back. If nothing is thrown it
    // stays empty and the comparison fails.
    try {
        capped.Add(u"3");
    } catch (const Failure& f) {
        text = ToUtf8(f.text());
    }
    // Later tests add far more than two lines, so the limit is put back before any check.
    LineList::SetMaxLines(50000000);
    EXPECT_EQ(text, "Output too large (more than 2 lines)");
    EXPECT_EQ(loaded.Count(), 3);
    loaded.Add(u"d");
    EXPECT_EQ(loaded.Count(), 4);
}

}  // namespace
