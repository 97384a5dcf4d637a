#pragma once
// The lines a script makes of one row, handed to the output at once.
#include "text/OutputWriter.h"
#include "text/Simd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rs {

// The lines of the rows, a row at a time: keys and tails are ASCII literals, values views of the
// row's fields or short ASCII texts the script makes (numbers, literals). A row that is plain
// ASCII, as most are, is narrowed once and its lines made as bytes, handed to the writer at once
// by Send; any other row goes line by line through the writer's own encoding. Every row that
// Begin starts is ended by Send before anything else is written to the writer.
class RowLines {
public:
    explicit RowLines(OutputWriter& out) : out_(out) {}
    RowLines(const RowLines&) = delete;
    RowLines& operator=(const RowLines&) = delete;

    // The next row's text, which its values view.
    void Begin(std::u16string_view row) {
        row_ = row;
        if (narrow_.size() < row.size() + kSlack) narrow_.resize(2 * row.size() + kSlack);
        ascii_ = simd::NarrowJoined(&row, 1, narrow_.data()) != nullptr;
    }
    // key + value + tail. Inlined, so that the lengths of the literals are known where they are copied.
    [[gnu::always_inline]] void Add(std::string_view key, std::u16string_view value = {},
                                    std::string_view tail = {}) {
        if (!ascii_) return Encode(key, {value}, tail);
        char* o = Room(key.size() + value.size() + tail.size() + 2);
        o = Narrow(value, std::copy(key.begin(), key.end(), o));
        End(std::copy(tail.begin(), tail.end(), o));
    }
    // key + the values with "|" between them.
    void AddJoined(std::string_view key, std::initializer_list<std::u16string_view> values) {
        if (!ascii_) return Encode(key, values, {});
        size_t n = key.size() + values.size() + 2;
        for (const auto v : values) n += v.size();
        char* o = std::copy(key.begin(), key.end(), Room(n));
        for (auto v = values.begin(); v != values.end(); ++v) {
            if (v != values.begin()) *o++ = '|';
            o = Narrow(*v, o);
        }
        End(o);
    }
    // The row's lines go to the writer.
    void Send() {
        out_.AddLines(std::string_view(bytes_.data(), used_), lines_);
        used_ = 0;
        lines_ = 0;
    }

private:
    // Reads and writes of a value go this far past its end, within the buffers.
    static constexpr size_t kSlack = 16;

    // Where a line of n bytes goes, with room for a move past its end.
    char* Room(size_t n) {
        if (bytes_.size() - used_ < n + kSlack) Grow(n + kSlack);
        return bytes_.data() + used_;
    }
    // Out of line, so that Add stays small where it is inlined.
    [[gnu::noinline]] void Grow(size_t n) { bytes_.resize(std::max(2 * bytes_.size(), used_ + n)); }
    void End(char* o) {
        o[0] = '\r';
        o[1] = '\n';
        used_ = static_cast<size_t>(o + 2 - bytes_.data());
        ++lines_;
    }
    // A value's bytes: a field's from the narrowed row; a text of the script's own as it is.
    char* Narrow(std::u16string_view v, char* o) const {
        const auto at = static_cast<size_t>(reinterpret_cast<uintptr_t>(v.data()) -
                                            reinterpret_cast<uintptr_t>(row_.data())) /
                        sizeof(char16_t);
        if (at < row_.size()) {
            const char* const from = narrow_.data() + at;
            if (v.size() <= kSlack) std::memcpy(o, from, kSlack);  // one move for most values
            else std::memcpy(o, from, v.size());
            return o + v.size();
        }
        for (const char16_t c : v) *o++ = static_cast<char>(c);
        return o;
    }
    // A row that is not plain ASCII: a line at a time, as the writer encodes it.
    void Encode(std::string_view key, std::initializer_list<std::u16string_view> values, std::string_view tail) {
        line_.assign(key.begin(), key.end());
        for (auto v = values.begin(); v != values.end(); ++v) {
            if (v != values.begin()) line_ += u'|';
            line_.append(*v);
        }
        line_.append(tail.begin(), tail.end());
        out_.Add(line_);
    }

    OutputWriter& out_;
    std::u16string_view row_;
    std::string narrow_;  // the row's text as bytes, when ascii_
    bool ascii_ = false;
    std::string bytes_;  // the row's lines so far
    size_t used_ = 0;
    long long lines_ = 0;
    std::u16string line_;
};

}  // namespace rs
