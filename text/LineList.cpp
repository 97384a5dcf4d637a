#include "LineList.h"

#include "CaseFold.h"
#include "CodePage.h"
#include "Failure.h"
#include "Files.h"
#include "Sheet.h"
#include "Simd.h"

#include <algorithm>
#include <atomic>
#include <limits>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <cstring>
#include <utility>

namespace rs {

namespace {

std::atomic<long long> gMaxLines{50000000};

// Fresh memory costs a page fault per page on first write; for a large chunk, one call that
// faults them all in is cheaper. Where the system cannot, the faults come as usual.
void PrefaultLarge(char* p, size_t n) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (n < (size_t(1) << 20)) return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)n;
#endif
}

}  // namespace

void LineList::SetMaxLines(long long n) { gMaxLines = n; }
long long LineList::MaxLines() { return gMaxLines; }

size_t LineList::DefaultLimit() {
    const long long n = gMaxLines;
    return n <= 0 ? 0 : static_cast<size_t>(n);
}

void LineList::ThrowTooLarge() { ThrowOutputTooLarge(gMaxLines); }

LineList::LineList(const LineList& other)
    : wide_(other.wide_),
      packedCount_(other.packedCount_),
      packedPage_(other.packedPage_),
      codec_(other.codec_),
      asciiSame_(other.asciiSame_),
      maxBytes_(other.maxBytes_),
      limit_(other.limit_),
      encoding_(other.encoding_) {
    for (const Chunk& c : other.chunks_) {
        Chunk copy;
        copy.data.reset(new char[c.used]);
        copy.size = copy.used = c.used;
        std::copy(c.data.get(), c.data.get() + c.used, copy.data.get());
        chunks_.push_back(std::move(copy));
    }
    if (!wide_) return;
    lines_.reserve(other.lines_.size());
    for (int i = 0; i < other.Count(); ++i) lines_.push_back(Store(other[i]));
}

LineList::LineList(LineList&& other) noexcept { *this = std::move(other); }

LineList& LineList::operator=(LineList&& other) noexcept {
    if (this == &other) return *this;
    blocks_ = std::move(other.blocks_);
    current_ = std::exchange(other.current_, 0);
    lines_ = std::move(other.lines_);
    wide_ = std::exchange(other.wide_, false);
    chunks_ = std::move(other.chunks_);
    packedCount_ = std::exchange(other.packedCount_, 0);
    packedPage_ = std::move(other.packedPage_);
    codec_ = std::exchange(other.codec_, std::nullopt);
    asciiSame_ = other.asciiSame_;
    maxBytes_ = other.maxBytes_;
    limit_ = other.limit_;
    encoding_ = other.encoding_;
    other.blocks_.clear();
    other.lines_.clear();
    other.chunks_.clear();
    return *this;
}

LineList& LineList::operator=(const LineList& other) {
    if (this != &other) *this = LineList(other);
    return *this;
}

void LineList::ThrowIndex(long long index) { ThrowListIndexError(index); }

char16_t* LineList::Room(size_t n, Record& rec) {
    if (n >= kWhole) {
        // A line this long has a block of its own.
        Block b;
        b.size = n;
        b.data.reset(new char16_t[n]);
        PrefaultLarge(reinterpret_cast<char*>(b.data.get()), n * sizeof(char16_t));
        b.used = n;
        blocks_.push_back(std::move(b));
        rec = Record(blocks_.size() - 1) << 44 | kWhole;
        return blocks_.back().data.get();
    }
    if (blocks_.empty() || blocks_[current_].size - blocks_[current_].used < n) {
        // Shared blocks grow with the list, from 4 KiB to 8 MiB.
        const size_t grow = blocks_.empty() ? 2048 : std::min(blocks_[current_].size * 2, kBlockMax);
        Block b;
        b.size = std::min(std::max(grow, n), kBlockMax);
        b.data.reset(new char16_t[b.size]);
        PrefaultLarge(reinterpret_cast<char*>(b.data.get()), b.size * sizeof(char16_t));
        blocks_.push_back(std::move(b));
        current_ = blocks_.size() - 1;
    }
    Block& b = blocks_[current_];
    char16_t* p = b.data.get() + b.used;
    rec = Record(current_) << 44 | Record(b.used) << 22 | Record(n);
    b.used += n;
    return p;
}

LineList::Record LineList::Store(std::u16string_view text) {
    if (text.empty()) return 0;
    // Blocks never move, so text may even be a line of this list.
    Record rec;
    char16_t* p = Room(text.size(), rec);
    std::copy(text.begin(), text.end(), p);
    return rec;
}

void LineList::AddJoined(std::initializer_list<std::u16string_view> parts) {
    RoomForLine();
    if (!wide_ && Pack(parts.begin(), parts.size())) return;
    size_t n = 0;
    for (auto p : parts) n += p.size();
    char16_t* out = AddUninitialized(n);
    for (auto p : parts) out = std::copy(p.begin(), p.end(), out);
}

char16_t* LineList::AddUninitialized(size_t n) {
    RoomForLine();
    if (!wide_) Unpack();
    return AppendRoom(n);
}

char16_t* LineList::AppendRoom(size_t n) {
    Record rec = 0;
    char16_t* p = n ? Room(n, rec) : nullptr;
    lines_.push_back(rec);
    return p;
}

void LineList::SetUpPacking() {
    // A page this platform cannot convert fails where it always did: when the list is saved.
    try {
        packedPage_ = codepage::Ansi();
        codec_.emplace(packedPage_);
        asciiSame_ = codec_->AsciiSame();
        maxBytes_ = codec_->MaxBytes(1);
    } catch (const std::exception&) {
        Unpack();
    }
}

void LineList::NewChunk(size_t n) {
    // Chunks grow with the list, from 8 KiB to 8 MiB; a longer line gets one of its own.
    constexpr size_t kChunkMax = size_t(1) << 23;
    Chunk c;
    c.size = std::max(n, chunks_.empty() ? size_t(8192) : std::min(chunks_.back().size * 2, kChunkMax));
    c.data.reset(new char[c.size]);
    PrefaultLarge(c.data.get(), c.size);
    chunks_.push_back(std::move(c));
}

bool LineList::CanPack() {
    if (!wide_ && !codec_) SetUpPacking();
    return !wide_;
}

char* LineList::PackRoom(size_t n) {
    if (chunks_.empty() || chunks_.back().size - chunks_.back().used < n) NewChunk(n);
    return chunks_.back().data.get() + chunks_.back().used;
}

bool LineList::Pack(const std::u16string_view* parts, size_t n) {
    if (!CanPack()) return false;
    size_t units = 0;
    for (size_t k = 0; k < n; ++k) units += parts[k].size();
    char* const start = PackRoom(units * maxBytes_ + 2);
    char* out = start;
    bool plain = asciiSame_;
    for (size_t k = 0; k < n && plain; ++k) {
        plain = simd::NarrowAscii(parts[k], out);
        out += parts[k].size();
    }
    if (!plain) {
        out = start;
        for (size_t k = 0; k < n && out; ++k) out = codec_->EncodeExact(parts[k], out);
        if (!out) {
            Unpack();
            return false;
        }
    }
    *out++ = '\r';
    *out++ = '\n';
    chunks_.back().used += static_cast<size_t>(out - start);
    ++packedCount_;
    return true;
}

char* LineList::AddUninitializedAscii(size_t n) {
    if (!CanPack() || !asciiSame_) return nullptr;
    RoomForLine();
    char* p = PackRoom(n + 2);
    p[n] = '\r';
    p[n + 1] = '\n';
    chunks_.back().used += n + 2;
    ++packedCount_;
    return p;
}

bool LineList::IsPlainAscii(std::u16string_view text) {
    char16_t any = 0;
    for (const char16_t c : text) any |= static_cast<char16_t>((c & 0xFF80) | (c == u'\r'));
    return any == 0;
}

void LineList::Unpack() const {
    if (wide_) return;
    wide_ = true;
    auto* self = const_cast<LineList*>(this);  // only mutable members change
    self->lines_.reserve(packedCount_);
    std::u16string decoded;
    for (Chunk& c : chunks_) {
        const std::string_view bytes(c.data.get(), c.used);
        for (size_t start = 0; start < bytes.size();) {
            const size_t cr = bytes.find('\r', start);
            const std::string_view line = bytes.substr(start, cr - start);
            if (codec_->Direct()) {
                codec_->DecodeTo(line, self->AppendRoom(line.size()));
            } else {
                decoded.clear();
                codec_->DecodeAppend(line, decoded);
                self->lines_.push_back(self->Store(decoded));
            }
            start = cr + 2;
        }
        c.data.reset();  // never both forms of the whole list at once
    }
    chunks_.clear();
}

void LineList::Insert(int index, std::u16string_view text) {
    if (index < 0 || index > Count()) ThrowListIndexError(index);
    RoomForLine();
    Unpack();
    lines_.insert(lines_.begin() + index, Store(text));
}

void LineList::Delete(int index) {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    Unpack();
    lines_.erase(lines_.begin() + index);
}

void LineList::Clear() {
    lines_.clear();
    blocks_.clear();
    current_ = 0;
    chunks_.clear();
    packedCount_ = 0;
    codec_.reset();
    wide_ = false;
}

int LineList::IndexOf(std::u16string_view text) const {
    Unpack();
    const std::u16string folded = FoldCase(text);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::u16string_view line = View(lines_[i]);
        if (line.size() == text.size() && FoldCase(line) == folded) return static_cast<int>(i);
    }
    return -1;
}

namespace {

bool IsUtf16(LineList::Encoding e) { return e == LineList::Encoding::Utf16LE || e == LineList::Encoding::Utf16BE; }

// Feeds the text of a list, encoded, to `put` in pieces of about a megabyte.
template <typename Put>
void EncodeLines(const LineList& lines, LineList::Encoding enc, Put put) {
    constexpr size_t kPiece = 1 << 20;
    std::string buf;
    buf.reserve(kPiece + 4096);
    if (enc == LineList::Encoding::Utf8) buf = "\xEF\xBB\xBF";
    if (IsUtf16(enc)) {
        const bool be = enc == LineList::Encoding::Utf16BE;
        buf = be ? "\xFE\xFF" : "\xFF\xFE";
        auto unit = [&](char16_t c) {
            const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
            buf.push_back(be ? hi : lo);
            buf.push_back(be ? lo : hi);
        };
        for (int i = 0; i < lines.Count(); ++i) {
            for (char16_t c : lines[i]) unit(c);
            unit(u'\r');
            unit(u'\n');
            if (buf.size() >= kPiece) {
                put(buf);
                buf.clear();
            }
        }
    } else {
        const codepage::Codec codec(enc == LineList::Encoding::Utf8 ? std::string("utf-8") : codepage::Ansi());
        for (int i = 0; i < lines.Count(); ++i) {
            codec.EncodeAppend(lines[i], buf);
            buf += "\r\n";
            if (buf.size() >= kPiece) {
                put(buf);
                buf.clear();
            }
        }
    }
    if (!buf.empty()) put(buf);
}

}  // namespace

void LineList::Take(const Sheet& sheet) {
    LineList lines;
    lines.wide_ = true;  // a loaded list is there to be read
    lines.limit_ = std::numeric_limits<size_t>::max();
    lines.Reserve(static_cast<size_t>(sheet.Count()));
    std::u16string line;
    for (int i = 0; i < sheet.Count(); ++i) {
        sheet.Read(i, line);
        lines.lines_.push_back(lines.Store(line));
    }
    lines.encoding_ = sheet.encoding();
    *this = std::move(lines);
}

void LineList::LoadFromBytes(std::string_view bytes) {
    Sheet sheet;
    sheet.LoadFromBytes(bytes);
    Take(sheet);
}

void LineList::LoadFromFile(std::u16string_view path) {
    Sheet sheet;
    sheet.LoadFromFile(path);  // a failure leaves the list unchanged
    Take(sheet);
}

bool LineList::SavesAsPacked() const {
    if (!wide_ && encoding_ == Encoding::Ansi && packedPage_ == codepage::Ansi()) return true;
    Unpack();  // the bytes are in another page than saving writes now
    return false;
}

std::string LineList::ToBytes() const {
    std::string out;
    if (SavesAsPacked()) {
        for (const Chunk& c : chunks_) out.append(c.data.get(), c.used);
        return out;
    }
    EncodeLines(*this, encoding_, [&](const std::string& piece) { out += piece; });
    return out;
}

void LineList::WriteTo(files::AtomicFile& f) const {
    if (SavesAsPacked())
        for (const Chunk& c : chunks_) f.Write(std::string_view(c.data.get(), c.used));
    else EncodeLines(*this, encoding_, [&](const std::string& piece) { f.Write(piece); });
}

void LineList::SaveToFile(std::u16string_view path) const {
    files::AtomicFile f(path);
    WriteTo(f);
    f.Commit();
}

}  // namespace rs
