#pragma once
// A recipe (rowsmith.toml): the runs of a mod's data, one step per button press.
#include "core/Frame.h"
#include "core/Registry.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rs::recipe {

// A recipe that cannot be used: "<file>:<line>: <what>".
class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Step {
    size_t number = 0;  // 1-based position in the recipe
    int line = 0;       // line of its [[run]]
    const GeneratorSpec* generator = nullptr;
    std::string inputText;  // as the recipe writes it
    std::u16string input;   // as the frame gets it: relative paths joined to the recipe's folder
    std::u16string output;
    std::vector<std::pair<std::string, std::u16string>> given;  // the step's own settings, in order
    Settings settings;                                          // every setting of the run

    // "#3 levies sheets/Levies_Europe.csv"
    std::string Label() const;
};

struct Recipe {
    std::u16string path;
    std::u16string folder;  // "" when the recipe's path names no folder
    std::string codepage;   // canonical name, or "" for the system's page
    std::vector<Step> steps;
};

// Reads and checks the whole recipe; throws RecipeError.
Recipe Load(std::u16string_view path);
// The same for a recipe's text; `path` names it in errors and places its relative paths.
Recipe Parse(std::string_view text, std::u16string_view path);

// What "Add to recipe..." appends: one step, paths as the user chose them.
struct StepDraft {
    std::string generator;
    std::u16string input;
    std::u16string output;
    std::vector<std::pair<std::string, std::u16string>> set;  // only the settings off their defaults
};
// The settings of a record that differ from the generator's defaults, in the order of its settings.
std::vector<std::pair<std::string, std::u16string>> ChangedSettings(const GeneratorSpec& g, const Settings& settings);
// The [[run]] table of a step, paths relative to `recipeFolder` where they lie below or beside it.
std::string StepText(const StepDraft& draft, std::u16string_view recipeFolder);
// Appends the step to the recipe at `path` (created when missing) and checks the result;
// the file is left as it was when the result does not load. Throws RecipeError or Failure.
void AppendStep(std::u16string_view path, const StepDraft& draft);

}  // namespace rs::recipe
