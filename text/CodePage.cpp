#include "CodePage.h"

#include "CodePageBackend.h"
#include "Simd.h"
#include "Utf.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace rs::codepage {

namespace {

struct LangPage {
    const char* lang;
    const char* page;
};
constexpr LangPage kLangPages[] = {
    {"ru", "1251"}, {"uk", "1251"}, {"be", "1251"}, {"bg", "1251"}, {"sr", "1251"}, {"mk", "1251"},
    {"pl", "1250"}, {"cs", "1250"}, {"sk", "1250"}, {"hu", "1250"}, {"hr", "1250"}, {"sl", "1250"},
    {"ro", "1250"}, {"sq", "1250"}, {"bs", "1250"}, {"el", "1253"}, {"tr", "1254"}, {"az", "1254"},
    {"he", "1255"}, {"ar", "1256"}, {"fa", "1256"}, {"ur", "1256"}, {"lt", "1257"}, {"lv", "1257"},
    {"et", "1257"}, {"vi", "1258"}, {"th", "874"},  {"ja", "932"},  {"ko", "949"},
};

constexpr const char* kSupported[] = {"874",  "932",  "936",  "949",  "950",  "1250", "1251",
                                      "1252", "1253", "1254", "1255", "1256", "1257", "1258"};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::mutex gMutex;
std::string gAnsi;

}  // namespace

std::string ForLocale(std::string_view locale) {
    const std::string l = Lower(locale.substr(0, locale.find_first_of(".@")));
    const std::string lang = l.substr(0, l.find_first_of("_-"));
    const std::string region = l.size() > lang.size() ? l.substr(lang.size() + 1) : std::string();
    if (lang == "zh") {
        if (region == "tw" || region == "hk") return "windows-950";
        if (region == "cn" || region == "sg") return "windows-936";
        return "windows-1252";
    }
    for (const auto& lp : kLangPages)
        if (lang == lp.lang) return std::string("windows-") + lp.page;
    return "windows-1252";
}

std::optional<std::string> Normalize(std::string_view name) {
    std::string n = Lower(name);
    if (n == "utf-8" || n == "utf8") return std::string("utf-8");
    if (n.rfind("windows-", 0) == 0) n = n.substr(8);
    for (const char* s : kSupported)
        if (n == s) return std::string("windows-") + s;
    return std::nullopt;
}

const std::string& Ansi() {
    std::lock_guard lock(gMutex);
    if (gAnsi.empty()) gAnsi = SystemDefault();
    return gAnsi;
}

void SetAnsi(std::string name) {
    std::lock_guard lock(gMutex);
    gAnsi = std::move(name);
}

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr int32_t kUnmapped = -1;

bool IsSingleBytePage(std::string_view page) {
    return page == "windows-874" || (page.size() == 12 && page.substr(0, 10) == "windows-12");
}

bool IsPrivateUse(char16_t c) { return c >= 0xE000 && c <= 0xF8FF; }
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool IsSurrogatePair(std::u16string_view t, size_t i) {
    return t[i] >= 0xD800 && t[i] <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF;
}

}  // namespace

// Every page is held as tables built once from the platform's conversion of each byte, pair
// and character: the same result for each whatever surrounds it, on every platform.
struct Codec::Table {
    std::array<char16_t, 256> single{};
    std::array<bool, 256> lead{};
    // Two-byte characters by lead * 256 + trail; U+FFFD where the pair is invalid.
    std::vector<char16_t> pair;
    // Character -> one byte or (lead << 8 | trail); kUnmapped where the page lacks it.
    std::vector<int32_t> encode = std::vector<int32_t>(65536, kUnmapped);
    bool singleByte = false;
    bool asciiSame = true;  // bytes 0..127 are the characters 0..127
};

namespace {

using Table = Codec::Table;

// Single-byte pages: a byte that the page leaves undefined stands for the character of the
// same value, and back; also where a converter maps it to a private-use character.
void BuildSingleByte(backend::Converter& conv, Table& t) {
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        auto v = conv.Correction(static_cast<unsigned char>(b));
        if (!v) v = conv.DecodeOne(&byte, 1);
        const bool undefined = !v || *v == kReplacement || (*v == 0x1A && b != 0x1A) || IsPrivateUse(*v);
        t.single[static_cast<size_t>(b)] = undefined ? static_cast<char16_t>(b) : *v;
    }
}

void BuildDoubleByte(backend::Converter& conv, Table& t) {
    t.lead = conv.LeadBytes();
    for (int b = 0; b < 256; ++b) {
        if (t.lead[static_cast<size_t>(b)]) continue;
        // A byte without a character of its own (its private-use stand-in included) is invalid.
        const char byte = static_cast<char>(b);
        auto v = conv.Correction(static_cast<unsigned char>(b));
        if (!v) v = conv.DecodeOne(&byte, 1);
        t.single[static_cast<size_t>(b)] = v && !IsPrivateUse(*v) ? *v : kReplacement;
    }
    // A lead byte takes any byte but NUL as its second one, whatever a converter's table allows.
    t.pair.assign(65536, kReplacement);
    for (int l = 0; l < 256; ++l) {
        if (!t.lead[static_cast<size_t>(l)]) continue;
        for (int b = 1; b < 256; ++b) {
            const char bytes[2] = {static_cast<char>(l), static_cast<char>(b)};
            t.pair[static_cast<size_t>(l << 8 | b)] = conv.DecodeOne(bytes, 2).value_or(kReplacement);
        }
    }
}

// Encoding is the reverse of decoding: only what decodes back to the same character is
// written, so nothing is approximated and no vendor extension writes a private-use character.
void BuildEncode(backend::Converter& conv, Table& t) {
    for (int b = 255; b >= 0; --b)
        if (!t.lead[static_cast<size_t>(b)] && t.single[static_cast<size_t>(b)] != kReplacement)
            t.encode[t.single[static_cast<size_t>(b)]] = b;
    if (t.pair.empty()) return;
    // Only a character that some pair decodes to can be written as that pair: the others are
    // not asked for, a few thousand conversions instead of 65,536 at every start.
    std::vector<bool> decoded(65536);
    for (const char16_t c : t.pair) decoded[c] = true;
    for (int c = 0; c < 65536; ++c) {
        if (!decoded[static_cast<size_t>(c)]) continue;
        if (IsSurrogate(static_cast<char16_t>(c)) || t.encode[static_cast<size_t>(c)] != kUnmapped) continue;
        const std::string out = conv.EncodeOne(static_cast<char16_t>(c));
        if (out.size() != 2) continue;
        const size_t code = static_cast<size_t>(static_cast<unsigned char>(out[0])) << 8 |
                            static_cast<unsigned char>(out[1]);
        if (t.pair[code] == c) t.encode[static_cast<size_t>(c)] = static_cast<int32_t>(code);
    }
}

const Table& TableFor(std::string_view page) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Table>, std::less<>> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(page);
    if (it != tables.end()) return *it->second;
    const auto conv = backend::Open(page);
    auto t = std::make_unique<Table>();
    t->singleByte = IsSingleBytePage(page);
    if (t->singleByte) BuildSingleByte(*conv, *t);
    else BuildDoubleByte(*conv, *t);
    BuildEncode(*conv, *t);
    for (int b = 0; b < 128; ++b) t->asciiSame = t->asciiSame && t->single[static_cast<size_t>(b)] == b;
    return *tables.emplace(std::string(page), std::move(t)).first->second;
}

}  // namespace

Codec::Codec(std::string_view page) : utf8_(page == "utf-8") {
    if (!utf8_) table_ = &TableFor(page);
}

bool Codec::Direct() const { return table_ && table_->singleByte; }

bool Codec::AsciiSame() const { return utf8_ || table_->asciiSame; }

void Codec::DecodeTo(std::string_view bytes, char16_t* out) const {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    // Sheets are mostly ASCII: sixteen such bytes widen at once.
    if (simd::kVectors && table_->asciiSame && n >= 16) {
        for (; i + 16 <= n; i += 16)
            if (!simd::WidenAscii16(in + i, out + i))
                for (size_t k = i; k < i + 16; ++k) out[k] = table_->single[in[k]];
        // The last sixteen again, overlapping what is written (an ASCII byte is the same character).
        if (i < n && simd::WidenAscii16(in + n - 16, out + n - 16)) i = n;
    }
    for (; i < n; ++i) out[i] = table_->single[in[i]];
}

void Codec::DecodeAppend(std::string_view bytes, std::u16string& out) const {
    if (utf8_) {
        AppendUtf8(bytes, out);
        return;
    }
    if (table_->singleByte) {
        const size_t base = out.size();
        out.resize(base + bytes.size());
        DecodeTo(bytes, out.data() + base);
        return;
    }
    const Table& t = *table_;
    out.reserve(out.size() + bytes.size());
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
}

namespace {

// Encodes through the table, eight ASCII characters at a time where bytes 0..127 are ASCII.
// Exact: stops with nullptr at a character the page lacks or at a CR; else such a character
// becomes "?" (one for a character outside the BMP).
template <bool Exact>
char* EncodeTable(const Table& t, std::u16string_view text, char* out) {
    const size_t n = text.size();
    size_t i = 0;
    auto one = [&]() -> bool {
        if (!Exact && IsSurrogatePair(text, i)) {
            *out++ = '?';
            i += 2;
            return true;
        }
        const int32_t code = t.encode[text[i++]];
        if (code == kUnmapped || (Exact && (code & 0xFF) == '\r')) {  // nor a CR as a trail byte
            if (Exact) return false;
            *out++ = '?';
        } else {
            if (code > 0xFF) *out++ = static_cast<char>(code >> 8);
            *out++ = static_cast<char>(code);
        }
        return true;
    };
    if (simd::kVectors && t.asciiSame) {
        while (i + 8 <= n) {
            if (simd::NarrowAscii8(text.data() + i, out, Exact)) {
                out += 8;
                i += 8;
                continue;
            }
            for (const size_t end = i + 8; i < end;)
                if (!one()) return nullptr;
        }
    }
    while (i < n)
        if (!one()) return nullptr;
    return out;
}

}  // namespace

void Codec::EncodeAppend(std::u16string_view text, std::string& out) const {
    const size_t base = out.size();
    out.resize(base + MaxBytes(text.size()));
    char* const at = out.data() + base;
    char* end = utf8_ ? WriteUtf8(text, at, false) : EncodeTable<false>(*table_, text, at);
    out.resize(static_cast<size_t>(end - out.data()));
}

char* Codec::EncodeExact(std::u16string_view text, char* out) const {
    if (!utf8_) return EncodeTable<true>(*table_, text, out);
    char* end = WriteUtf8(text, out, true);
    return end && std::find(out, end, '\r') == end ? end : nullptr;  // only a CR gives that byte
}

std::u16string Decode(std::string_view bytes, std::string_view page) {
    std::u16string out;
    Codec(page).DecodeAppend(bytes, out);
    return out;
}

std::string Encode(std::u16string_view text, std::string_view page) {
    std::string out;
    out.reserve(text.size());
    Codec(page).EncodeAppend(text, out);
    return out;
}

}  // namespace rs::codepage
