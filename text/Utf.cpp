/*
 * Converts between UTF-8 and UTF-16, replacing or preserving invalid input instead of failing,
 * except when WriteUtf8 is asked to be exact. Both decoders go through Decode, whose flag chooses
 * how invalid bytes appear. Both encoders go through WriteUtf8, which fills a raw buffer that the
 * caller must have sized. ToPathBytes cuts its text at the lone surrogates FromPathBytes makes, so
 * a path survives the round trip.
 */
#include "Utf.h"

#include "Simd.h"

namespace rs {

namespace {

// bytes: each byte of an invalid subpart becomes U+DC00 + its value, instead of one U+FFFD.
void Decode(std::string_view s, std::u16string& out, bool bytes) {
    // One unit per byte is the upper bound: even a four-byte sequence gives only two units.
    out.reserve(out.size() + s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        // The length test keeps the sixteen-byte load inside the input.
        if (simd::kVectors && c < 0x80 && n - i >= 16) {
            // Sheets are mostly ASCII: sixteen such bytes widen at once.
            char16_t wide[16];
            if (simd::WidenAscii16(p + i, wide)) {
                out.append(wide, 16);
                i += 16;
                continue;
            }
        }
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(c));
            ++i;
            continue;
        }
        int need;
        unsigned cp;
        // The narrowed ranges refuse overlong forms (after E0 and F0), encoded surrogates (ED) and
        // values above U+10FFFF (F4).
        unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            out.push_back(bytes ? static_cast<char16_t>(0xDC00 + c) : u'\uFFFD');
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            const unsigned b = j < n ? p[j] : 0;
            const unsigned l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
            // On failure j stays at the offending byte, which is then decoded afresh: E2 82 41
            // gives one U+FFFD, then 'A'.
            if (j >= n || b < l || b > h) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok) {
            if (bytes) {
                // These bytes are all 0x80 or above, so they land in U+DC80..U+DCFF, which valid
                // input cannot produce unpaired.
                for (; i < j; ++i) out.push_back(static_cast<char16_t>(0xDC00 + p[i]));
            } else {
                out.push_back(u'\uFFFD');  // the maximal subpart read so far is one error
                i = j;
            }
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
            // DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i = j;
    }
}

}  // namespace

std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    AppendUtf8(s, out);
    return out;
}

void AppendUtf8(std::string_view s, std::u16string& out) { Decode(s, out, false); }

std::u16string FromPathBytes(std::string_view s) {
    std::u16string out;
    Decode(s, out, true);
    return out;
}

char* WriteUtf8(std::u16string_view s, char* out, bool exact) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Units before this one are already written to out by now.
            if (exact) return nullptr;
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            *out++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *out++ = static_cast<char>(0xC0 | (cp >> 6));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (cp >> 12));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (cp >> 18));
            *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view s) {
    // Three bytes a unit is enough, since a surrogate pair takes four bytes for two units.
    std::string out(s.size() * 3, '\0');
    out.resize(static_cast<size_t>(WriteUtf8(s, out.data(), false) - out.data()));
    return out;
}

std::string ToPathBytes(std::u16string_view s) {
    std::string out(s.size() * 3, '\0');
    char* o = out.data();
    size_t from = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        // Pairs must be tested first, as their low half may lie in DC80..DCFF: D83D DC80 is
        // U+1F480, not the byte 80.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            ++i;  // a pair
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            // Writes the ordinary text since the last kept byte, possibly none, before the byte
            // itself.
            o = WriteUtf8(s.substr(from, i - from), o, false);
            *o++ = static_cast<char>(c - 0xDC00);
            from = i + 1;
        }
    }
    // When the text ends in a kept byte, from equals the size and this writes nothing.
    o = WriteUtf8(s.substr(from), o, false);
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

}  // namespace rs
