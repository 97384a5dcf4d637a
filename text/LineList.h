#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rs {

// An ordered list of text lines with the load and save rules of the engine's files.
class LineList {
public:
    enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

    void Add(std::u16string text) { lines_.push_back(std::move(text)); }
    void Insert(int index, std::u16string text);
    void Delete(int index);
    void Clear() { lines_.clear(); }
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::u16string& Get(int index) const;
    const std::u16string& operator[](int index) const { return Get(index); }
    std::u16string& Back() { return lines_.back(); }
    // First line equal to text without regard to letter case (simple case folding); -1 if none.
    int IndexOf(std::u16string_view text) const;

    void LoadFromFile(std::u16string_view path);
    void SaveToFile(std::u16string_view path) const;

    // The bytes that loading and saving read and write.
    void LoadFromBytes(std::string_view bytes);
    std::string ToBytes() const;

    Encoding encoding() const { return encoding_; }
    const std::vector<std::u16string>& lines() const { return lines_; }
    void Reserve(size_t n) { lines_.reserve(n); }

private:
    std::vector<std::u16string> lines_;
    Encoding encoding_ = Encoding::Ansi;
};

}  // namespace rs
