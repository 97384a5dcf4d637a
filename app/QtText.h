#pragma once
// Texts between the core (UTF-16, and UTF-8 for names) and Qt.
#include <QString>

#include <string>
#include <string_view>

namespace rs {

inline QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::u16string FromQString(const QString& text) { return text.toStdU16String(); }

}  // namespace rs
