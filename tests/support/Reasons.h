#pragma once
// The system's reasons that file failures quote: strerror's texts on Linux, FormatMessage's
// on Windows.
#include "text/Files.h"
#include "text/Utf.h"

#include <string>

#ifdef _WIN32
#include <winerror.h>
#endif

namespace rs::test {

#ifdef _WIN32
inline std::string NoSuchFile() { return ToUtf8(files::Reason(ERROR_FILE_NOT_FOUND)); }
inline std::string NoSuchFolder() { return ToUtf8(files::Reason(ERROR_PATH_NOT_FOUND)); }
inline std::string Denied() { return ToUtf8(files::Reason(ERROR_ACCESS_DENIED)); }
// Windows refuses to open a folder as a file with "access denied".
inline std::string IsFolder() { return Denied(); }
inline const std::string kSep = "\\";
#else
inline std::string NoSuchFile() { return "No such file or directory"; }
inline std::string NoSuchFolder() { return "No such file or directory"; }
inline std::string Denied() { return "Permission denied"; }
inline std::string IsFolder() { return "Is a directory"; }
inline const std::string kSep = "/";
#endif

}  // namespace rs::test
