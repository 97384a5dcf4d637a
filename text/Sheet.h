#pragma once
#include "CodePage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

// A loaded sheet, read-only: the file's bytes held once (a large file mapped, see files::Mapping),
// with where every line starts; a line is decoded when it is read, so a sheet costs about its size
// on disk. A UTF-16 file is held as its characters, in the same buffer. Loading follows the
// engine's rules: the byte-order mark chooses the encoding (else the ANSI page), a line ends at CR,
// LF or CR LF, a NUL ends the text.
class Sheet {
public:
    enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

    Sheet() = default;
    // A sheet of these lines (none holding CR or LF), as if loaded.
    explicit Sheet(const std::vector<std::u16string>& lines);

    // Replace the contents; a file that cannot be opened leaves them as they were.
    void LoadFromFile(std::u16string_view path);
    void LoadFromBytes(std::string_view bytes);

    int Count() const { return starts_.Size() == 0 ? 0 : static_cast<int>(starts_.Size() - 1); }
    // Line `index` (0-based); "List index out of bounds (%d)" beyond the sheet.
    std::u16string Get(long long index) const {
        std::u16string line;
        Read(index, line);
        return line;
    }
    std::u16string operator[](long long index) const { return Get(index); }
    // The same into a buffer the caller keeps, so that a walk decodes without allocating. A page
    // of one byte a character, the common case, is decoded here, inline in the walk.
    void Read(long long index, std::u16string& into) const {
        if (direct_ && index >= 0 && index < Count()) {
            const std::string_view b = Units(reinterpret_cast<const char*>(data_.get()) + offset_,
                                             static_cast<size_t>(index));
            into.resize(b.size());
            codec_->DecodeTo(b, into.data());
        } else {
            ReadOther(index, into);
        }
    }
    Encoding encoding() const { return encoding_; }
    // Fails as a load does where a mapped file could not be read after all (its bytes then
    // read as zeros): a run calls this before it saves anything.
    void Check() const;
    // Makes a mapped file's bytes the program's own and lets the file go: for a sheet kept
    // after its run (the window keeps its last one), so that no lease outlives the run.
    void Keep();

private:
    // Line starts, then the end of the text: 4 bytes a line below 4 GiB, else 8. Left unset when
    // made, so that the threads that fill it are the first to touch its memory.
    class Starts {
    public:
        void Allocate(size_t size, uint64_t total);
        void Set(size_t i, uint64_t at) {
            if (large_) big_[i] = at;
            else small_[i] = static_cast<uint32_t>(at);
        }
        uint64_t operator[](size_t i) const { return large_ ? big_[i] : small_[i]; }
        size_t Size() const { return size_; }

    private:
        bool large_ = false;
        size_t size_ = 0;
        std::unique_ptr<uint32_t[]> small_;
        std::unique_ptr<uint64_t[]> big_;
    };

    // Memory of units: allocated, or a file's mapped bytes.
    struct Release {
        size_t mapped;  // length of the mapping; 0 (as made by default): allocated
        void operator()(char16_t* p) const noexcept;
    };
    using Held = std::unique_ptr<char16_t[], Release>;
    // Units for that many bytes, and one more; the same with those bytes copied in.
    static Held Buffer(size_t bytes);
    static Held Copy(const void* from, size_t bytes);
    // Takes a file's bytes, read into a buffer of units (so that UTF-16 needs no second one).
    void Take(Held data, size_t bytes);
    // Indexes the text at p, of n units or up to its first NUL.
    template <typename C>
    void Index(const C* p, size_t n);
    void ReadOther(long long index, std::u16string& into) const;
    template <typename C>
    std::basic_string_view<C> Units(const C* text, size_t i) const {
        const uint64_t begin = starts_[i];
        uint64_t end = starts_[i + 1];
        // The next line's start less this line's end: CR, LF, CR LF, or nothing on the last line.
        // A line never holds a CR or LF, so the last units tell.
        if (end > begin && (text[end - 1] == C('\n') || text[end - 1] == C('\r'))) {
            --end;
            if (text[end] == C('\n') && end > begin && text[end - 1] == C('\r')) --end;
        }
        return {text + begin, static_cast<size_t>(end - begin)};
    }

    Held data_;                         // the file's bytes, or a UTF-16 sheet's characters
    std::u16string path_;               // the file it was loaded from
    size_t offset_ = 0;                 // where the text begins in it, after the mark (in units of the text)
    Starts starts_;
    std::optional<codepage::Codec> codec_;  // none: data_ holds characters
    bool direct_ = false;                   // codec_ decodes a byte to one character
    Encoding encoding_ = Encoding::Ansi;
};

}  // namespace rs
