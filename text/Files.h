#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Failure.h"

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

// A file's bytes mapped into memory, read-only, with zeros after them up to `length`. On Linux
// a regular file of 8 MiB or more that no program holds open for writing is mapped under a
// read lease: a program that then opens it to write, or truncates it, waits until its bytes are
// copied into this program's memory, so the bytes stay those of the file when it was mapped,
// and a sheet costs no copy of the file. A page that cannot be read meanwhile (an I/O error)
// reads as zeros, and MappingFailure tells. Elsewhere, or where no lease can be had, nothing is
// mapped (`at` is null) and the file is read.
struct Mapping {
    void* at = nullptr;
    size_t bytes = 0;   // the file's size
    size_t length = 0;  // of the memory held, for Unmap
};
void Unmap(void* at, size_t length) noexcept;
// The error met reading the mapping at `at` (EIO), or 0.
int MappingFailure(const void* at) noexcept;
// For tests: lets the leases on this file go without copying its bytes, as if they had been
// broken by force, so that a truncation of the file meets the mapping itself.
void DropLeasesForTest(std::u16string_view path) noexcept;

// Reads a file piece by piece; fails with: Cannot open file "<path>". <reason>
class FileReader {
public:
    explicit FileReader(std::u16string_view path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    // Fills buf as far as the file allows; 0 at the end.
    size_t Read(char* buf, size_t size);
    // The same into a large buffer not touched before, asking for large pages for it, so that
    // the copy faults once every 2 MiB rather than every 4 KiB; a large read is shared out
    // among a few threads, a part each.
    size_t ReadFresh(char* buf, size_t size);
    unsigned long long Size() const { return size_; }
    // Maps a large file instead, where the system lets it be held as it is (see Mapping).
    Mapping Map();

private:
    std::u16string path_;
    intptr_t handle_;
    unsigned long long size_ = 0;
};

// Fails with: Cannot open file "<path>". <reason>
[[noreturn]] void FailToOpen(std::u16string_view path, int err);

// Whole file, through FileReader.
std::string ReadAll(std::u16string_view path);

// A save failed: the message names the file; reason() is the system's reason alone.
class FileFailure : public Failure {
public:
    FileFailure(std::u16string text, std::u16string reason) : Failure(std::move(text)), reason_(std::move(reason)) {}
    const std::u16string& reason() const noexcept { return reason_; }

private:
    std::u16string reason_;
};

// A file that replaces its target only when committed: written to a temporary file in the
// target's folder (unnamed where the system allows it, so a killed process leaves nothing),
// flushed to the disk, then renamed over it. Dropped uncommitted, it leaves the target as it
// was and no temporary file. A replaced file keeps its permission bits, a new one gets those
// of a newly created file; a link at the target is replaced, not followed.
// Fails with: Cannot create file "<path>". <reason>
class AtomicFile {
public:
    explicit AtomicFile(std::u16string_view path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    void Write(std::string_view bytes);
    void Commit();
    const std::u16string& Target() const { return target_; }
    bool Committed() const { return committed_; }

private:
    friend void CommitAll(std::span<AtomicFile* const> files, const std::function<void()>& ready);
    using Native = std::filesystem::path::string_type;
    class WriteBehind;
    [[noreturn]] void Fail(int err);
    void Prepare();
    void Flush();
    // Ends the flushes behind the writes; the first failure among them, or 0.
    int StopBehind() noexcept;
    void Replace();
    void Discard() noexcept;
    std::u16string target_;
    Native stem_;  // folder and start of the temporary file's name
    Native temp_;  // the temporary file's name, while it has one on disk
    intptr_t handle_;
    int mode_ = -1;                                 // permission bits of the replaced file; -1: a new file's
    unsigned long long written_ = 0, started_ = 0;  // bytes written; bytes when a flush was last asked for
    unsigned long long device_ = 0;
    std::unique_ptr<WriteBehind> behind_;
    bool open_ = false;
    bool named_ = false;
    bool committed_ = false;
};

// Commits files in order, each only after its data is on the disk; the data of all of them
// is flushed first in one call per file system, which costs far less than a flush each when
// a run saves thousands of small files. Stops at the first failure: the files before it are
// committed, it and the later ones are not (dropping them discards them). `ready`, if given,
// is called once the data is on the disk, before the first file replaces its target.
void CommitAll(std::span<AtomicFile* const> files, const std::function<void()>& ready = {});
// How many open files a batch may hold: a quarter of the process's limit of open files
// (each flush of a file system costs about as much for many files as for few).
size_t BatchFiles();

// Removes the temporary files that killed saves of these targets left beside them: those
// that no save in progress holds (a save locks its temporary file while it lives). One look
// at each folder, whatever the number of targets. Windows cannot tell a leftover from a save
// in progress there: nothing is removed.
void RemoveLeftovers(std::span<const std::u16string> targets) noexcept;

// Removes the named temporary files of the saves in progress; later saves fail. For a window
// closed during a run, or a signal handler (safe there: the saves block the signals a command
// line ends on while they name, rename or remove a temporary file).
void DiscardTemporaries() noexcept;

// For tests: called before each step of a save, with its target.
enum class SaveStep { Write, Flush, FlushAll, Link, Rename };
void SetSaveObserver(void (*observer)(SaveStep step, std::u16string_view target));
// For tests: temporary files are named from the start, as where the system refuses unnamed ones.
void UseNamedTemporaries(bool named);
// For tests: the flushes made while a large file is written fail with this error (0: they
// do not fail); where there are none, nothing changes.
void FailFlushesBehind(int err);
// For tests: saves work again after DiscardTemporaries.
void ResumeAfterDiscard();

// The whole file at once, through AtomicFile.
void WriteAtomic(std::u16string_view path, std::string_view bytes);

// A new file with a unique name (stem + a random part + ext) in the temporary folder, created
// exclusively, never through an existing file or link, and written piece by piece. Dropped
// before Close, it is removed. Fails with: Cannot create file "<path>". <reason>
class NewTempFile {
public:
    NewTempFile(std::u16string_view stem, std::u16string_view ext);
    ~NewTempFile();
    NewTempFile(const NewTempFile&) = delete;
    NewTempFile& operator=(const NewTempFile&) = delete;
    void Write(std::string_view bytes);
    // Closes the file, which stays; returns its path.
    std::u16string Close();

private:
    // Closes it if open and removes it.
    void Discard() noexcept;
    [[noreturn]] void Fail(int err);
    std::u16string path_;
    intptr_t handle_;
    bool open_ = false;
};

// The whole file at once, through NewTempFile; returns its path.
std::u16string WriteNewTempFile(std::u16string_view stem, std::u16string_view ext, std::string_view bytes);

// The system's reason for an error number, in English.
std::u16string Reason(int err);

}  // namespace rs::files
