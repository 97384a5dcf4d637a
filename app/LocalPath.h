#pragma once
#include <QString>
#include <QUrl>

namespace rs {

// The local file of a file URL. On Linux its bytes are kept: a byte that is not UTF-8 stays as
// the lone surrogate the core turns back into that byte (toLocalFile would change it to U+FFFD).
QString LocalPath(const QUrl& url);

}  // namespace rs
