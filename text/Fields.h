#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rs {

// The fields of one row in skip mode (a run of delimiters is one separator), split once.
// Field n (1-based) equals ExString(line, n, delim, true); the row's text must outlive it.
class Fields {
public:
    Fields() = default;
    explicit Fields(std::u16string_view line, char16_t delim = u';') { Split(line, delim); }
    void Split(std::u16string_view line, char16_t delim = u';');

    std::u16string_view operator[](int n) const {
        if (n < 1 || static_cast<size_t>(n) > spans_.size()) return {};
        const auto& s = spans_[static_cast<size_t>(n) - 1];
        return line_.substr(s.first, s.second);
    }
    std::u16string Get(int n) const { return std::u16string((*this)[n]); }
    int Count() const { return static_cast<int>(spans_.size()); }

private:
    std::u16string_view line_;
    std::vector<std::pair<size_t, size_t>> spans_;
};

}  // namespace rs
