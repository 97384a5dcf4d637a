/*
 * Holds a run's field texts by control name, filled from the specs' defaults and then overwritten
 * through Set. Numbers are parsed from the text at each read, so the text is the single stored
 * form.
 */
#include "core/Settings.h"

#include "text/QMProcUtils.h"

#include <stdexcept>

namespace rs {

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
    if (it == values_.end()) throw std::logic_error("No setting named " + std::string(name));
    return it->second;
}

// The rs:: is needed: inside the class, plain Number would name this member.
int Settings::Number(std::string_view name) const { return rs::Number(Text(name)); }

// Unlike Text, this accepts a name the record does not hold and adds it.
void Settings::Set(std::string_view name, std::u16string value) { values_[std::string(name)] = std::move(value); }

}  // namespace rs
