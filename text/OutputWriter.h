#pragma once
#include "CodePage.h"
#include "Files.h"
#include "Simd.h"

#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rs {

// One output file of a run, written as its lines come: each line is encoded in the ANSI page
// with CR LF after it and goes to the file's temporary copy a piece at a time, so an output
// costs one buffer whatever its size. Nothing replaces the target before TakeFile hands the
// file over to be committed. A failure of the file itself (it cannot be created, the disk is
// full) waits for TakeFile, so the walk's own failures come first, as when files were written
// after the walk. The cap on an output's lines (MaxLines) holds as lines are added.
class OutputWriter {
public:
    explicit OutputWriter(std::u16string path);
    // A new file in the temporary folder instead (files::NewTempFile), with no cap on its lines.
    struct InTempFolder {
        std::u16string stem, ext;
    };
    explicit OutputWriter(InTempFolder name);
    // Lines kept in memory, with no file and no cap: a piece of an output made ahead of its place
    // on another thread. TakeBytes hands them on.
    struct InMemory {};
    explicit OutputWriter(InMemory);
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    void Add(std::u16string_view text) { AddJoined({text}); }
    // One line made of the parts, joined.
    void AddJoined(std::initializer_list<std::u16string_view> parts) {
        // Most lines are ASCII and fit in the buffer: those are written here, in the caller, where
        // the sizes of fixed parts are known; the rest, and the cap, by Encode.
        bool notAscii = false;
        if (asciiSame_ && count_ < limit_) {
            size_t units = 0;
            for (const auto p : parts) units += p.size();
            if (size_ - used_ >= units + 2 + simd::kNarrowSlack) {
                char* const start = buf_.get() + used_;
                if (char* const out = simd::NarrowJoined(parts.begin(), parts.size(), start)) {
                    out[0] = '\r';
                    out[1] = '\n';
                    used_ += static_cast<size_t>(out + 2 - start);
                    ++count_;
                    return;
                }
                notAscii = true;
            }
        }
        Encode(parts, notAscii);
    }
    // Lines the caller made: `ascii` is `lines` whole lines of ASCII characters as their bytes, each
    // ended by CR LF (the last one too). The same bytes and count as adding them one at a time.
    void AddLines(std::string_view ascii, long long lines);
    // Lines another writer of the same page encoded (TakeBytes): `bytes` is `lines` whole lines.
    void AddEncoded(std::string_view bytes, long long lines);
    // In memory: the bytes of the lines added since they were last taken or dropped; the writer
    // goes on in `reuse`, emptied (its room kept), and Count goes on.
    std::string TakeBytes(std::string reuse = {});
    // In memory: the lines added until now are dropped; Count goes on.
    void DropBytes();
    // In memory: as if new, with no lines and none counted (its room kept).
    void Empty();
    long long Count() const { return count_; }
    // Whether `lines` more lines stay within the lines it may take.
    bool Fits(long long lines) const { return limit_ - count_ >= lines; }
    // Lines it may take while the walk runs (a script that takes a line back may go one over);
    // TakeFile still fails beyond the cap.
    void SetLimit(long long lines) { limit_ = lines; }
    const std::u16string& Path() const { return path_; }
    // Starts another output as a new writer would, keeping the buffer: for a run that writes
    // a file a row.
    void Restart(std::u16string path);

    // The temporary file with every line in it, to be committed; the held failure, if any.
    std::unique_ptr<files::AtomicFile> TakeFile();
    // The file in the temporary folder, closed with every line in it; its path.
    std::u16string CloseTempFile();

    // The most lines an output may have, for every writer made after: the next one fails with
    // "Output too large (more than <MaxLines()> lines)", so a run stops before its output fills the disk.
    static void SetMaxLines(long long n);
    static long long MaxLines();

private:
    // A line that is not plain ASCII, or does not fit in what is left of the buffer.
    void Encode(std::initializer_list<std::u16string_view> parts, bool notAscii);
    // Room for n more bytes in the buffer.
    char* Room(size_t n);
    void Flush();

    std::u16string path_;
    std::optional<codepage::Codec> codec_;  // none: the page cannot be converted here (the failure waits)
    bool asciiSame_ = false;
    size_t maxBytes_ = 0;  // a character's bytes at most
    std::unique_ptr<char[]> buf_;
    size_t used_ = 0, size_ = 0;
    std::u16string joined_;
    std::string lossy_;  // a line with characters the page lacks
    std::unique_ptr<files::AtomicFile> file_;
    std::optional<InTempFolder> tempName_;  // a file in the temporary folder, not committed
    std::unique_ptr<files::NewTempFile> tempFile_;
    bool inMemory_ = false;
    std::string memory_;
    std::exception_ptr failure_;
    long long count_ = 0;
    long long limit_;
};

}  // namespace rs
