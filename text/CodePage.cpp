#include "CodePage.h"

#include "Utf.h"

#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace rs::codepage {

namespace {

struct LangPage { const char* lang; const char* page; };
constexpr LangPage kLangPages[] = {
    {"ru", "1251"}, {"uk", "1251"}, {"be", "1251"}, {"bg", "1251"}, {"sr", "1251"}, {"mk", "1251"},
    {"pl", "1250"}, {"cs", "1250"}, {"sk", "1250"}, {"hu", "1250"}, {"hr", "1250"}, {"sl", "1250"},
    {"ro", "1250"}, {"sq", "1250"}, {"bs", "1250"},
    {"el", "1253"}, {"tr", "1254"}, {"az", "1254"}, {"he", "1255"},
    {"ar", "1256"}, {"fa", "1256"}, {"ur", "1256"},
    {"lt", "1257"}, {"lv", "1257"}, {"et", "1257"},
    {"vi", "1258"}, {"th", "874"}, {"ja", "932"}, {"ko", "949"},
};

constexpr const char* kSupported[] = {"874", "932", "936", "949", "950", "1250", "1251", "1252",
                                      "1253", "1254", "1255", "1256", "1257", "1258"};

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

// Single-byte pages convert through two tables made once from the platform's own decoding
// of each byte, so both directions agree on every platform.
struct Codec::Table {
    std::array<char16_t, 256> toUnicode{};
    std::vector<int16_t> fromUnicode = std::vector<int16_t>(65536, -1);
    bool asciiSame = true;  // bytes 0..127 are the characters 0..127
};

namespace {

bool IsSingleBytePage(std::string_view page) {
    return page == "windows-874" || (page.size() == 12 && page.substr(0, 10) == "windows-12");
}

bool IsSurrogatePair(std::u16string_view t, size_t i) {
    return t[i] >= 0xD800 && t[i] <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF;
}

}  // namespace

Codec::Codec(std::string_view page) : page_(page), utf8_(page == "utf-8") {
    if (!IsSingleBytePage(page)) return;
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Table>, std::less<>> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(page);
    if (it == tables.end()) {
        auto t = std::make_unique<Table>();
        for (int b = 0; b < 256; ++b) {
            const std::u16string c = Decode(std::string(1, static_cast<char>(b)), page);
            t->toUnicode[static_cast<size_t>(b)] = c.size() == 1 ? c[0] : static_cast<char16_t>(b);
        }
        for (int b = 255; b >= 0; --b) t->fromUnicode[t->toUnicode[static_cast<size_t>(b)]] = static_cast<int16_t>(b);
        for (int b = 0; b < 128; ++b) t->asciiSame = t->asciiSame && t->toUnicode[static_cast<size_t>(b)] == b;
        it = tables.emplace(std::string(page), std::move(t)).first;
    }
    table_ = it->second.get();
}

void Codec::DecodeTo(std::string_view bytes, char16_t* out) const {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
#ifdef __SSE2__
    // Sheets are mostly ASCII: sixteen such bytes widen at once.
    if (table_->asciiSame) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            if (_mm_movemask_epi8(b)) {
                for (size_t k = i; k < i + 16; ++k) out[k] = table_->toUnicode[in[k]];
                continue;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(b, zero));
        }
    }
#endif
    for (; i < n; ++i) out[i] = table_->toUnicode[in[i]];
}

void Codec::DecodeAppend(std::string_view bytes, std::u16string& out) const {
    if (table_) {
        const size_t base = out.size();
        out.resize(base + bytes.size());
        DecodeTo(bytes, out.data() + base);
    } else {
        out += utf8_ ? FromUtf8(bytes) : Decode(bytes, page_);
    }
}

void Codec::EncodeAppend(std::u16string_view text, std::string& out) const {
    if (!table_) {
        out += utf8_ ? ToUtf8(text) : Encode(text, page_);
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsSurrogatePair(text, i)) {
            out.push_back('?');
            ++i;
            continue;
        }
        const int16_t b = table_->fromUnicode[text[i]];
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
}

}  // namespace rs::codepage
