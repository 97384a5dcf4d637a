#pragma once
#include "CodePage.h"
#include "Sheet.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

namespace files {
class AtomicFile;
}

// An ordered list of text lines with the load and save rules of the engine's files.
// Lines live in large blocks that never move, each found through an 8-byte record, so a
// list of millions of lines costs a few allocations a megabyte instead of one a line. A
// view from Get stays valid until the list is cleared, loaded or destroyed.
//
// A list that is only added to and then saved (a generator's output) keeps, as long as each
// line fits the page it will be saved in, just the bytes of the file: a line costs its encoded
// size and CR LF, and saving writes them as they are. The first read of such a list turns it
// into lines once.
class LineList {
public:
    using Encoding = Sheet::Encoding;

    LineList() = default;
    LineList(const LineList& other);
    LineList& operator=(const LineList& other);
    // A list moved from is empty.
    LineList(LineList&& other) noexcept;
    LineList& operator=(LineList&& other) noexcept;

    void Add(std::u16string_view text) {
        RoomForLine();
        if (!wide_ && Pack(&text, 1)) return;
        lines_.push_back(Store(text));
    }
    // Adds one line made of the parts, joined, without building it anywhere else first.
    void AddJoined(std::initializer_list<std::u16string_view> parts);
    void Insert(int index, std::u16string_view text);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(wide_ ? lines_.size() : packedCount_); }
    // Any index: one out of range fails with its exact value.
    std::u16string_view Get(long long index) const {
        if (index < 0 || index >= Count()) ThrowIndex(index);
        if (!wide_) Unpack();
        return View(lines_[static_cast<size_t>(index)]);
    }
    std::u16string_view operator[](long long index) const { return Get(index); }
    // First line equal to text without regard to letter case (simple case folding); -1 if none.
    int IndexOf(std::u16string_view text) const;

    void LoadFromFile(std::u16string_view path);
    void SaveToFile(std::u16string_view path) const;
    // Writes the file's bytes into f, which the caller commits.
    void WriteTo(files::AtomicFile& f) const;

    // The bytes that loading and saving read and write; loading is a Sheet's, line by line.
    void LoadFromBytes(std::string_view bytes);
    std::string ToBytes() const;

    Encoding encoding() const { return encoding_; }
    void Reserve(size_t lines) {
        if (wide_) lines_.reserve(std::min(lines, limit_));
    }

    // A list that is added to holds at most its limit of lines, MaxLines() unless set: the
    // next line fails with "Output too large (more than <MaxLines()> lines)", so a run stops
    // before its output outgrows memory. Loaded lists have no limit.
    static void SetMaxLines(long long n);
    static long long MaxLines();
    void SetLimit(size_t lines) { limit_ = lines; }

    // Room for a line of n characters at the end of the list, to be written in place.
    char16_t* AddUninitialized(size_t n);
    // The same for a line of ASCII characters other than CR, written in place as bytes; nullptr
    // when the list cannot take bytes (it holds lines), and then AddUninitialized serves.
    char* AddUninitializedAscii(size_t n);
    // ASCII without a CR: what AddUninitializedAscii takes.
    static bool IsPlainAscii(std::u16string_view text);

private:
    // A line: block (20 bits), offset in it (22 bits), length (22 bits; kWhole: the whole block).
    using Record = unsigned long long;
    static constexpr Record kWhole = (Record(1) << 22) - 1;
    static constexpr size_t kBlockMax = size_t(1) << 22;  // characters of a shared block

    Record Store(std::u16string_view text);
    // A new last line of n characters, of a list that holds lines.
    char16_t* AppendRoom(size_t n);
    // Room for n characters; rec receives the new line's record.
    char16_t* Room(size_t n, Record& rec);
    std::u16string_view View(Record r) const {
        const size_t len = static_cast<size_t>(r & kWhole);
        if (len == 0) return {};
        const Block& b = blocks_[static_cast<size_t>(r >> 44)];
        if (len == kWhole) return {b.data.get(), b.size};
        return {b.data.get() + ((r >> 22) & kWhole), len};
    }
    [[noreturn]] static void ThrowIndex(long long index);
    static size_t DefaultLimit();
    size_t Size() const { return wide_ ? lines_.size() : packedCount_; }
    void RoomForLine() const {
        if (Size() >= limit_) ThrowTooLarge();
    }
    [[noreturn]] static void ThrowTooLarge();
    void Take(const Sheet& sheet);

    // Appends the parts as one line of bytes; false (nothing added) when they do not fit the page.
    bool Pack(const std::u16string_view* parts, size_t n);
    // True when the list can take bytes (it does not hold lines), the page set up.
    bool CanPack();
    // Room for n bytes in the last chunk, in a new one if need be.
    char* PackRoom(size_t n);
    void NewChunk(size_t n);
    // From bytes to lines, for good; const because reading a list may do it.
    void Unpack() const;
    void SetUpPacking();
    // True when the chunks are the file's bytes as saving would write them now.
    bool SavesAsPacked() const;

    template <typename C>
    struct Buffer {
        std::unique_ptr<C[]> data;
        size_t used = 0, size = 0;
    };
    using Block = Buffer<char16_t>;
    using Chunk = Buffer<char>;
    // The lines, once the list holds lines (wide_); loading always gives lines.
    mutable std::vector<Block> blocks_;
    mutable size_t current_ = 0;  // the shared block being filled
    mutable std::vector<Record> lines_;
    mutable bool wide_ = false;
    // Until then, the saved bytes in chunks, each line followed by CR LF; a CR never occurs
    // inside a line, so the CRs are the line ends.
    mutable std::vector<Chunk> chunks_;
    size_t packedCount_ = 0;
    std::string packedPage_;
    std::optional<codepage::Codec> codec_;
    bool asciiSame_ = false;
    size_t maxBytes_ = 0;  // a character's bytes at most
    size_t limit_ = DefaultLimit();
    Encoding encoding_ = Encoding::Ansi;
};

}  // namespace rs
