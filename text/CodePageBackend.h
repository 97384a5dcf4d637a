#pragma once
// What a platform gives the code-page layer: one conversion at a time. The tables, and
// with them every rule about undefined bytes and replacements, are shared (CodePage.cpp).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rs::codepage::backend {

class Converter {
public:
    virtual ~Converter() = default;
    // The one character that these bytes decode to, or nothing when the page has none.
    virtual std::optional<char16_t> DecodeOne(const char* bytes, int n) = 0;
    // The bytes written for c without any approximation; empty when the page lacks it.
    virtual std::string EncodeOne(char16_t c) = 0;
    // The lead bytes of a double-byte page.
    virtual std::array<bool, 256> LeadBytes() = 0;
    // A platform's own table may differ from Windows' for a few bytes: their characters.
    virtual std::optional<char16_t> Correction(unsigned char byte) {
        (void)byte;
        return std::nullopt;
    }
};

// Fails with std::runtime_error for a page the platform does not have.
std::unique_ptr<Converter> Open(std::string_view page);

}  // namespace rs::codepage::backend
