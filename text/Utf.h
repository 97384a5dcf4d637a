#pragma once
#include <string>
#include <string_view>

namespace rs {

// UTF-8 <-> UTF-16. Invalid UTF-8 gives one U+FFFD per maximal invalid subpart;
// an unpaired surrogate is written as U+FFFD.
std::u16string FromUtf8(std::string_view bytes);
void AppendUtf8(std::string_view bytes, std::u16string& out);
std::string ToUtf8(std::u16string_view text);
// Paths as bytes: a byte that is not valid UTF-8 is kept as the lone surrogate U+DC80..U+DCFF
// of its value, and written back as that byte; everything else as FromUtf8 and ToUtf8 do.
// Any byte string comes back unchanged through both.
std::u16string FromPathBytes(std::string_view bytes);
std::string ToPathBytes(std::u16string_view text);
// Writes text as UTF-8 from out (at most 3 bytes a unit) and returns the end; exact: nullptr
// at an unpaired surrogate instead.
char* WriteUtf8(std::u16string_view text, char* out, bool exact);

}  // namespace rs
