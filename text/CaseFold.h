#pragma once
#include <string>
#include <string_view>

namespace rs {

// Unicode simple case folding (statuses C and S), the same table on every platform.
char32_t FoldCase(char32_t c);
std::u16string FoldCase(std::u16string_view s);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace rs
