#pragma once
// Output lines made as bytes, handed to the writer many at a time.
#include "text/OutputWriter.h"
#include "text/Simd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rs {

// The lines of a script as it makes them. A line of plain ASCII, as most are, is made here as its
// bytes, ended by CR LF, and waits with those before it; they go to the writer many at a time
// (OutputWriter::AddLines). While a line waits, it may still be taken back or get an empty line
// before it. A line of other characters goes through the writer's own encoding, after the lines
// that waited. A script whose tidy may change its last lines holds them (HoldLast): the held
// lines wait until it lets them go or sends everything. Whatever else goes to the writer goes
// after Send, or by Pass.
class ByteLines {
public:
    // What a line's maker may write past its end, within the buffer: a copy of a short value in
    // one move, a vector store of simd::NarrowJoined.
    static constexpr size_t kSlack = 32;
    // Bytes of lines handed on at once: a copy that stays in the first-level cache, and one call
    // for many lines.
    static constexpr size_t kBatch = size_t(1) << 11;

    // cap: the lines the writer takes before it fails.
    explicit ByteLines(OutputWriter& out, long long cap = OutputWriter::MaxLines())
        : out_(out), cap_(cap) {}
    ByteLines(const ByteLines&) = delete;
    ByteLines& operator=(const ByteLines&) = delete;

    // ---- Lines of one row's values: keys and tails are ASCII literals, values views of the
    // row's fields or short ASCII texts the script makes (numbers, literals). A row of plain
    // ASCII is narrowed once and its values copied from there; any other row goes a line at a
    // time through the writer's encoding.

    // The next row's text, which its values view.
    void Begin(std::u16string_view row) {
        row_ = row;
        if (narrow_.size() < row.size() + kSlack) narrow_.resize(2 * row.size() + kSlack);
        ascii_ = simd::NarrowJoined(&row, 1, narrow_.data()) != nullptr;
    }
    // key + value + tail. Inlined, so that the lengths of the literals are known where they are copied.
    [[gnu::always_inline]] void Add(std::string_view key, std::u16string_view value = {}, std::string_view tail = {}) {
        if (!ascii_) return Encode(key, {value}, tail);
        char* o = Room(key.size() + value.size() + tail.size());
        o = Narrow(value, std::copy(key.begin(), key.end(), o));
        End(std::copy(tail.begin(), tail.end(), o));
    }
    // key + the values with "|" between them.
    void AddJoined(std::string_view key, std::initializer_list<std::u16string_view> values) {
        if (!ascii_) return Encode(key, values, {});
        size_t n = key.size() + values.size();
        for (const auto v : values) n += v.size();
        char* o = std::copy(key.begin(), key.end(), Room(n));
        for (auto v = values.begin(); v != values.end(); ++v) {
            if (v != values.begin()) *o++ = '|';
            o = Narrow(*v, o);
        }
        End(o);
    }

    // ---- Lines of any parts.

    // The parts joined, when every character is ASCII; false, nothing added, otherwise.
    bool AddParts(const std::u16string_view* parts, size_t count) {
        size_t units = 0;
        for (size_t k = 0; k < count; ++k) units += parts[k].size();
        char* const end = simd::NarrowJoined(parts, count, Room(units));
        if (!end) return false;
        End(end);
        return true;
    }
    // A line of any characters: the lines that wait go first, then it, as the writer encodes it.
    void AddText(std::u16string_view line) {
        Send();
        Pass(line);
    }
    // A line straight to the writer, ahead of any that wait.
    void Pass(std::u16string_view line) { out_.Add(line); }
    // Where a line of up to n bytes goes, with kSlack bytes to spare after it; End ends it.
    char* Room(size_t n) {
        if (bytes_.size() - used_ < n + 2 + kSlack) Grow(n + 2 + kSlack);
        return bytes_.data() + used_;
    }
    // The line made from Room up to o.
    void End(char* o) {
        o[0] = '\r';
        o[1] = '\n';
        last_ = used_;
        used_ = static_cast<size_t>(o + 2 - bytes_.data());
        ++lines_;
    }

    // ---- The last lines, while they wait.

    // The last line, without its CR LF.
    std::string_view Last() const { return {bytes_.data() + last_, used_ - last_ - 2}; }
    // Takes the last line back.
    void TakeBack() {
        used_ = last_;
        --lines_;
        const size_t lf = used_ > 0 ? std::string_view(bytes_.data(), used_ - 1).rfind('\n') : std::string_view::npos;
        last_ = lf == std::string_view::npos ? 0 : lf + 1;
        if (holding_ && held_ > used_) {  // it was not held
            held_ = used_;
            --settled_;
        }
    }
    // Puts an empty line before the last one.
    void InsertEmptyBeforeLast() {
        Room(0);
        char* const at = bytes_.data() + last_;
        std::memmove(at + 2, at, used_ - last_);
        at[0] = '\r';
        at[1] = '\n';
        if (holding_ && held_ >= last_) {  // it comes before what is held
            held_ += 2;
            ++settled_;
        }
        last_ += 2;
        used_ += 2;
        ++lines_;
    }

    // ---- Held lines.

    // The lines made from now on wait until they are let go.
    void Hold() {
        holding_ = true;
        held_ = used_;
        settled_ = lines_;
    }
    // The last line and those after it wait until they are let go; the lines before it may go.
    void HoldLast() {
        holding_ = true;
        held_ = last_;
        settled_ = lines_ - 1;
    }
    // The first line held, without its CR LF; empty when none is.
    std::string_view FirstHeld() const {
        const size_t end = std::min(std::string_view(bytes_.data(), used_).find('\n', held_), used_ + 1);
        return {bytes_.data() + held_, end - 1 - held_};
    }
    // The first line held may go.
    void Release() {
        held_ += FirstHeld().size() + 2;
        ++settled_;
    }

    // ---- Handing the lines on.

    // Lines that fill a batch go, as do lines over the cap, so that the run fails there as it
    // would line by line; held lines stay. The writer may have taken lines from elsewhere.
    void Next() {
        if (used_ >= kBatch || lines_ > cap_ - out_.Count()) Flush();
    }
    // Every line goes, held ones too; lines made after are held when lines are held.
    void Send() {
        if (lines_ > 0) Hand(used_, lines_);
        held_ = 0;
        settled_ = 0;
    }
    // The lines of the output, those that wait too.
    long long Count() const { return out_.Count() + lines_; }

    // ---- For a script made in pieces.

    // Hands on the lines that may go, as a full batch would: only held lines wait after it.
    void SendSettled() { Flush(); }
    // The lines that wait, and where the last one begins, after SendSettled.
    struct Waiting {
        std::string bytes;
        size_t last = 0;
        long long lines = 0;
        bool operator==(const Waiting&) const = default;
    };
    Waiting Waits() const { return {bytes_.substr(0, used_), last_, lines_}; }
    // Waits with w instead of the lines that waited, which are dropped: all of them held.
    void WaitWith(const Waiting& w) {
        bytes_.resize(std::max(bytes_.size(), w.bytes.size() + kSlack));
        std::copy(w.bytes.begin(), w.bytes.end(), bytes_.begin());
        used_ = w.bytes.size();
        last_ = w.last;
        lines_ = w.lines;
        held_ = 0;
        settled_ = 0;
    }

private:
    // Out of line, so that what is inlined stays small.
    [[gnu::noinline]] void Grow(size_t n) { bytes_.resize(std::max(2 * bytes_.size(), used_ + n)); }
    [[gnu::noinline]] void Flush() {
        if (!holding_) return Hand(used_, lines_);
        Hand(held_, settled_);
        held_ = 0;
        settled_ = 0;
    }
    // The first `end` bytes, `lines` lines, go to the writer.
    void Hand(size_t end, long long lines) {
        if (lines > 0) out_.AddLines(std::string_view(bytes_.data(), end), lines);
        if (end > 0 && used_ > end) std::memmove(bytes_.data(), bytes_.data() + end, used_ - end);
        used_ -= end;
        last_ = last_ >= end ? last_ - end : 0;
        lines_ -= lines;
    }
    // A value's bytes: a field's from the narrowed row; a text of the script's own as it is.
    char* Narrow(std::u16string_view v, char* o) const {
        const auto at = static_cast<size_t>(reinterpret_cast<uintptr_t>(v.data()) -
                                            reinterpret_cast<uintptr_t>(row_.data())) /
                        sizeof(char16_t);
        if (at < row_.size()) {
            const char* const from = narrow_.data() + at;
            if (v.size() <= kRowMove) std::memcpy(o, from, kRowMove);  // one move for most values
            else std::memcpy(o, from, v.size());
            return o + v.size();
        }
        for (const char16_t c : v) *o++ = static_cast<char>(c);
        return o;
    }
    // A line of a row that is not plain ASCII.
    void Encode(std::string_view key, std::initializer_list<std::u16string_view> values, std::string_view tail) {
        line_.assign(key.begin(), key.end());
        for (auto v = values.begin(); v != values.end(); ++v) {
            if (v != values.begin()) line_ += u'|';
            line_.append(*v);
        }
        line_.append(tail.begin(), tail.end());
        AddText(line_);
    }

    // A row's value is copied this far in one move; the narrowed row has room for it.
    static constexpr size_t kRowMove = 16;

    OutputWriter& out_;
    const long long cap_;
    std::string bytes_;  // the lines that wait
    size_t used_ = 0;
    size_t last_ = 0;  // where the last line begins
    long long lines_ = 0;
    bool holding_ = false;
    size_t held_ = 0;        // where the held lines begin
    long long settled_ = 0;  // lines before them
    std::u16string_view row_;
    std::string narrow_;  // the row's text as bytes, when ascii_
    bool ascii_ = false;
    std::u16string line_;
};

}  // namespace rs
