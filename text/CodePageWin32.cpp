// Code pages through the Win32 conversion functions, for Windows.
#ifdef _WIN32
#include "CodePage.h"

#include "Utf.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rs::codepage {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr int32_t kUnmapped = -1;

// "windows-1252" -> 1252; 0 for a name that is not a supported page.
UINT Number(std::string_view page) {
    const auto canonical = Normalize(page);
    if (!canonical || *canonical != page || page == "utf-8") return 0;
    UINT n = 0;
    for (char c : page.substr(8)) n = n * 10 + static_cast<UINT>(c - '0');
    return n;
}

bool IsSingleByte(std::string_view page) {
    return page == "windows-874" || (page.size() == 12 && page.substr(0, 10) == "windows-12");
}

bool IsPrivateUse(char16_t c) { return c >= 0xE000 && c <= 0xF8FF; }

bool IsSurrogatePair(std::u16string_view t, size_t i) {
    return t[i] >= 0xD800 && t[i] <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The one character that bytes decode to, or nothing when the page has none for them
// (MB_ERR_INVALID_CHARS also refuses the private-use stand-ins of undefined bytes).
std::optional<char16_t> DecodeOne(UINT cp, const char* bytes, int n) {
    wchar_t out[4];
    const int got = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, n, out, 4);
    if (got != 1) return std::nullopt;
    return static_cast<char16_t>(out[0]);
}

// Every page is held as tables built once through the Win32 functions: the same
// decoding and encoding for each byte and character whatever surrounds it.
struct Tables {
    std::array<char16_t, 256> single{};
    std::array<bool, 256> lead{};
    // Two-byte characters by lead * 256 + trail; U+FFFD where the pair is invalid.
    std::vector<char16_t> pair;
    // Character -> one byte or (lead << 8 | trail); kUnmapped where the page lacks it.
    std::vector<int32_t> encode = std::vector<int32_t>(65536, kUnmapped);
};

// Single-byte pages: a byte that the page leaves undefined stands for the character
// of the same value, and back.
void BuildSingleByte(UINT cp, Tables& t) {
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const auto v = DecodeOne(cp, &byte, 1);
        const bool undefined = !v || *v == kReplacement || IsPrivateUse(*v);
        t.single[static_cast<size_t>(b)] = undefined ? static_cast<char16_t>(b) : *v;
    }
}

void BuildDoubleByte(UINT cp, Tables& t) {
    CPINFO info{};
    if (!GetCPInfo(cp, &info)) throw std::runtime_error("no converter for windows-" + std::to_string(cp));
    for (int r = 0; r + 1 < MAX_LEADBYTES && info.LeadByte[r]; r += 2)
        for (int b = info.LeadByte[r]; b <= info.LeadByte[r + 1]; ++b) t.lead[static_cast<size_t>(b)] = true;
    for (int b = 0; b < 256; ++b) {
        if (t.lead[static_cast<size_t>(b)]) continue;
        // A byte without a character of its own (its private-use stand-in included) is invalid.
        const char byte = static_cast<char>(b);
        const auto v = DecodeOne(cp, &byte, 1);
        t.single[static_cast<size_t>(b)] = v && !IsPrivateUse(*v) ? *v : kReplacement;
    }
    // A lead byte takes any byte but NUL as its second one.
    t.pair.assign(65536, kReplacement);
    for (int l = 0; l < 256; ++l) {
        if (!t.lead[static_cast<size_t>(l)]) continue;
        for (int b = 1; b < 256; ++b) {
            const char bytes[2] = {static_cast<char>(l), static_cast<char>(b)};
            t.pair[static_cast<size_t>(l << 8 | b)] = DecodeOne(cp, bytes, 2).value_or(kReplacement);
        }
    }
}

// Encoding is the reverse of decoding: only what decodes back to the same character is
// written, so nothing is approximated (WC_NO_BEST_FIT_CHARS gives the same).
void BuildEncode(UINT cp, Tables& t) {
    for (int b = 255; b >= 0; --b)
        if (!t.lead[static_cast<size_t>(b)] && t.single[static_cast<size_t>(b)] != kReplacement)
            t.encode[t.single[static_cast<size_t>(b)]] = b;
    if (t.pair.empty()) return;
    for (int c = 0; c < 65536; ++c) {
        if (IsSurrogate(static_cast<char16_t>(c)) || t.encode[static_cast<size_t>(c)] != kUnmapped) continue;
        const wchar_t w = static_cast<wchar_t>(c);
        char out[4];
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &w, 1, out, 4, "?", &usedDefault);
        if (usedDefault || n != 2) continue;
        const size_t code = static_cast<size_t>(static_cast<unsigned char>(out[0])) << 8 | static_cast<unsigned char>(out[1]);
        if (t.pair[code] == c) t.encode[static_cast<size_t>(c)] = static_cast<int32_t>(code);
    }
}

const Tables& TablesFor(std::string_view page) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Tables>, std::less<>> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(page);
    if (it != tables.end()) return *it->second;
    const UINT cp = Number(page);
    if (!cp || !IsValidCodePage(cp)) throw std::runtime_error("no converter for " + std::string(page));
    auto t = std::make_unique<Tables>();
    if (IsSingleByte(page))
        BuildSingleByte(cp, *t);
    else
        BuildDoubleByte(cp, *t);
    BuildEncode(cp, *t);
    return *tables.emplace(std::string(page), std::move(t)).first->second;
}

}  // namespace

std::string SystemDefault() {
    const UINT acp = GetACP();
    if (acp == CP_UTF8) return "utf-8";
    return Normalize(std::to_string(acp)).value_or("windows-1252");
}

std::u16string Decode(std::string_view bytes, std::string_view page) {
    if (page == "utf-8") return FromUtf8(bytes);
    const Tables& t = TablesFor(page);
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!t.lead[b]) {
            out.push_back(t.single[b]);
        } else if (i + 1 < bytes.size() && bytes[i + 1] != '\0') {
            out.push_back(t.pair[static_cast<size_t>(b) << 8 | static_cast<unsigned char>(bytes[i + 1])]);
            ++i;
        } else {
            out.push_back(kReplacement);  // a lead byte at the end or before a NUL
        }
    }
    return out;
}

std::string Encode(std::u16string_view text, std::string_view page) {
    if (page == "utf-8") return ToUtf8(text);
    const Tables& t = TablesFor(page);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsSurrogatePair(text, i)) {
            out.push_back('?');
            ++i;
            continue;
        }
        const int32_t code = t.encode[text[i]];
        if (code == kUnmapped) {
            out.push_back('?');
        } else if (code > 0xFF) {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        } else {
            out.push_back(static_cast<char>(code));
        }
    }
    return out;
}

}  // namespace rs::codepage
#endif
