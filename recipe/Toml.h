#pragma once
// toml++ for recipes and their state. Its parser (3.3) asserts on some malformed input just
// before it reports that very error (a table header without a key, "[=run]"), and in builds
// with NDEBUG it tells the optimiser to assume the same thing. A recipe must get the report:
// both are off here, whatever the build.
#include <toml++/impl/preprocessor.h>
#undef TOML_ASSERT
#define TOML_ASSERT(expr) static_assert(true)
#undef TOML_ASSERT_ASSUME
#define TOML_ASSERT_ASSUME(expr) static_assert(true)
#include <toml++/toml.h>

#include <optional>
#include <string>
#include <string_view>

namespace rs::recipe {

// Its whitespace test reaches "unreachable" code for U+00A1..U+0499, which it meets for a
// character outside strings and comments; TOML allows none but ASCII there. The line and text
// of the first such character, to report before the parser sees it.
std::optional<std::pair<int, std::string>> NonAsciiOutsideStrings(std::string_view text);

}  // namespace rs::recipe
