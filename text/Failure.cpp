/*
 * Builds failures with their text in UTF-16 and UTF-8, and throws the two with fixed wording.
 */
#include "Failure.h"

#include "QMProcUtils.h"
#include "Utf.h"

namespace rs {

// text_ is declared first, so it is already filled when utf8_ converts it; the parameter has been
// moved from.
Failure::Failure(std::u16string text) : text_(std::move(text)), utf8_(ToUtf8(text_)) {}

void ThrowListIndexError(long long index) { throw Failure(u"List index out of bounds (" + ITS(index) + u")"); }

void ThrowOutputTooLarge(long long maxLines) {
    throw Failure(u"Output too large (more than " + ITS(maxLines) + u" lines)");
}

}  // namespace rs
