#include "Sheet.h"

#include "Failure.h"
#include "Files.h"
#include "Parts.h"
#include "Simd.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

namespace rs {

namespace {

Sheet::Encoding EncodingOf(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") return Sheet::Encoding::Utf8;
    if (head.substr(0, 2) == "\xFF\xFE") return Sheet::Encoding::Utf16LE;
    if (head.substr(0, 2) == "\xFE\xFF") return Sheet::Encoding::Utf16BE;
    return Sheet::Encoding::Ansi;
}

}  // namespace

void Sheet::Starts::Allocate(size_t size, uint64_t total) {
    large_ = total > UINT32_MAX;
    size_ = size;
    small_.reset(large_ ? nullptr : new uint32_t[size]);
    big_.reset(large_ ? new uint64_t[size] : nullptr);
}

namespace {

// each(s) for every line start s that a line end at i, from <= i < to, gives in a text of `end`
// units: a line starts after an LF, and after a CR that no LF follows.
template <typename C, typename Each>
void LineStarts(const C* p, size_t end, size_t from, size_t to, Each&& each) {
    size_t i = from;
    if constexpr (sizeof(C) == 1) {
        for (; i + 64 <= to && i + 64 < end; i += 64) {  // the byte after the block tells about a CR at its end
            uint64_t cr, lf;
            simd::LineEnds64(p + i, cr, lf);
            const uint64_t lfNext = lf >> 1 | static_cast<uint64_t>(p[i + 64] == '\n') << 63;
            for (uint64_t e = lf | (cr & ~lfNext); e; e &= e - 1) each(i + static_cast<size_t>(std::countr_zero(e)) + 1);
        }
    }
    for (; i < to; ++i)
        if (p[i] == C('\n') || (p[i] == C('\r') && !(i + 1 < end && p[i + 1] == C('\n')))) each(i + 1);
}

// Parts of a long text are indexed at once: one core scans far below what the memory takes.
constexpr size_t kIndexPart = size_t(4) << 20, kMostIndexParts = 4;

}  // namespace

template <typename C>
void Sheet::Index(const C* p, size_t n) {
    starts_ = Starts();
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::max<size_t>(1, std::min({n / kIndexPart, kMostIndexParts, cores}));
    const size_t each = (n / parts + 63) & ~size_t(63);  // whole blocks
    struct Part {
        size_t from = 0, to = 0, nul = 0, lines = 0, at = 0;  // at: where its starts go
    };
    std::vector<Part> part(parts);
    for (size_t k = 0; k < parts; ++k) {
        part[k].from = std::min(n, k * each);
        part[k].to = k + 1 == parts ? n : std::min(n, (k + 1) * each);
    }
    // A part ends at its first NUL. Its lines are counted as if the text went on: the NUL is no
    // line end, so the rule reads the same there.
    InParts(parts, [&](size_t k) {
        Part& q = part[k];
        if constexpr (sizeof(C) == 1) {
            const void* const nul = std::memchr(p + q.from, '\0', q.to - q.from);
            q.nul = nul ? static_cast<size_t>(static_cast<const C*>(nul) - p) : q.to;
        } else {
            q.nul = static_cast<size_t>(std::find(p + q.from, p + q.to, C('\0')) - p);
        }
        LineStarts(p, n, q.from, q.nul, [&](size_t) { ++q.lines; });
    });
    // The text ends at its first NUL.
    size_t end = n;
    for (Part& q : part) {
        if (end < q.from) {  // after it
            q.to = q.from;
            q.lines = 0;
            continue;
        }
        if (q.nul < q.to) end = q.to = q.nul;
    }
    if (end == 0) return;
    size_t lines = 1;  // the first line's start
    for (Part& q : part) {
        q.at = lines;
        lines += q.lines;
    }
    // Is the last line ended? Its end is then the last start.
    const bool ended = p[end - 1] == C('\n') || p[end - 1] == C('\r');
    starts_.Allocate(lines + (ended ? 0 : 1), end);
    starts_.Set(0, 0);
    InParts(parts, [&](size_t k) {
        size_t at = part[k].at;
        LineStarts(p, n, part[k].from, part[k].to, [&](size_t s) { starts_.Set(at++, s); });
    });
    if (!ended) starts_.Set(lines, end);
}

Sheet::Sheet(const std::vector<std::u16string>& lines) {
    size_t n = 0;
    for (const std::u16string& l : lines) n += l.size() + 1;
    data_ = Buffer(2 * n);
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

Sheet::Held Sheet::Buffer(size_t bytes) { return Held(new char16_t[bytes / 2 + 1]); }

Sheet::Held Sheet::Copy(const void* from, size_t bytes) {
    Held data = Buffer(bytes);
    std::memcpy(data.get(), from, bytes);
    return data;
}

void Sheet::Release::operator()(char16_t* p) const noexcept {
    if (mapped) files::Unmap(p, mapped);
    else delete[] p;
}

void Sheet::Take(Held data, size_t bytes) {
    Sheet s;
    char* const b = reinterpret_cast<char*>(data.get());
    s.encoding_ = EncodingOf(std::string_view(b, bytes));
    if (s.encoding_ == Encoding::Utf16LE || s.encoding_ == Encoding::Utf16BE) {
        // The characters where the bytes are, after the mark; an odd last byte is dropped.
        const size_t n = bytes / 2 - 1;
        const bool swap = (s.encoding_ == Encoding::Utf16BE) != (std::endian::native == std::endian::big);
        if (swap && data.get_deleter().mapped) data = Copy(data.get(), bytes);  // a mapping is read-only
        char16_t* const text = data.get() + 1;
        if (swap)
            for (size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>((text[i] << 8) | (text[i] >> 8));
        s.offset_ = 1;
        s.Index(text, n);
    } else {
        const size_t mark = s.encoding_ == Encoding::Utf8 ? 3 : 0;
        s.codec_.emplace(s.encoding_ == Encoding::Utf8 ? std::string("utf-8") : codepage::Ansi());
        s.direct_ = s.codec_->Direct();
        s.offset_ = mark;
        const char* const text = b + mark;
        s.Index(text, bytes - mark);  // the mark is in the bytes
    }
    s.data_ = std::move(data);
    *this = std::move(s);
}

void Sheet::LoadFromBytes(std::string_view bytes) {
    Take(Copy(bytes.data(), bytes.size()), bytes.size());
}

void Sheet::LoadFromFile(std::u16string_view path) {
    // Mapped where that can be had (see files::Mapping); else one buffer the size of the file,
    // read into, which grows only if the file does meanwhile.
    files::FileReader in(path);
    if (const files::Mapping m = in.Map(); m.at) {
        Take(Held(static_cast<char16_t*>(m.at), Release{m.length}), m.bytes);
        path_ = path;
        return;
    }
    size_t cap = static_cast<size_t>(in.Size()) + 1, size = 0;
    Held data = Buffer(cap);
    while (const size_t n = in.ReadFresh(reinterpret_cast<char*>(data.get()) + size, cap - size)) {
        size += n;
        if (size < cap) continue;
        Held more = Buffer(cap * 2);
        std::memcpy(more.get(), data.get(), size);
        data = std::move(more);
        cap *= 2;
    }
    Take(std::move(data), size);
    path_ = path;
}

void Sheet::Keep() {
    if (const size_t length = data_.get_deleter().mapped) data_ = Copy(data_.get(), length);
}

void Sheet::Check() const {
    if (!data_.get_deleter().mapped) return;
    if (const int err = files::MappingFailure(data_.get())) files::FailToOpen(path_, err);
}

}  // namespace rs
