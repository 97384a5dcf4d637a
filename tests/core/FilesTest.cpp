#include "support/TestSupport.h"
#include "text/Failure.h"
#include "text/Files.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace rs;
using rs::test::TempDir;

namespace {

TEST(Files, ExistenceIsForFilesOnly) {
    TempDir dir;
    dir.Write("a.csv", "x");
    EXPECT_TRUE(files::FileExists(dir.File("a.csv")));
    EXPECT_FALSE(files::FileExists(dir.File("b.csv")));
    EXPECT_FALSE(files::FileExists(dir.u16()));
    EXPECT_FALSE(files::FileExists(u""));
}

TEST(Files, JoinIsPlainConcatenation) {
#ifdef _WIN32
    EXPECT_EQ(files::Join(u"C:\\out", u"a.ini"), u"C:\\out\\a.ini");
    EXPECT_EQ(files::Join(u"C:\\out\\", u"a.ini"), u"C:\\out\\\\a.ini");
    EXPECT_EQ(files::Join(u"C:/out", u"a.ini"), u"C:/out\\a.ini");
#else
    EXPECT_EQ(files::Join(u"/out", u"a.ini"), u"/out/a.ini");
    EXPECT_EQ(files::Join(u"/out/", u"a.ini"), u"/out//a.ini");
#endif
}

TEST(Files, NonAsciiNamesKeepTheirCharacters) {
    TempDir dir;
    files::WriteAtomic(files::Join(dir.u16(), u"R\u00E9gions.inc"), "x");
#ifdef _WIN32
    // Through the wide-character API: the name as UTF-16, not as ANSI bytes.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / L"R\u00E9gions.inc"));
#else
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "R\xC3\xA9gions.inc"));  // UTF-8 on disk
#endif
    EXPECT_EQ(dir.List().size(), 1u);
}

TEST(Files, TempFileIsNewAndUnique) {
    const std::u16string a = files::WriteNewTempFile(u"Dump-", u".txt", "one");
    const std::u16string b = files::WriteNewTempFile(u"Dump-", u".txt", "two");
    EXPECT_NE(a, b);
    EXPECT_EQ(test::ReadBytes(files::ToPath(a)), "one");
    EXPECT_EQ(test::ReadBytes(files::ToPath(b)), "two");
    std::filesystem::remove(files::ToPath(a));
    std::filesystem::remove(files::ToPath(b));
}

#ifndef _WIN32
TEST(Files, ReadOnlyFolderFailsCleanly) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    dir.Write("t.ini", "old");
    chmod(dir.path().c_str(), 0555);
    EXPECT_THROW(files::WriteAtomic(dir.File("t.ini"), "new"), Failure);
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(dir.Read("t.ini"), "old");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});
}
#else
// A folder's read-only flag does not stop file creation on Windows; a target held open
// without sharing makes the final rename fail instead.
TEST(Files, TargetInUseFailsCleanly) {
    TempDir dir;
    const std::u16string target = dir.Write("t.ini", "old");
    const std::wstring w(target.begin(), target.end());
    HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_THROW(files::WriteAtomic(target, "new"), Failure);
    CloseHandle(h);
    EXPECT_EQ(dir.Read("t.ini"), "old");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});
}
#endif

}  // namespace
