// Code pages through ICU, for every platform but Windows. Windows' own conversion is the
// reference: ICU's "windows-NNN" tables differ from it in a few places, which the tables
// below set right.
#ifndef _WIN32
#include "CodePage.h"

#include "Utf.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace rs::codepage {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr int32_t kUnmapped = -1;

bool IsSingleByte(std::string_view page) {
    return page == "windows-874" || (page.size() == 12 && page.substr(0, 10) == "windows-12");
}

bool IsPrivateUse(char16_t c) { return c >= 0xE000 && c <= 0xF8FF; }

bool IsSurrogatePair(std::u16string_view t, size_t i) {
    return t[i] >= 0xD800 && t[i] <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's own substitutions are never used: every conversion stops at what the page lacks.
Converter Open(std::string_view page) {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open(std::string(page).c_str(), &err));
    if (U_FAILURE(err) || !c) throw std::runtime_error("no converter for " + std::string(page));
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) throw std::runtime_error("no converter for " + std::string(page));
    return c;
}

// The one character that bytes decode to, or nothing when the page has none for them.
std::optional<char16_t> DecodeOne(UConverter* conv, const char* bytes, int32_t n) {
    UChar out[4];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv);
    const int32_t got = ucnv_toUChars(conv, out, 4, bytes, n, &err);
    if (U_FAILURE(err) || got != 1) return std::nullopt;
    return static_cast<char16_t>(out[0]);
}

// The bytes that ICU writes for a character, empty when it writes none. ICU leaves out
// the default-ignorable characters that a page lacks: those come back empty as well.
std::string EncodeOne(UConverter* conv, char16_t c) {
    char out[8];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetFromUnicode(conv);
    const UChar u = c;
    const int32_t n = ucnv_fromUChars(conv, out, sizeof out, &u, 1, &err);
    if (U_FAILURE(err) || n <= 0) return {};
    return std::string(out, static_cast<size_t>(n));
}

// Bytes that Windows decodes otherwise than ICU's table of the same name.
struct Correction {
    std::string_view page;
    unsigned char byte;
    char16_t decoded;
};
constexpr Correction kCorrections[] = {
    // ICU's windows-932 is an IBM table: it swaps these three control codes and has no 0x80.
    {"windows-932", 0x1A, 0x001A},
    {"windows-932", 0x1C, 0x001C},
    {"windows-932", 0x7F, 0x007F},
    {"windows-932", 0x80, 0x0080},
    // HEBREW POINT HOLAM HASER FOR VAV, which ICU's table leaves out.
    {"windows-1255", 0xCA, 0x05BA},
};

// Every page is held as tables built once from ICU: the same decoding and encoding for
// each byte and character whatever surrounds it, as the Win32 build has them.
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
void BuildSingleByte(UConverter* conv, Tables& t) {
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const auto v = DecodeOne(conv, &byte, 1);
        const bool undefined = !v || *v == kReplacement || (*v == 0x1A && b != 0x1A) || IsPrivateUse(*v);
        t.single[static_cast<size_t>(b)] = undefined ? static_cast<char16_t>(b) : *v;
    }
}

void BuildDoubleByte(UConverter* conv, Tables& t) {
    UErrorCode err = U_ZERO_ERROR;
    UBool starters[256];
    ucnv_getStarters(conv, starters, &err);
    if (U_FAILURE(err)) throw std::runtime_error("no lead bytes for " + std::string(ucnv_getName(conv, &err)));
    for (int b = 0; b < 256; ++b) {
        t.lead[static_cast<size_t>(b)] = starters[b];
        if (starters[b]) continue;
        // A byte without a character of its own (its private-use stand-in included) is invalid.
        const char byte = static_cast<char>(b);
        const auto v = DecodeOne(conv, &byte, 1);
        t.single[static_cast<size_t>(b)] = v && !IsPrivateUse(*v) ? *v : kReplacement;
    }
    // A lead byte takes any byte but NUL as its second one, whatever ICU's table allows.
    t.pair.assign(65536, kReplacement);
    for (int l = 0; l < 256; ++l) {
        if (!t.lead[static_cast<size_t>(l)]) continue;
        for (int b = 1; b < 256; ++b) {
            const char bytes[2] = {static_cast<char>(l), static_cast<char>(b)};
            t.pair[static_cast<size_t>(l << 8 | b)] = DecodeOne(conv, bytes, 2).value_or(kReplacement);
        }
    }
}

// Encoding is the reverse of decoding: only what decodes back to the same character is
// written, so nothing is approximated and no vendor extension writes a private-use character.
void BuildEncode(UConverter* conv, Tables& t) {
    for (int b = 255; b >= 0; --b)
        if (!t.lead[static_cast<size_t>(b)] && t.single[static_cast<size_t>(b)] != kReplacement)
            t.encode[t.single[static_cast<size_t>(b)]] = b;
    if (t.pair.empty()) return;
    for (int c = 0; c < 65536; ++c) {
        if (IsSurrogate(static_cast<char16_t>(c)) || t.encode[static_cast<size_t>(c)] != kUnmapped) continue;
        const std::string out = EncodeOne(conv, static_cast<char16_t>(c));
        if (out.size() != 2) continue;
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
    Converter conv = Open(page);
    auto t = std::make_unique<Tables>();
    if (IsSingleByte(page))
        BuildSingleByte(conv.get(), *t);
    else
        BuildDoubleByte(conv.get(), *t);
    for (const Correction& c : kCorrections)
        if (c.page == page) t->single[c.byte] = c.decoded;
    BuildEncode(conv.get(), *t);
    return *tables.emplace(std::string(page), std::move(t)).first->second;
}

}  // namespace

std::string SystemDefault() {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return ForLocale(v);
    }
    return ForLocale("C");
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
