#pragma once
// The runs of examples/rowsmith.toml: the golden cases, one folder each under examples/<page>/expected/.
#include "recipe/Recipe.h"

#include <filesystem>

namespace rs::test {

inline const std::filesystem::path kExamples = std::filesystem::path(ROWSMITH_SOURCE_DIR) / "examples";

inline const recipe::Recipe& Examples() {
    static const recipe::Recipe r = recipe::Load((kExamples / "rowsmith.toml").u16string());
    return r;
}

}  // namespace rs::test
