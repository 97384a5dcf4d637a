#pragma once
// A generator's settings: how each field is shown, and the record of their texts for a run.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rs {

enum class SettingKind { Column, Number, Text, Check, Radio };
const char* KindName(SettingKind k);

struct QuickButton {
    std::string control;     // "sbmdl"
    std::u16string caption;  // "mdl": pressing it sets the field to this text
};

struct SettingSpec {
    SettingSpec() = default;
    SettingSpec(std::string name_, std::u16string label_, std::u16string value_, SettingKind kind_ = SettingKind::Text,
                std::u16string hint_ = {})
        : name(std::move(name_)),
          label(std::move(label_)),
          value(std::move(value_)),
          kind(kind_),
          hint(std::move(hint_)) {}

    std::string name;      // control name: edStartLine, ckOnlyAlias, rgGame ...
    std::u16string label;  // caption of its label, check box or radio group
    std::u16string value;  // default: field text; "1"/"0" for a check box; item index for a radio group
    SettingKind kind = SettingKind::Text;
    std::u16string hint;                // tooltip
    std::u16string note;                // a second label below the field
    std::vector<std::u16string> items;  // radio items
    // Radio groups that load presets: per item, the fields it sets.
    std::vector<std::vector<std::pair<std::string, std::u16string>>> presets;
    std::vector<QuickButton> quick;
    std::string spinner;  // up-down control bound to the field, with its range
    int spinMin = 0, spinMax = 0;
};

// A text of the page that only the window shows (labels and notes read by nothing).
struct PageText {
    enum class Kind { Label, Note } kind = Kind::Label;
    std::string control;
    std::u16string text;
};

// The settings record of a run: the text of every field, by control name.
class Settings {
public:
    Settings() = default;
    explicit Settings(const std::vector<SettingSpec>& specs);

    // A name the record does not hold is a mistyped one: it throws std::logic_error.
    const std::u16string& Text(std::string_view name) const;
    bool Checked(std::string_view name) const { return Text(name) == u"1"; }
    // Column, line and count settings, and radio items: read as rs::Number reads a cell.
    int Number(std::string_view name) const;
    int Index(std::string_view name) const { return Number(name); }
    void Set(std::string_view name, std::u16string value);

private:
    std::map<std::string, std::u16string, std::less<>> values_;
};

}  // namespace rs
