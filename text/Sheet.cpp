#include "Sheet.h"

#include "Failure.h"
#include "Files.h"
#include "Simd.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace rs {

namespace {

Sheet::Encoding EncodingOf(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") return Sheet::Encoding::Utf8;
    if (head.substr(0, 2) == "\xFF\xFE") return Sheet::Encoding::Utf16LE;
    if (head.substr(0, 2) == "\xFE\xFF") return Sheet::Encoding::Utf16BE;
    return Sheet::Encoding::Ansi;
}

// A buffer of units that holds `bytes` bytes.
std::unique_ptr<char16_t[]> UnitBuffer(size_t bytes) {
    return std::unique_ptr<char16_t[]>(new char16_t[bytes / 2 + 1]);
}

}  // namespace

void Sheet::Starts::Reserve(size_t lines, uint64_t total) {
    large_ = total > UINT32_MAX;
    if (large_) big_.reserve(lines);
    else small_.reserve(lines);
}

template <typename C>
void Sheet::Index(const C* p, size_t n) {
    starts_ = Starts();
    if (n == 0) return;
    // A guess from the first lines, so the index grows about once.
    const size_t sample = std::min<size_t>(n, 1 << 16);
    const double ends = static_cast<double>(std::count(p, p + sample, C('\n')) + 1);
    starts_.Reserve(static_cast<size_t>(static_cast<double>(n) / static_cast<double>(sample) * ends * 1.05) + 2, n);
    starts_.Push(0);
    // A line starts after an LF, and after a CR that no LF follows.
    size_t i = 0;
    if constexpr (sizeof(C) == 1) {
        for (; i + 64 < n; i += 64) {  // the byte after the block tells about a CR at its end
            uint64_t cr, lf;
            simd::LineEnds64(p + i, cr, lf);
            const uint64_t lfNext = lf >> 1 | static_cast<uint64_t>(p[i + 64] == '\n') << 63;
            for (uint64_t e = lf | (cr & ~lfNext); e; e &= e - 1)
                starts_.Push(i + static_cast<size_t>(std::countr_zero(e)) + 1);
        }
    }
    for (; i < n; ++i)
        if (p[i] == C('\n') || (p[i] == C('\r') && !(i + 1 < n && p[i + 1] == C('\n')))) starts_.Push(i + 1);
    if (starts_[starts_.Size() - 1] < n) starts_.Push(n);  // a last line without a line end
}

Sheet::Sheet(const std::vector<std::u16string>& lines) {
    size_t n = 0;
    for (const std::u16string& l : lines) n += l.size() + 1;
    data_ = UnitBuffer(2 * n);
    char16_t* out = data_.get();
    for (const std::u16string& l : lines) {
        out = std::copy(l.begin(), l.end(), out);
        *out++ = u'\n';
    }
    Index(data_.get(), n);
}

void Sheet::ReadOther(long long index, std::u16string& into) const {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    const auto i = static_cast<size_t>(index);
    if (!codec_) {
        into.assign(Units(data_.get() + offset_, i));
        return;
    }
    const std::string_view b = Units(reinterpret_cast<const char*>(data_.get()) + offset_, i);
    into.clear();
    codec_->DecodeAppend(b, into);
}

void Sheet::Take(std::unique_ptr<char16_t[]> data, size_t bytes) {
    Sheet s;
    char* const b = reinterpret_cast<char*>(data.get());
    s.encoding_ = EncodingOf(std::string_view(b, bytes));
    if (s.encoding_ == Encoding::Utf16LE || s.encoding_ == Encoding::Utf16BE) {
        // The characters where the bytes are, after the mark; an odd last byte is dropped.
        const size_t n = bytes / 2 - 1;
        char16_t* const text = data.get() + 1;
        const bool swap = (s.encoding_ == Encoding::Utf16BE) != (std::endian::native == std::endian::big);
        if (swap)
            for (size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>((text[i] << 8) | (text[i] >> 8));
        s.offset_ = 1;
        s.Index(text, static_cast<size_t>(std::find(text, text + n, u'\0') - text));
    } else {
        const size_t mark = s.encoding_ == Encoding::Utf8 ? 3 : 0;
        s.codec_.emplace(s.encoding_ == Encoding::Utf8 ? std::string("utf-8") : codepage::Ansi());
        s.direct_ = s.codec_->Direct();
        s.offset_ = mark;
        const char* const text = b + mark;
        const void* nul = std::memchr(text, '\0', bytes - mark);  // the mark is in the bytes
        s.Index(text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : bytes - mark);
    }
    s.data_ = std::move(data);
    *this = std::move(s);
}

void Sheet::LoadFromBytes(std::string_view bytes) {
    std::unique_ptr<char16_t[]> data = UnitBuffer(bytes.size());
    std::memcpy(data.get(), bytes.data(), bytes.size());
    Take(std::move(data), bytes.size());
}

void Sheet::LoadFromFile(std::u16string_view path) {
    // One buffer the size of the file, read into; it grows only if the file does meanwhile.
    files::FileReader in(path);
    size_t cap = static_cast<size_t>(in.Size()) + 1, size = 0;
    std::unique_ptr<char16_t[]> data = UnitBuffer(cap);
    while (const size_t n = in.ReadFresh(reinterpret_cast<char*>(data.get()) + size, cap - size)) {
        size += n;
        if (size < cap) continue;
        std::unique_ptr<char16_t[]> more = UnitBuffer(cap * 2);
        std::memcpy(more.get(), data.get(), size);
        data = std::move(more);
        cap *= 2;
    }
    Take(std::move(data), size);
}

}  // namespace rs
