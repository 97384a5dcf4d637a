/*
 * Decides whether a name can be saved as a file and whether a line count fits the cap. The cap
 * itself lives in OutputWriter, so these functions and the writers share one value.
 */
#include "core/Limits.h"

#include "text/Failure.h"
#include "text/OutputWriter.h"
#include "text/QMProcUtils.h"
#include "text/Utf.h"

#include <string>

namespace rs {

void SetMaxOutputLines(long long n) { OutputWriter::SetMaxLines(n); }
long long MaxOutputLines() { return OutputWriter::MaxLines(); }

void RequireOutputLines(long long lines) {
    // A count equal to the cap still passes.
    if (lines > MaxOutputLines()) ThrowOutputTooLarge(MaxOutputLines());
}

bool IsPlainFileName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    // The limit counts UTF-8 bytes, not characters: 128 two-byte letters make 256 bytes and are
    // refused.
    if (ToUtf8(name).size() > 255) return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'/' || c == u'\\') return false;
#ifdef _WIN32
    for (char16_t c : name)
        if (c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*') return false;
    if (name.back() == u'.' || name.back() == u' ') return false;
    // The stem ends at the first dot, so "con.tar.gz" gives CON and is refused like "con" itself.
    const std::u16string stem = UpperCase(name.substr(0, name.find(u'.')));
    for (const char16_t* dev : {u"CON", u"PRN", u"AUX", u"NUL"})
        if (stem == dev) return false;
    // COM1 to COM9 and LPT1 to LPT9 are refused; COM0 and COM10 pass.
    if (stem.size() == 4 && (StartsWith(stem, u"COM") || StartsWith(stem, u"LPT")) && stem[3] >= u'1' &&
        stem[3] <= u'9')
        return false;
#endif
    return true;
}

void RequirePlainFileName(std::u16string_view name) {
    if (!IsPlainFileName(name)) throw Failure(u"Invalid output file name: " + std::u16string(name));
}

}  // namespace rs
