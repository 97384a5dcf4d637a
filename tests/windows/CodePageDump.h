#pragma once
// Every byte, byte pair and character of the supported code pages through rs::codepage,
// as one list of results: the Windows build (Win32 functions) and the Linux build (ICU)
// must give the same list.
#include "text/CodePage.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace rs::test {

inline const std::vector<std::string>& DumpPages() {
    static const std::vector<std::string> pages = {"windows-874",  "windows-932",  "windows-936",  "windows-949",
                                                   "windows-950",  "windows-1250", "windows-1251", "windows-1252",
                                                   "windows-1253", "windows-1254", "windows-1255", "windows-1256",
                                                   "windows-1257", "windows-1258"};
    return pages;
}

inline bool IsDoubleBytePage(std::string_view page) {
    return page == "windows-932" || page == "windows-936" || page == "windows-949" || page == "windows-950";
}

// What is converted, item by item.
struct DumpInput {
    bool decode;
    std::string bytes;    // decode
    std::u16string text;  // encode
};

inline std::vector<DumpInput> DumpInputs(std::string_view page) {
    std::vector<DumpInput> in;
    for (int b = 0; b < 256; ++b) in.push_back({true, std::string(1, static_cast<char>(b)), {}});
    if (IsDoubleBytePage(page)) {
        for (int l = 0x80; l < 256; ++l)
            for (int t = 0; t < 256; ++t) in.push_back({true, {static_cast<char>(l), static_cast<char>(t)}, {}});
        // A lead byte before a byte that cannot follow it, before a NUL, before a line end,
        // and at the end.
        for (const std::string& s :
             {std::string("\x81\x20"
                          "A"),
              std::string("A\x81"), std::string("\x81\x81\x81"), std::string("\x81\0A", 3), std::string("\x81\r\nA"),
              std::string("\x81\x7F\x81\x40"), std::string("\xA0\x81\xFF\xFF")})
            in.push_back({true, s, {}});
    }
    for (int c = 0; c < 65536; ++c) in.push_back({false, {}, std::u16string(1, static_cast<char16_t>(c))});
    for (const std::u16string& s :
         {std::u16string(u"\U00010000"), std::u16string(u"a\U0001F600b"), std::u16string(u"\U0010FFFF\U0010FFFF"),
          std::u16string(u"\xDC00\xD800"),
          std::u16string(u"\xD800"
                         "A"),
          std::u16string(u"\xD800"),
          // Default-ignorable characters outside the BMP, and one that is not.
          std::u16string(u"\U000E0000"), std::u16string(u"\U000E0FFF"), std::u16string(u"\U000E1000"),
          std::u16string(u"\U0001D17A"), std::u16string(u"\U0001D17B"), std::u16string(u"\U0001BCA3"),
          std::u16string(u"\U0001BCA4")})
        in.push_back({false, {}, s});
    return in;
}

inline std::string DescribeInput(const DumpInput& in) {
    std::string out = in.decode ? "decode" : "encode";
    char buf[16];
    if (in.decode) {
        for (unsigned char b : in.bytes) {
            std::snprintf(buf, sizeof buf, " %02X", b);
            out += buf;
        }
    } else {
        for (char16_t c : in.text) {
            std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

// One result per input: decoded text as UTF-16LE bytes, or the encoded bytes.
inline std::vector<std::string> DumpCodePage(std::string_view page) {
    std::vector<std::string> out;
    for (const DumpInput& in : DumpInputs(page)) {
        if (in.decode) {
            std::string r;
            for (char16_t c : codepage::Decode(in.bytes, page)) {
                r.push_back(static_cast<char>(c & 0xFF));
                r.push_back(static_cast<char>(c >> 8));
            }
            out.push_back(std::move(r));
        } else {
            out.push_back(codepage::Encode(in.text, page));
        }
    }
    return out;
}

// Results as a stream: a 4-byte little-endian length before each.
inline std::string Serialize(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& i : items) {
        const auto n = static_cast<uint32_t>(i.size());
        for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((n >> (8 * k)) & 0xFF));
        s += i;
    }
    return s;
}

inline bool Deserialize(std::string_view s, size_t count, size_t& pos, std::vector<std::string>& items) {
    for (size_t k = 0; k < count; ++k) {
        if (pos + 4 > s.size()) return false;
        uint32_t n = 0;
        for (int b = 0; b < 4; ++b)
            n |= static_cast<uint32_t>(static_cast<unsigned char>(s[pos + static_cast<size_t>(b)])) << (8 * b);
        pos += 4;
        if (pos + n > s.size()) return false;
        items.emplace_back(s.substr(pos, n));
        pos += n;
    }
    return true;
}

}  // namespace rs::test
