// Code pages through the Win32 conversion functions, for Windows.
#ifdef _WIN32
#include "CodePage.h"
#include "CodePageBackend.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace rs::codepage {

namespace {

// "windows-1252" -> 1252; 0 for a name that is not a supported page.
UINT Number(std::string_view page) {
    const auto canonical = Normalize(page);
    // Only the canonical spelling passes: "1252" normalizes to "windows-1252", differs from it and
    // gives 0. "utf-8" has no digits to read, so it gives 0 too.
    if (!canonical || *canonical != page || page == "utf-8") return 0;
    UINT n = 0;
    // Skips the eight characters of "windows-"; "1252" then builds up as 1, 12, 125, 1252.
    for (char c : page.substr(8)) n = n * 10 + static_cast<UINT>(c - '0');
    return n;
}

class Win32Converter : public backend::Converter {
public:
    explicit Win32Converter(std::string_view page) : cp_(Number(page)) {
        // A supported name is not enough: the page must also be installed on this system.
        if (!cp_ || !IsValidCodePage(cp_)) throw std::runtime_error("no converter for " + std::string(page));
    }

    // MB_ERR_INVALID_CHARS also refuses the private-use stand-ins of undefined bytes.
    std::optional<char16_t> DecodeOne(const char* bytes, int n) override {
        wchar_t out[4];
        const int got = MultiByteToWideChar(cp_, MB_ERR_INVALID_CHARS, bytes, n, out, 4);
        // A failed call returns 0, and a result of two or more units is refused as well.
        if (got != 1) return std::nullopt;
        return static_cast<char16_t>(out[0]);
    }

    // WC_NO_BEST_FIT_CHARS: no "A" for "A-macron".
    std::string EncodeOne(char16_t c) override {
        const wchar_t w = static_cast<wchar_t>(c);
        char out[4];
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(cp_, WC_NO_BEST_FIT_CHARS, &w, 1, out, 4, "?", &usedDefault);
        // usedDefault tells a real "?" in the text, which is kept, from the "?" put in for a
        // character that the page lacks.
        if (usedDefault || n <= 0) return {};
        return std::string(out, static_cast<size_t>(n));
    }

    std::array<bool, 256> LeadBytes() override {
        CPINFO info{};
        if (!GetCPInfo(cp_, &info)) throw std::runtime_error("no converter for windows-" + std::to_string(cp_));
        std::array<bool, 256> lead{};
        // LeadByte holds inclusive first/last pairs ended by zeros, so a single-byte page leaves
        // the whole array false.
        for (int r = 0; r + 1 < MAX_LEADBYTES && info.LeadByte[r]; r += 2)
            for (int b = info.LeadByte[r]; b <= info.LeadByte[r + 1]; ++b) lead[static_cast<size_t>(b)] = true;
        return lead;
    }

private:
    UINT cp_;
};

}  // namespace

std::unique_ptr<backend::Converter> backend::Open(std::string_view page) {
    return std::make_unique<Win32Converter>(page);
}

std::string SystemDefault() {
    const UINT acp = GetACP();
    if (acp == CP_UTF8) return "utf-8";
    // The bare number is normalized to its "windows-" name; an ANSI page that is not supported
    // falls back to windows-1252.
    return Normalize(std::to_string(acp)).value_or("windows-1252");
}

}  // namespace rs::codepage
#endif
