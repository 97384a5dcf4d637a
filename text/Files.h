#pragma once
#include <cstdint>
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

// Reads a file piece by piece; fails with: Cannot open file "<path>". <reason>
class FileReader {
public:
    explicit FileReader(std::u16string_view path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    // Fills buf as far as the file allows; 0 at the end.
    size_t Read(char* buf, size_t size);
    unsigned long long Size() const { return size_; }

private:
    std::u16string path_;
    intptr_t handle_;
    unsigned long long size_ = 0;
};

// Whole file, through FileReader.
std::string ReadAll(std::u16string_view path);

// A file that replaces its target only when committed: written to a temporary file in the
// target's folder, then renamed over it. Dropped uncommitted, it leaves the target as it was
// and no temporary file. Fails with: Cannot create file "<path>". <reason>
class AtomicFile {
public:
    explicit AtomicFile(std::u16string_view path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    void Write(std::string_view bytes);
    void Commit();

private:
    [[noreturn]] void Fail(int err);
    std::u16string target_;
    std::u16string temp_;
    intptr_t handle_;
    bool open_ = false;
};

// The whole file at once, through AtomicFile.
void WriteAtomic(std::u16string_view path, std::string_view bytes);

// Writes a new file with a unique name in the temporary folder, never through an
// existing file or link; returns its path. Fails like WriteAtomic.
std::u16string WriteNewTempFile(std::u16string_view stem, std::u16string_view ext, std::string_view bytes);

// The system's reason for an error number, in English.
std::u16string Reason(int err);

}  // namespace rs::files
