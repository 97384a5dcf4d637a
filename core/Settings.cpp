#include "core/Settings.h"

#include "text/QMProcUtils.h"

namespace rs {

namespace {
const std::u16string kEmpty;
}  // namespace

const char* KindName(SettingKind k) {
    switch (k) {
        case SettingKind::Column: return "column";
        case SettingKind::Number: return "number";
        case SettingKind::Text: return "text";
        case SettingKind::Check: return "check";
        case SettingKind::Radio: return "radio";
    }
    return "text";
}

Settings::Settings(const std::vector<SettingSpec>& specs) {
    for (const auto& s : specs) values_[s.name] = s.value;
}

const std::u16string& Settings::Text(std::string_view name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? kEmpty : it->second;
}

int Settings::Index(std::string_view name) const { return STI(Text(name), true, 0); }
int Settings::Number(std::string_view name) const { return STI(Text(name), true, 0); }

void Settings::Set(std::string_view name, std::u16string value) { values_[std::string(name)] = std::move(value); }

}  // namespace rs
