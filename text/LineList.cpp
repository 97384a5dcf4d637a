#include "LineList.h"

#include "CaseFold.h"
#include "CodePage.h"
#include "Failure.h"
#include "Files.h"

namespace rs {

void LineList::Insert(int index, std::u16string text) {
    if (index < 0 || index > Count()) ThrowListIndexError(index);
    lines_.insert(lines_.begin() + index, std::move(text));
}

void LineList::Delete(int index) {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    lines_.erase(lines_.begin() + index);
}

const std::u16string& LineList::Get(int index) const {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    return lines_[static_cast<size_t>(index)];
}

int LineList::IndexOf(std::u16string_view text) const {
    const std::u16string folded = FoldCase(text);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].size() == text.size() && FoldCase(lines_[i]) == folded) return static_cast<int>(i);
    return -1;
}

namespace {

std::u16string DecodeUtf16(std::string_view b, bool bigEndian) {
    std::u16string out(b.size() / 2, u'\0');  // an odd last byte is dropped
    for (size_t i = 0; i < out.size(); ++i) {
        const auto hi = static_cast<unsigned char>(b[2 * i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(b[2 * i + (bigEndian ? 1 : 0)]);
        out[i] = static_cast<char16_t>((hi << 8) | lo);
    }
    return out;
}

}  // namespace

void LineList::LoadFromBytes(std::string_view bytes) {
    Encoding enc = Encoding::Ansi;
    std::u16string text;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        enc = Encoding::Utf8;
        text = codepage::Decode(bytes.substr(3), "utf-8");
    } else if (bytes.substr(0, 2) == "\xFF\xFE") {
        enc = Encoding::Utf16LE;
        text = DecodeUtf16(bytes.substr(2), false);
    } else if (bytes.substr(0, 2) == "\xFE\xFF") {
        enc = Encoding::Utf16BE;
        text = DecodeUtf16(bytes.substr(2), true);
    } else {
        text = codepage::Decode(bytes, codepage::Ansi());
    }
    if (const size_t nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);

    std::vector<std::u16string> lines;
    const char16_t* p = text.data();
    const size_t n = text.size();
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.emplace_back(p + start, i - start);
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.emplace_back(p + start, n - start);
    lines_ = std::move(lines);
    encoding_ = enc;
}

void LineList::LoadFromFile(std::u16string_view path) {
    const std::string bytes = files::ReadAll(path);  // a failure leaves the list unchanged
    LoadFromBytes(bytes);
}

std::string LineList::ToBytes() const {
    size_t total = 0;
    for (const auto& l : lines_) total += l.size() + 2;
    std::u16string text;
    text.reserve(total);
    for (const auto& l : lines_) {
        text += l;
        text += u"\r\n";
    }
    switch (encoding_) {
        case Encoding::Utf8:
            return "\xEF\xBB\xBF" + codepage::Encode(text, "utf-8");
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: {
            const bool be = encoding_ == Encoding::Utf16BE;
            std::string out(be ? "\xFE\xFF" : "\xFF\xFE");
            out.reserve(2 + text.size() * 2);
            for (char16_t c : text) {
                const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
                out.push_back(be ? hi : lo);
                out.push_back(be ? lo : hi);
            }
            return out;
        }
        case Encoding::Ansi:
            break;
    }
    return codepage::Encode(text, codepage::Ansi());
}

void LineList::SaveToFile(std::u16string_view path) const { files::WriteAtomic(path, ToBytes()); }

}  // namespace rs
