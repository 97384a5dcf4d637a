// Code pages through ICU, for every platform but Windows. Windows' own conversion is the
// reference: ICU's "windows-NNN" tables differ from it in a few places, set right below.
#ifndef _WIN32
#include "CodePage.h"
#include "CodePageBackend.h"

#include <unicode/ucnv.h>

#include <cstdlib>
#include <stdexcept>

namespace rs::codepage {

namespace {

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

// ICU's own substitutions are never used: every conversion stops at what the page lacks.
class IcuConverter : public backend::Converter {
public:
    explicit IcuConverter(std::string_view page) : page_(page) {
        UErrorCode err = U_ZERO_ERROR;
        conv_ = ucnv_open(page_.c_str(), &err);
        if (U_FAILURE(err) || !conv_) throw std::runtime_error("no converter for " + page_);
        ucnv_setToUCallBack(conv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_setFromUCallBack(conv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        if (U_FAILURE(err)) {
            ucnv_close(conv_);
            throw std::runtime_error("no converter for " + page_);
        }
    }
    ~IcuConverter() override { ucnv_close(conv_); }
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;

    std::optional<char16_t> DecodeOne(const char* bytes, int n) override {
        UChar out[4];
        UErrorCode err = U_ZERO_ERROR;
        ucnv_resetToUnicode(conv_);
        const int32_t got = ucnv_toUChars(conv_, out, 4, bytes, n, &err);
        if (U_FAILURE(err) || got != 1) return std::nullopt;
        return static_cast<char16_t>(out[0]);
    }

    // ICU leaves out the default-ignorable characters that a page lacks: those come back empty too.
    std::string EncodeOne(char16_t c) override {
        char out[8];
        UErrorCode err = U_ZERO_ERROR;
        ucnv_resetFromUnicode(conv_);
        const UChar u = c;
        const int32_t n = ucnv_fromUChars(conv_, out, sizeof out, &u, 1, &err);
        if (U_FAILURE(err) || n <= 0) return {};
        return std::string(out, static_cast<size_t>(n));
    }

    std::array<bool, 256> LeadBytes() override {
        UErrorCode err = U_ZERO_ERROR;
        UBool starters[256];
        ucnv_getStarters(conv_, starters, &err);
        if (U_FAILURE(err)) throw std::runtime_error("no lead bytes for " + page_);
        std::array<bool, 256> lead{};
        for (int b = 0; b < 256; ++b) lead[static_cast<size_t>(b)] = starters[b];
        return lead;
    }

    std::optional<char16_t> Correction(unsigned char byte) override {
        for (const auto& c : kCorrections)
            if (c.page == page_ && c.byte == byte) return c.decoded;
        return std::nullopt;
    }

private:
    std::string page_;
    UConverter* conv_ = nullptr;
};

}  // namespace

std::unique_ptr<backend::Converter> backend::Open(std::string_view page) {
    return std::make_unique<IcuConverter>(page);
}

std::string SystemDefault() {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return ForLocale(v);
    }
    return ForLocale("C");
}

}  // namespace rs::codepage
#endif
