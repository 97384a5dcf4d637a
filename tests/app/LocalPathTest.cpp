// Dropped files and folders: their paths keep every byte where paths are bytes.
#include "WindowFixture.h"
#include "app/LocalPath.h"
#include "text/Utf.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace rs::test {
namespace {

TEST(LocalPath, KeepsTheBytesOfAFileUrl) {
#ifdef Q_OS_LINUX
    const QUrl url = QUrl::fromEncoded(QByteArray("file:///data/caf%E9/%C3%A9t%C3%A9%20x.csv"));
    EXPECT_EQ(ToPathBytes(LocalPath(url).toStdU16String()), "/data/caf\xE9/\xC3\xA9t\xC3\xA9 x.csv");
    EXPECT_EQ(ToUtf8(LocalPath(url).toStdU16String()), "/data/caf\xEF\xBF\xBD/\xC3\xA9t\xC3\xA9 x.csv");
#else
    const QUrl url = QUrl::fromEncoded(QByteArray("file:///C:/data/%C3%A9t%C3%A9%20x.csv"));
    EXPECT_EQ(ToUtf8(LocalPath(url).toStdU16String()), "C:\\data\\\xC3\xA9t\xC3\xA9 x.csv");
#endif
}

#ifdef Q_OS_LINUX
// A sheet and a folder whose names are not UTF-8, dropped on the window, are the ones used.
TEST_F(Window, DroppedPathsKeepTheirBytes) {
    TempDir dir;
    const std::string folder = (dir.path() / "caf\xE9").string(), sheet = folder + "/in\xFF.csv";
    std::filesystem::create_directories(folder);
    WriteBytes(sheet, "h\r\n");
    const auto url = [](const std::string& path) {
        return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
    };
    const auto bytes = [this](const char* field) {
        return ToPathBytes(Find<QLineEdit>(field)->text().toStdU16String());
    };
    EXPECT_TRUE(DropOn(main.get(), {url(sheet)}));
    EXPECT_EQ(bytes("edInputFile"), sheet);
    EXPECT_EQ(bytes("edOutputPath"), folder);
    Type("edOutputPath", std::string("/elsewhere"));
    EXPECT_TRUE(DropOn(Find("edOutputPath"), {url(folder)}));
    EXPECT_EQ(bytes("edOutputPath"), folder);
}
#endif

}  // namespace
}  // namespace rs::test
