#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace rs::files {

#ifdef _WIN32
constexpr char16_t kSeparator = u'\\';
#else
constexpr char16_t kSeparator = u'/';
#endif

std::filesystem::path ToPath(std::u16string_view name);
std::u16string FromPath(const std::filesystem::path& p);

// folder + separator + name, as plain text.
std::u16string Join(std::u16string_view folder, std::u16string_view name);

// True when a file (not a folder) exists at the path; links are followed.
bool FileExists(std::u16string_view path);

// Whole file; fails with: Cannot open file "<path>". <reason>
std::string ReadAll(std::u16string_view path);

// Replaces the file through a temporary file in its folder and a rename, so that a
// failed save leaves the earlier file as it was; fails with: Cannot create file "<path>". <reason>
void WriteAtomic(std::u16string_view path, std::string_view bytes);

// Writes a new file with a unique name in the temporary folder, never through an
// existing file or link; returns its path. Fails like WriteAtomic.
std::u16string WriteNewTempFile(std::u16string_view stem, std::u16string_view ext, std::string_view bytes);

// The system's reason for an error number, in English.
std::u16string Reason(int err);

}  // namespace rs::files
