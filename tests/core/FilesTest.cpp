#include "support/TestSupport.h"
#include "text/Failure.h"
#include "text/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    EXPECT_EQ(files::Join(u"/out", u"a.ini"), u"/out/a.ini");
    EXPECT_EQ(files::Join(u"/out/", u"a.ini"), u"/out//a.ini");
}

TEST(Files, NonAsciiNamesAreUtf8OnDisk) {
    TempDir dir;
    files::WriteAtomic(dir.File("R\xC3\xA9gions.inc"), "x");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "R\xC3\xA9gions.inc"));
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

}  // namespace
