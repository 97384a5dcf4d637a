// Large sheets are mapped rather than read where the system allows it: the lines are the same,
// and another program writing the file while the sheet is held changes nothing of it.
#include "support/TestSupport.h"
#include "text/Files.h"
#include "text/Parts.h"
#include "text/Sheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace rs;
using rs::test::AllLines;
using rs::test::FailureOf;
using rs::test::TempDir;
using namespace std::string_literals;

namespace {

constexpr size_t kLarge = size_t(9) << 20;  // above what is mapped from

// Numbered lines of a few lengths, CR LF, up to `size` bytes exactly.
std::string Rows(size_t size, const std::string& tag = "row") {
    std::string s;
    for (size_t i = 0; s.size() < size; ++i) s += tag + std::to_string(i) + ";" + std::string(i % 37, 'v') + "\r\n";
    s.resize(size);
    return s;
}

#ifndef _WIN32
// Whether the process maps the file now.
bool MapsFile(const std::u16string& path) {
    std::ifstream maps("/proc/self/maps");
    const std::string name = ToUtf8(path);
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
    return false;
}
#endif

TEST(SheetMapping, LoadsLikeTheBytes) {
    TempDir dir;
    const std::string utf16le = [] {
        std::string s = "\xFF\xFE";
        for (size_t i = 0; s.size() < kLarge; ++i) s += i % 50 == 49 ? "\r\0\n\0"s : "\xE9\0"s;
        return s;
    }();
    std::string utf16be = utf16le;  // the same characters, swapped
    for (size_t i = 0; i + 1 < utf16be.size(); i += 2) std::swap(utf16be[i], utf16be[i + 1]);
    const std::string files[] = {
        Rows(kLarge),
        Rows(size_t(3) << 22),  // ends where a page ends: nothing of the file after its last byte
        Rows(kLarge) + "\rlast",
        "\xEF\xBB\xBF" + Rows(kLarge, "\xC3\xA9t\xC3\xA9"),
        utf16le,
        utf16be,
        Rows(kLarge / 2) + "\0"s + Rows(kLarge / 2),  // a NUL ends the text
    };
    for (size_t k = 0; k < std::size(files); ++k) {
        SCOPED_TRACE(k);
        Sheet fromFile, fromBytes;
        const std::u16string path = dir.Write("big.csv", files[k]);
        fromFile.LoadFromFile(path);
        fromBytes.LoadFromBytes(files[k]);
        EXPECT_EQ(fromFile.encoding(), fromBytes.encoding());
        EXPECT_EQ(AllLines(fromFile), AllLines(fromBytes));
        EXPECT_NO_THROW(fromFile.Check());
#ifndef _WIN32
        EXPECT_EQ(MapsFile(path), fromFile.encoding() != Sheet::Encoding::Utf16BE);  // swapped in memory of its own
#endif
        fromFile.Keep();  // as the window keeps its last sheet
#ifndef _WIN32
        EXPECT_FALSE(MapsFile(path));
#endif
        EXPECT_EQ(AllLines(fromFile), AllLines(fromBytes));
    }
}

#ifndef _WIN32

// A spreadsheet saving over the sheet (truncating it, then writing it anew) waits until the
// sheet's bytes are the program's own; the sheet stays as loaded, and the other program's
// file is whole.
TEST(SheetMapping, AnotherProgramWritingTheFileChangesNothingOfTheSheet) {
    TempDir dir;
    const std::string old = Rows(kLarge, "old"), fresh = Rows(kLarge / 3, "new");
    const std::u16string path = dir.Write("sheet.csv", old);
    dir.Write("fresh.csv", fresh);
    Sheet expected;
    expected.LoadFromBytes(old);
    for (const char* how : {"cat fresh.csv > sheet.csv", "perl -e 'truncate \"sheet.csv\", 100' && cat fresh.csv >> sheet.csv"}) {
        SCOPED_TRACE(how);
        dir.Write("sheet.csv", old);
        Sheet s;
        s.LoadFromFile(path);
        ASSERT_TRUE(MapsFile(path));
        const std::string command = "cd '" + dir.path().string() + "' && " + how;
        // From a thread that takes no signals, as the program's own side threads: the lease's
        // signal comes to this one, waiting.
        int status = -1;
        SideThread([&] { status = std::system(command.c_str()); }).join();
        ASSERT_EQ(status, 0);
        EXPECT_FALSE(MapsFile(path));  // its bytes were copied before the file changed
        EXPECT_EQ(AllLines(s), AllLines(expected));
        EXPECT_NO_THROW(s.Check());
    }
    EXPECT_EQ(dir.Read("sheet.csv"), old.substr(0, 100) + fresh);
}

// A file that another program holds open for writing is read, not mapped: that program can
// change it without a lease to break.
TEST(SheetMapping, AFileOpenForWritingIsRead) {
    TempDir dir;
    const std::string old = Rows(kLarge);
    const std::u16string path = dir.Write("sheet.csv", old);
    const int writer = ::open(ToUtf8(path).c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    Sheet s, expected;
    s.LoadFromFile(path);
    EXPECT_FALSE(MapsFile(path));
    ASSERT_EQ(::ftruncate(writer, 10), 0);
    ::close(writer);
    expected.LoadFromBytes(old);
    EXPECT_EQ(AllLines(s), AllLines(expected));
}

// Where the lease is gone and the file then shrinks (or a page cannot be read), the missing
// bytes read as zeros instead of ending the program, and the sheet fails as a load does.
TEST(SheetMapping, BytesThatCannotBeReadFailTheSheet) {
    TempDir dir;
    const std::u16string path = dir.Write("sheet.csv", Rows(kLarge));
    Sheet s;
    s.LoadFromFile(path);
    ASSERT_TRUE(MapsFile(path));
    const int lines = s.Count();
    files::DropLeasesForTest(path);
    ASSERT_EQ(::truncate(ToUtf8(path).c_str(), 4096), 0);
    const std::u16string last = s.Get(lines - 1);
    EXPECT_EQ(last, std::u16string(last.size(), u'\0'));
    EXPECT_EQ(s.Get(0), u"row0;");
    EXPECT_EQ(FailureOf([&] { s.Check(); }), "Cannot open file \"" + ToUtf8(path) + "\". Input/output error");
}

#endif

}  // namespace
