/*
 * Turns a file URL into a local path, decoding the bytes itself on Linux when the URL names no
 * host.
 */
#include "LocalPath.h"

#include "text/Utf.h"

#include <QByteArray>
#include <QDir>

namespace rs {

QString LocalPath(const QUrl& url) {
#ifdef Q_OS_LINUX
    if (url.isLocalFile() && url.host().isEmpty()) {
        // The fully encoded path is plain ASCII, so toLatin1 loses nothing before "%FF" becomes
        // the byte 0xFF.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        return QString::fromStdU16String(
            FromPathBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
    }
#endif
    return QDir::toNativeSeparators(url.toLocalFile());
}

}  // namespace rs
