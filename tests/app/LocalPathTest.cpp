// Dropped files: their paths keep every byte where paths are bytes.
#include "app/LocalPath.h"
#include "text/Utf.h"

#include <gtest/gtest.h>

namespace rs {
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

}  // namespace
}  // namespace rs
