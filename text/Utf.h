#pragma once
#include <string>
#include <string_view>

namespace rs {

// UTF-8 <-> UTF-16. Invalid UTF-8 gives one U+FFFD per maximal invalid subpart;
// an unpaired surrogate is written as U+FFFD.
std::u16string FromUtf8(std::string_view bytes);
std::string ToUtf8(std::u16string_view text);

}  // namespace rs
