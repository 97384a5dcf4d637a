#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rs {

class Sheet;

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

}  // namespace rs
