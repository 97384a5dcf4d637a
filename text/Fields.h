#pragma once
#include "Sheet.h"
#include "Simd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

// The fields of one row in skip mode (a run of delimiters is one separator), split once.
// Field n (1-based) equals ExString(line, n, delim, true). A row given as a view must outlive
// the fields; a row given as a string of its own (a line read from a sheet) is kept here.
class Fields {
public:
    Fields() = default;
    explicit Fields(std::u16string_view line, char16_t delim = u';') { Split(line, delim); }
    explicit Fields(std::u16string&& line, char16_t delim = u';') { Split(std::move(line), delim); }
    void Split(std::u16string_view line, char16_t delim = u';');
    void Split(std::u16string&& line, char16_t delim = u';');
    // Line `index` of the sheet, read into this row's own buffer.
    void Read(const Sheet& sheet, long long index, char16_t delim = u';');

    std::u16string_view operator[](int n) const {
        if (n < 1 || static_cast<size_t>(n) > count_) return {};
        const auto k = static_cast<size_t>(n);
        const size_t begin = runs_ ? words_[2 * k - 2] : cuts_[k - 1] + 1;
        const size_t end = runs_ ? words_[2 * k - 1] : cuts_[k];
        return {Text().data() + begin, end - begin};
    }
    std::u16string Get(int n) const { return std::u16string((*this)[n]); }
    int Count() const { return static_cast<int>(count_); }

private:
    std::u16string_view Text() const { return owned_ ? std::u16string_view(own_) : line_; }
    void SplitText(char16_t delim);

    std::u16string_view line_;
    std::u16string own_;
    bool owned_ = false;
    // Word n lies between cuts_[n - 1] + 1 and cuts_[n], unless the row has runs of delimiters:
    // then between words_[2n - 2] and words_[2n - 1].
    std::vector<size_t> cuts_, words_;
    size_t count_ = 0;
    bool runs_ = false;
};

// The next field of a row in skip mode from pos on, and pos past it; empty after the last. Read
// one after another from 0, these are the fields that Fields splits, the rest of the row unread.
inline std::u16string_view NextField(std::u16string_view row, size_t& pos, char16_t delim = u';') {
    const char16_t d = static_cast<char16_t>(delim & 0xFF);
    while (pos < row.size() && row[pos] == d) ++pos;
    const size_t start = pos;
    while (pos < row.size() && row[pos] != d) ++pos;
    return row.substr(start, pos - start);
}

// Field n (1-based) of a row, as Fields gives it, the row read only as far as that field.
inline std::u16string_view FieldAt(std::u16string_view row, int n, char16_t delim = u';') {
    size_t pos = 0;
    std::u16string_view field;
    for (int k = 1; k <= n; ++k) {
        if (pos >= row.size()) return {};
        field = NextField(row, pos, delim);
    }
    return field;
}

// A row is looked at sixteen characters at a time with this many delimiters put after it: a run
// of delimiters is one separator, so they change no field, and every window of sixteen that
// starts within the row stays readable.
inline constexpr size_t kPadding = 16;

// Line `index` of the sheet into row, with kPadding delimiters after it.
inline void ReadPadded(const Sheet& sheet, long long index, std::u16string& row, char16_t delim = u';') {
    sheet.Read(index, row);
    row.append(kPadding, static_cast<char16_t>(delim & 0xFF));
}

// NextField on a padded row, sixteen characters looked at in one go: a field and the delimiters
// before it mostly lie within them. Only a long field, or the row's end, takes the plain walk.
inline std::u16string_view NextPaddedField(std::u16string_view row, size_t& pos, char16_t delim = u';') {
    if (pos + 16 <= row.size()) {
        const unsigned delims = simd::EqualMask16(row.data() + pos, static_cast<char16_t>(delim & 0xFF));
        const auto lead = static_cast<unsigned>(std::countr_one(delims));
        if (const unsigned after = delims >> lead; after != 0) {
            const char16_t* const start = row.data() + pos + lead;
            const auto size = static_cast<unsigned>(std::countr_zero(after));
            pos += lead + size;
            return {start, size};
        }
    }
    return NextField(row, pos, delim);
}

// Finds fields wanted[k] (1-based) of padded rows, as Fields gives them: a row is looked at
// sixteen characters at a time, only as far as the last of them.
template <size_t N>
class FieldFinder {
public:
    explicit FieldFinder(const std::array<int, N>& wanted, char16_t delim = u';')
        : d_(static_cast<char16_t>(delim & 0xFF)) {
        for (const int w : wanted) {
            if (w < 1 || std::find(order_.begin(), order_.begin() + count_, w) != order_.begin() + count_) continue;
            size_t k = count_++;
            for (; k > 0 && order_[k - 1] > w; --k) order_[k] = order_[k - 1];
            order_[k] = w;
        }
        for (size_t k = 0; k < N; ++k)
            slot_[k] = wanted[k] >= 1
                           ? static_cast<size_t>(std::find(order_.begin(), order_.begin() + count_, wanted[k]) -
                                                 order_.begin())
                           : N;
    }

    std::array<std::u16string_view, N> Find(std::u16string_view row) const {
        std::array<std::u16string_view, N + 1> found{};  // by order_; found[N] stays empty
        const size_t own = row.size() - kPadding;
        size_t next = 0;  // of order_
        int field = 0;
        unsigned before = 1;  // whether the character before the window is a delimiter
        for (size_t at = 0; at < own && next < count_; at += 16) {
            const unsigned delims = simd::EqualMask16(row.data() + at, d_);
            unsigned starts = ~delims & (delims << 1 | before) & 0xFFFF;
            before = delims >> 15;
            for (; starts && next < count_; starts &= starts - 1)
                if (++field == order_[next])
                    found[next++] = From(row, at + static_cast<unsigned>(std::countr_zero(starts)));
        }
        std::array<std::u16string_view, N> out;
        for (size_t k = 0; k < N; ++k) out[k] = found[slot_[k]];
        return out;
    }

private:
    // The field that starts at `start`: up to the next delimiter, at the padding at the latest.
    std::u16string_view From(std::u16string_view row, size_t start) const {
        for (size_t end = start;; end += 16)
            if (const unsigned delims = simd::EqualMask16(row.data() + end, d_))
                return row.substr(start, end + static_cast<unsigned>(std::countr_zero(delims)) - start);
    }

    char16_t d_;
    std::array<int, N> order_{};  // the fields wanted, each once, in order
    size_t count_ = 0;
    std::array<size_t, N> slot_{};  // where wanted[k] is in order_ (N: none)
};

}  // namespace rs
