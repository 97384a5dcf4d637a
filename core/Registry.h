#pragma once
// The generators and pages there are, and how given settings reach a run's record.
#include "core/GeneratorSpec.h"
#include "core/Settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rs {

// Registration: each generator's source file holds one `const Registrar reg{MakeSpec};`, and
// core/Generators.def a row with its name, its page and its place there. A generator that
// is not in the table (a test's own) is listed after those of the table, on no page, or on
// a page of its own, made after the table's pages; generators that name one page share it.
// A name registered twice, or a registration after the first call of Pages(), throws.
struct Registrar {
    explicit Registrar(GeneratorSpec (*make)());
    Registrar(GeneratorSpec (*make)(), std::string page, std::u16string caption);
};

// The window's pages, in tab order, each with its generators in button order.
const std::vector<PageSpec>& Pages();
// The page that holds a generator's button, if any.
const PageSpec* PageOf(std::string_view generator);
// Every registered generator, in the order of the command line's list.
std::vector<const GeneratorSpec*> Generators();
const GeneratorSpec* FindGenerator(std::string_view name);
const SettingSpec* FindSetting(const GeneratorSpec& g, std::string_view name);

// Checks one setting value as the command line takes it; returns the error, if any.
std::optional<std::string> CheckSettingValue(const SettingSpec& s, std::u16string_view value);
// Loads the fields that item `index` of a radio group's presets sets.
void ApplyPreset(const SettingSpec& radio, int index, Settings& settings);

// A setting given by control name (`--set`, a recipe's step): the error, if any.
std::optional<std::string> CheckSetting(const GeneratorSpec& g, std::string_view name, std::u16string_view value);
// Puts checked settings into a record: check boxes as 1/0, a radio group's preset loaded
// first, the given values then win (the last of a repeated name).
void ApplySettings(const GeneratorSpec& g, const std::vector<std::pair<std::string, std::u16string>>& given,
                   Settings& settings);

}  // namespace rs
