#pragma once
#include <exception>
#include <string>

namespace rs {

// A failure that ends a run and reaches the default error report with its text.
class Failure : public std::exception {
public:
    explicit Failure(std::u16string text);
    const std::u16string& text() const noexcept { return text_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string text_;
    std::string utf8_;
};

// "List index out of bounds (%d)"
[[noreturn]] void ThrowListIndexError(long long index);
// "Output too large (more than N lines)"
[[noreturn]] void ThrowOutputTooLarge(long long maxLines);

}  // namespace rs
