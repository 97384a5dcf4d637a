// Recipes: the input is a rowsmith.toml. Checks besides the sanitizers:
// - reading either gives steps or fails with "r.toml:<line>: <what>", nothing else escapes;
// - every step, written back as "Add to recipe..." writes it, reads again as the same
//   generator, paths (the same files, spelt maybe more plainly) and settings.
#include "FuzzSupport.h"

#include "recipe/Recipe.h"
#include "text/Files.h"
#include "text/Utf.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    rs::recipe::Recipe r;
    try {
        r = rs::recipe::Parse(text, u"r.toml");
    } catch (const rs::recipe::RecipeError& e) {
        if (std::string(e.what()).rfind("r.toml:", 0) != 0)
            rs::fuzz::Fault(std::string("error without a line: ") + e.what());
        return 0;
    }
    for (const auto& step : r.steps) {
        if (step.line < 1) rs::fuzz::Fault("a step without its line");
        const rs::recipe::StepDraft draft{step.generator->name, step.input, step.output, step.given};
        rs::recipe::Recipe again;
        try {
            again = rs::recipe::Parse(rs::recipe::StepText(draft, u""), u"r.toml");
        } catch (const rs::recipe::RecipeError& e) {
            rs::fuzz::Fault(std::string("a written step does not read back: ") + e.what());
        }
        if (again.steps.size() != 1)
            rs::fuzz::Fault("a written step reads back as " + std::to_string(again.steps.size()));
        const auto& s = again.steps[0];
        const auto same = [](const std::u16string& a, const std::u16string& b) {
            return rs::files::ToPath(a).lexically_normal() == rs::files::ToPath(b).lexically_normal();
        };
        if (s.generator != step.generator || !same(s.input, step.input) || !same(s.output, step.output))
            rs::fuzz::Fault("a written step reads back as another step");
        for (const auto& spec : step.generator->settings)
            if (s.settings.Text(spec.name) != step.settings.Text(spec.name))
                rs::fuzz::Fault("setting " + spec.name + " reads back as another value");
    }
    return 0;
}
