#include "CodePage.h"

#include "Utf.h"

#include <cstdlib>
#include <mutex>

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

}  // namespace rs::codepage
