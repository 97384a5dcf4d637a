// Code pages through ICU, for every platform but Windows.
#ifndef _WIN32
#include "CodePage.h"

#include "Utf.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace rs::codepage {

namespace {

bool IsSingleByte(std::string_view page) {
    return page == "windows-874" || (page.size() == 12 && page.substr(0, 10) == "windows-12");
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter Open(std::string_view page) {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open(std::string(page).c_str(), &err));
    if (U_FAILURE(err) || !c) throw std::runtime_error("no converter for " + std::string(page));
    return c;
}

// Single-byte pages decode and encode through two tables; every byte a page leaves
// undefined stands for the character of the same value, and back.
struct SingleByteTable {
    std::array<char16_t, 256> toUnicode{};
    std::vector<int16_t> fromUnicode = std::vector<int16_t>(65536, -1);
};

const SingleByteTable& TableFor(std::string_view page) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<SingleByteTable>, std::less<>> tables;
    std::lock_guard lock(mutex);
    auto it = tables.find(page);
    if (it != tables.end()) return *it->second;
    auto t = std::make_unique<SingleByteTable>();
    Converter conv = Open(page);
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        UChar out[4];
        UErrorCode err = U_ZERO_ERROR;
        ucnv_reset(conv.get());
        ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        const int32_t n = ucnv_toUChars(conv.get(), out, 4, &byte, 1, &err);
        char16_t u = static_cast<char16_t>(b);
        if (U_SUCCESS(err) && n == 1) {
            const char16_t v = out[0];
            const bool undefined = v == 0xFFFD || (v == 0x1A && b != 0x1A) || (v >= 0xE000 && v <= 0xF8FF);
            if (!undefined) u = v;
        }
        t->toUnicode[static_cast<size_t>(b)] = u;
    }
    for (int b = 255; b >= 0; --b) t->fromUnicode[t->toUnicode[static_cast<size_t>(b)]] = static_cast<int16_t>(b);
    return *tables.emplace(std::string(page), std::move(t)).first->second;
}

void ToUReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t, UConverterCallbackReason reason,
                    UErrorCode* err) {
    if (reason > UCNV_IRREGULAR) return;
    *err = U_ZERO_ERROR;
    const UChar fffd = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &fffd, 1, 0, err);
}

bool IsSurrogatePair(std::u16string_view t, size_t i) {
    return t[i] >= 0xD800 && t[i] <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF;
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
    if (IsSingleByte(page)) {
        const auto& t = TableFor(page).toUnicode;
        std::u16string out(bytes.size(), u'\0');
        for (size_t i = 0; i < bytes.size(); ++i) out[i] = t[static_cast<unsigned char>(bytes[i])];
        return out;
    }
    Converter conv = Open(page);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv.get(), ToUReplacement, nullptr, nullptr, nullptr, &err);
    std::u16string out(bytes.size() + 1, u'\0');
    UChar* target = reinterpret_cast<UChar*>(out.data());
    const char* source = bytes.data();
    err = U_ZERO_ERROR;
    ucnv_toUnicode(conv.get(), &target, target + out.size(), &source, bytes.data() + bytes.size(), nullptr, true, &err);
    if (U_FAILURE(err)) throw std::runtime_error("decoding failed");
    out.resize(static_cast<size_t>(target - reinterpret_cast<UChar*>(out.data())));
    return out;
}

std::string Encode(std::u16string_view text, std::string_view page) {
    if (page == "utf-8") return ToUtf8(text);
    if (IsSingleByte(page)) {
        const auto& t = TableFor(page).fromUnicode;
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const int16_t b = t[text[i]];
            if (IsSurrogatePair(text, i)) {
                out.push_back('?');
                ++i;
            } else {
                out.push_back(b < 0 ? '?' : static_cast<char>(b));
            }
        }
        return out;
    }
    Converter conv = Open(page);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setSubstChars(conv.get(), "?", 1, &err);
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
    std::string out(text.size() * 4 + 16, '\0');
    char* target = out.data();
    const UChar* source = reinterpret_cast<const UChar*>(text.data());
    err = U_ZERO_ERROR;
    ucnv_fromUnicode(conv.get(), &target, out.data() + out.size(), &source, source + text.size(), nullptr, true, &err);
    if (U_FAILURE(err)) throw std::runtime_error("encoding failed");
    out.resize(static_cast<size_t>(target - out.data()));
    return out;
}

}  // namespace rs::codepage
#endif
