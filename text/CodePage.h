#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace rs::codepage {

// Code pages are named "windows-NNN" or "utf-8".

// The Windows ANSI code page that a locale name ("ru_RU.UTF-8", "zh_TW", "C") would have.
std::string ForLocale(std::string_view locale);
// The system's ANSI code page: GetACP() on Windows; else by LC_ALL, LC_CTYPE, LANG.
std::string SystemDefault();

// The page that loading and saving use for text without a byte-order mark.
const std::string& Ansi();
void SetAnsi(std::string name);

// "windows-1252", "1252" or "utf-8" (any letter case) -> canonical name; nullopt when unsupported.
std::optional<std::string> Normalize(std::string_view name);

std::u16string Decode(std::string_view bytes, std::string_view page);
// A character that the page lacks becomes "?" (one for a character outside the BMP).
std::string Encode(std::u16string_view text, std::string_view page);

// One page, ready for many short conversions (a line at a time).
class Codec {
public:
    struct Table;
    explicit Codec(std::string_view page);
    void DecodeAppend(std::string_view bytes, std::u16string& out) const;
    void EncodeAppend(std::u16string_view text, std::string& out) const;
    // Single-byte pages decode a byte to one character, straight into out (bytes.size() of them).
    bool Direct() const;
    void DecodeTo(std::string_view bytes, char16_t* out) const;
    // Writes text as the page holds it, at most MaxBytes(text.size()) bytes, and returns the end;
    // nullptr when a character has no exact form (saving would write "?") or is a CR, which
    // could not stay inside a line.
    char* EncodeExact(std::u16string_view text, char* out) const;
    // Bytes 0..127 are the characters 0..127.
    bool AsciiSame() const;
    size_t MaxBytes(size_t units) const { return units * (utf8_ ? 3 : Direct() ? 1 : 2); }

private:
    const Table* table_ = nullptr;
    bool utf8_ = false;
};

}  // namespace rs::codepage
