// The engine's file rules: how a sheet is loaded (Sheet) and how an output is saved (OutputWriter).
#include "support/Reasons.h"
#include "support/TestSupport.h"
#include "text/Files.h"
#include "text/OutputWriter.h"
#include "text/Sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace rs;
using rs::test::AllLines;
using rs::test::FailureOf;
using rs::test::PageGuard;
using rs::test::TempDir;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

std::vector<std::u16string> Lines(std::string_view bytes) {
    Sheet s;
    s.LoadFromBytes(bytes);
    return AllLines(s);
}

// The lines through a writer to a file at path, committed; every other line joined from its halves.
void Save(const std::u16string& path, const std::vector<std::u16string>& lines) {
    OutputWriter w(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string_view l = lines[i];
        if (i % 2) w.AddJoined({l.substr(0, l.size() / 2), l.substr(l.size() / 2)});
        else w.Add(l);
    }
    w.TakeFile()->Commit();
}

std::string Saved(const std::vector<std::u16string>& lines) {
    TempDir dir;
    Save(dir.File("out.txt"), lines);
    return dir.Read("out.txt");
}

TEST(SheetLoad, LineEnds) {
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

TEST(SheetLoad, MarksChooseTheEncoding) {
    struct Case {
        std::string bytes;
        std::vector<std::u16string> lines;
        Sheet::Encoding enc;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "G\xC3\xA9nova\r\n",
         {u"G\u00E9nova"},
         Sheet::Encoding::Utf8},
        {"\xFF\xFE"
         "a\0\r\0\n\0\xE9\0"s,
         {u"a", u"\u00E9"},
         Sheet::Encoding::Utf16LE},
        {"\xFE\xFF"
         "\0a\0\n\x4E\x2D"s,
         {u"a", u"\u4E2D"},
         Sheet::Encoding::Utf16BE},
        {"\xFF\xFE"
         "a\0b"s,
         {u"a"},
         Sheet::Encoding::Utf16LE},                                        // odd last byte dropped
        {"G\xC3\xA9nova", {u"G\u00C3\u00A9nova"}, Sheet::Encoding::Ansi},  // UTF-8 without mark: two characters
        {"\x81\x8D\x80", {u"\u0081\u008D\u20AC"}, Sheet::Encoding::Ansi},
        {"\xEF\xBB\xBF"
         "\xE2\x82\x41",
         {u"\uFFFDA"},
         Sheet::Encoding::Utf8},
        {"\xFF\xFE"
         "a\0\0\0b\0"s,
         {u"a"},
         Sheet::Encoding::Utf16LE},
    };
    for (const auto& c : cases) {
        Sheet s;
        s.LoadFromBytes(c.bytes);
        EXPECT_EQ(AllLines(s), c.lines) << testing::PrintToString(c.bytes);
        EXPECT_EQ(s.encoding(), c.enc);
    }
}

TEST(SheetLoad, FailureKeepsContentsAndNamesThePath) {
    TempDir dir;
    Sheet s({u"kept"});
    const std::u16string missing = dir.File("nope.csv");
    EXPECT_EQ(FailureOf([&] { s.LoadFromFile(missing); }),
              "Cannot open file \"" + ToUtf8(missing) + "\". " + test::NoSuchFile());
    EXPECT_EQ(AllLines(s), std::vector<std::u16string>{u"kept"});
}

// Files larger than the piece that loading reads at once: line ends across the seams.
TEST(SheetLoad, LargeFilesLoadLikeTheirBytes) {
    TempDir dir;
    const size_t piece = 1 << 20;
    std::vector<std::string> files;
    files.push_back(std::string(piece - 1, 'a') + "\r\nb");                            // CR LF across the seam
    files.push_back(std::string(piece - 1, 'a') + "\r\rb");                            // CR, CR across it
    files.push_back(std::string(piece, 'a') + "\nb\n");                                // line end right after it
    files.push_back(std::string(piece + 5, 'x') + "\0yy\nz"s);                         // NUL in the second piece
    files.push_back("\xEF\xBB\xBF" + std::string(piece - 4, 'a') + "\xC3\xA9\n\xC3");  // UTF-8 sequence cut by the seam
    std::string utf16 = "\xFF\xFE";
    for (size_t i = 0; i < piece; ++i) utf16 += i % 100 == 99 ? "\n\0"s : "a\0"s;
    files.push_back(utf16);
    std::string lines;  // a buffer of several large pages
    for (size_t i = 0; lines.size() < 5 * piece; ++i)
        lines += std::to_string(i) + ";" + std::string(i % 97, 'v') + "\r\n";
    files.push_back(lines);
    for (size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(k);
        Sheet fromFile, fromBytes;
        fromFile.LoadFromFile(dir.Write("big.csv", files[k]));
        fromBytes.LoadFromBytes(files[k]);
        EXPECT_EQ(AllLines(fromFile), AllLines(fromBytes));
        EXPECT_EQ(fromFile.encoding(), fromBytes.encoding());
    }
    Sheet seam;
    seam.LoadFromBytes(files[0]);
    EXPECT_EQ(seam.Count(), 2);
    seam.LoadFromBytes(files[4]);
    EXPECT_EQ(AllLines(seam).back(), u"\uFFFD");
}

// The engine's line rule, one character at a time: the lines of a text up to its first NUL.
std::vector<std::u16string> LinesOf(std::u16string_view text) {
    text = text.substr(0, text.find(u'\0'));
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < text.size();) {
        const size_t end = std::min(text.find_first_of(u"\r\n"sv, i), text.size());
        lines.emplace_back(text.substr(i, end - i));
        i = end + (text.substr(end, 2) == u"\r\n"sv ? 2 : 1);
    }
    return lines;
}

// A long text is indexed in parts at once, up to four (as many as there are cores); whatever
// the parts, its lines are those of the rule, also where a line end or a NUL meets a seam.
TEST(SheetLoad, LongTextsSplitAsALineAtATime) {
    constexpr size_t kUnits = (size_t(16) << 20) + 1000;
    std::u16string plain(kUnits, u'a');
    std::mt19937 random(17);
    for (size_t i = 0; i < kUnits; i += 1 + random() % 90) plain[i] = u";\r\n\n\r"[random() % 5];
    // Where parts of 2, 3 or 4 meet: each is a whole number of 64-unit blocks.
    std::vector<size_t> seams;
    for (size_t parts = 2; parts <= 4; ++parts)
        for (size_t k = 1; k < parts; ++k) seams.push_back(k * ((kUnits / parts + 63) & ~size_t(63)));
    struct Case {
        const char* what;
        std::function<void(std::u16string&)> change;
    };
    const auto atSeams = [&](std::u16string_view before, std::u16string_view after) {
        return [&seams, before, after](std::u16string& t) {
            for (const size_t s : seams) {
                t.replace(s - before.size(), before.size(), before);
                t.replace(s, after.size(), after);
            }
        };
    };
    const Case cases[] = {
        {"CR LF across each seam", atSeams(u"x\r", u"\nx")},
        {"CR, CR across each seam", atSeams(u"x\r", u"\rx")},
        {"LF before each seam, CR at the end", [&](std::u16string& t) {
             atSeams(u"\n", u"x")(t);
             t.back() = u'\r';
         }},
        {"CR LF ends the text", [](std::u16string& t) { t.replace(t.size() - 2, 2, u"\r\n"); }},
        {"a NUL at a seam", [&](std::u16string& t) { t[seams[4]] = u'\0'; }},
        {"a NUL after a CR, at a seam", [&](std::u16string& t) { t.replace(seams[3] - 1, 2, u"\r\0"sv); }},
        {"a NUL in the last part", [](std::u16string& t) { t[t.size() - 100] = u'\0'; }},
        {"a NUL first", [](std::u16string& t) { t[0] = u'\0'; }},
    };
    for (const bool utf16 : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (utf16 ? ", UTF-16" : ""));
            std::u16string text = plain;
            c.change(text);
            const size_t mark = utf16 ? 2 : 0, width = utf16 ? 2 : 1;
            std::string bytes(mark + width * text.size(), '\0');
            if (utf16) bytes.replace(0, 2, "\xFF\xFE");
            for (size_t i = 0; i < text.size(); ++i) bytes[mark + width * i] = static_cast<char>(text[i]);
            Sheet s;
            s.LoadFromBytes(bytes);
            const std::vector<std::u16string> want = LinesOf(text), got = AllLines(s);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want);  // not printed: millions of lines
        }
}

// The output cap is the writers': a sheet loads whatever its length.
TEST(SheetLoad, TheOutputCapSparesSheets) {
    OutputWriter::SetMaxLines(2);
    Sheet s;
    s.LoadFromBytes("a\r\nb\r\nc\r\n");
    OutputWriter::SetMaxLines(50000000);
    EXPECT_EQ(s.Count(), 3);
}

// Every output is saved in the ANSI page (or UTF-8), CR LF after each line, no mark.
TEST(OutputSave, BytesInEveryPage) {
    struct Case {
        std::string page;
        std::vector<std::u16string> lines;
        std::string bytes;
    };
    const Case cases[] = {
        {"windows-1252",
         {u"SetControl = 100", u"", u"L\u00E9gion \u0081\u20AC", u"0123456789abcdefghij"},
         "SetControl = 100\r\n\r\nL\xE9gion \x81\x80\r\n0123456789abcdefghij\r\n"},
        // A character the page lacks is one "?", one outside the BMP too.
        {"windows-1252", {u"a", u"b\u00E9\u20AC\u4E2D\U0001F600", u"c"}, "a\r\nb\xE9\x80??\r\nc\r\n"},
        // A CR stays inside its line; LF and NUL are bytes like any other.
        {"windows-1252", {u"a\rb", u"c"}, "a\rb\r\nc\r\n"},
        {"windows-1252", {u"a\nb", u"x\0y"s, u"\r"}, "a\nb\r\nx\0y\r\n\r\r\n"s},
        {"utf-8", {u"G\u00E9nova", u"\U0001F600 \u4E2D"}, "G\xC3\xA9nova\r\n\xF0\x9F\x98\x80 \xE4\xB8\xAD\r\n"},
        {"utf-8", {u"x", std::u16string(1, char16_t(0xD800)) + u"y"}, "x\r\n\xEF\xBF\xBDy\r\n"},
        {"windows-932", {u"\u4E2D\u6587 \uFF71", u"abc\u00E9"}, "\x92\x86\x95\xB6 \xB1\r\nabc?\r\n"},
        {"windows-1251", {u"\u041C\u043E\u0441\u043A\u0432\u0430;\u0401"}, "\xCC\xEE\xF1\xEA\xE2\xE0;\xA8\r\n"},
        {"windows-1252", {}, ""},  // an empty output is an empty file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page + " " + testing::PrintToString(c.bytes));
        const PageGuard page(c.page);
        EXPECT_EQ(Saved(c.lines), c.bytes);
    }
}

TEST(OutputSave, LongLines) {
    // Longer than the writer's piece, between short lines; a first line longer than a piece.
    const std::u16string huge(9 << 20, u'x');
    EXPECT_EQ(Saved({u"first", huge, u"last"}), "first\r\n" + std::string(huge.size(), 'x') + "\r\nlast\r\n");
    EXPECT_EQ(Saved({std::u16string(3 << 20, u'y'), u"z"}), std::string(3 << 20, 'y') + "\r\nz\r\n");
}

TEST(OutputSave, ReplacesAtomically) {
    TempDir dir;
    dir.Write("t.ini", "old\r\n");
    Save(dir.File("t.ini"), {u"new"});
    EXPECT_EQ(dir.Read("t.ini"), "new\r\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(stat((dir.path() / "t.ini").c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
#else
    const auto perms = std::filesystem::status(dir.path() / "t.ini").permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
#endif
}

TEST(OutputSave, FailedSaveLeavesTheEarlierFile) {
    TempDir dir;
    dir.Write("t.ini", "old\r\n");
    // Read-only: mode 0444 on Linux, the read-only attribute on Windows.
    std::filesystem::permissions(dir.path() / "t.ini", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
    EXPECT_EQ(FailureOf([&] { Save(dir.File("t.ini"), {u"new"}); }),
              "Cannot create file \"" + ToUtf8(dir.File("t.ini")) + "\". " + test::Denied());
    EXPECT_EQ(dir.Read("t.ini"), "old\r\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});

    const std::u16string inMissing = dir.File("no/such/t.ini");
    EXPECT_EQ(FailureOf([&] { Save(inMissing, {u"new"}); }),
              "Cannot create file \"" + ToUtf8(inMissing) + "\". " + test::NoSuchFolder());
}

// True when the path is a symbolic link itself (std::filesystem of mingw does not see links).
bool IsLink(const std::filesystem::path& p) {
#ifdef _WIN32
    const DWORD attrs = GetFileAttributesW(p.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    return std::filesystem::is_symlink(p);
#endif
}

TEST(OutputSave, SymlinkAtTargetIsReplacedNotFollowed) {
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
    Save(dir.File("link.ini"), {u"x"});
    EXPECT_EQ(dir.Read("victim.txt"), "precious");
    EXPECT_FALSE(IsLink(dir.path() / "link.ini"));
    EXPECT_EQ(dir.Read("link.ini"), "x\r\n");
}

// Every way of adding a line stops at the limit, before the line is written.
TEST(OutputCap, EveryAddStopsAtTheLimit) {
    const std::function<void(OutputWriter&)> adds[] = {
        [](OutputWriter& w) { w.Add(u"x"); },
        [](OutputWriter& w) { w.Add(u"\u00E9\u4E2D"); },  // not in the page
        [](OutputWriter& w) {
            w.AddJoined({u"a", u"b"});
        },
    };
    const std::string bytes[] = {"x\r\nx\r\nx\r\n", "\xE9?\r\n\xE9?\r\n\xE9?\r\n", "ab\r\nab\r\nab\r\n"};
    for (size_t k = 0; k < std::size(adds); ++k) {
        TempDir dir;
        OutputWriter w(dir.File("out.txt"));
        w.SetLimit(3);
        for (int i = 0; i < 3; ++i) adds[k](w);
        EXPECT_EQ(FailureOf([&] { adds[k](w); }), "Output too large (more than 3 lines)") << k;
        EXPECT_EQ(w.Count(), 3) << k;
        w.TakeFile()->Commit();
        EXPECT_EQ(dir.Read("out.txt"), bytes[k]) << k;
    }
}

TEST(OutputCap, FollowsTheProcessCap) {
    TempDir dir;
    OutputWriter::SetMaxLines(2);
    OutputWriter capped(dir.File("out.txt"));
    capped.Add(u"1");
    capped.Add(u"2");
    const std::string text = FailureOf([&] { capped.Add(u"3"); });
    OutputWriter::SetMaxLines(50000000);
    EXPECT_EQ(text, "Output too large (more than 2 lines)");
}

// One writer for file after file: each file holds its own lines, its own failure and its own count.
TEST(OutputSave, RestartedWriterWritesFileAfterFile) {
    TempDir dir;
    OutputWriter w(dir.File("a.ini"));
    w.Add(u"a1");
    w.Add(u"a2");
    w.TakeFile()->Commit();
    w.Restart(dir.File("none/b.ini"));
    w.Add(u"lost");
    EXPECT_EQ(FailureOf([&] { w.TakeFile(); }).substr(0, 19), "Cannot create file ");
    w.Restart(dir.File("c.ini"));
    EXPECT_EQ(w.Count(), 0);
    const std::u16string big(3 << 19, u'c');  // more than a piece
    w.Add(big);
    w.Add(u"c2");
    w.TakeFile()->Commit();
    w.Restart(dir.File("d.ini"));
    w.TakeFile()->Commit();
    EXPECT_EQ(dir.Read("a.ini"), "a1\r\na2\r\n");
    EXPECT_EQ(dir.Read("c.ini"), std::string(big.size(), 'c') + "\r\nc2\r\n");
    EXPECT_EQ(dir.Read("d.ini"), "");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.ini", "c.ini", "d.ini"}));
}

// A writer on a new file of the temporary folder: a name of its own each time, the saved bytes,
// no cap on its lines.
TEST(OutputSave, NewFileInTheTemporaryFolder) {
    OutputWriter::SetMaxLines(1);
    OutputWriter small(OutputWriter::InTempFolder{u"rowsmith-test-", u".txt"});
    OutputWriter large(OutputWriter::InTempFolder{u"rowsmith-test-", u".txt"});
    OutputWriter::SetMaxLines(50000000);
    const std::u16string line(1000, u'\u00E9');
    for (int i = 0; i < 2000; ++i) large.AddJoined({line, u"|", line});  // more than a piece
    small.Add(u"KEYS: A  DATA: 1");
    small.Add(u"KEYS: B  DATA: 2");
    const std::u16string a = small.CloseTempFile(), b = large.CloseTempFile();
    EXPECT_NE(a, b);
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (const auto& p : {a, b}) {
        EXPECT_EQ(test::FolderText(files::ToPath(p).parent_path()), test::FolderText(folder));
        const std::string name = ToUtf8(files::FromPath(files::ToPath(p).filename()));
        EXPECT_EQ(name.substr(0, 14), "rowsmith-test-");
        EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    }
    const std::string bytesA = files::ReadAll(a), bytesB = files::ReadAll(b);
    std::filesystem::remove(files::ToPath(a));
    std::filesystem::remove(files::ToPath(b));
    EXPECT_EQ(bytesA, "KEYS: A  DATA: 1\r\nKEYS: B  DATA: 2\r\n");
    std::string one(1000, '\xE9');
    one += "|" + std::string(1000, '\xE9') + "\r\n";
    ASSERT_EQ(bytesB.size(), 2000 * one.size());
    EXPECT_EQ(bytesB.substr(0, one.size()), one);
    EXPECT_EQ(bytesB.substr(bytesB.size() - one.size()), one);
}

}  // namespace
