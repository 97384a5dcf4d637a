#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

// An ordered list of text lines with the load and save rules of the engine's files.
// Lines live in large blocks that never move, so a list of millions of lines costs two
// allocations a megabyte instead of one a line. A view from Get stays valid until the
// line is deleted or the list is cleared, loaded or destroyed.
class LineList {
public:
    enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

    LineList() = default;
    LineList(const LineList& other);
    LineList& operator=(const LineList& other);
    LineList(LineList&&) noexcept = default;
    LineList& operator=(LineList&&) noexcept = default;

    void Add(std::u16string_view text) { lines_.push_back(Store(text)); }
    // Adds one line made of the parts, joined, without building it anywhere else first.
    void AddJoined(std::initializer_list<std::u16string_view> parts);
    void Insert(int index, std::u16string_view text);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(lines_.size()); }
    std::u16string_view Get(int index) const;
    std::u16string_view operator[](int index) const { return Get(index); }
    // First line equal to text without regard to letter case (simple case folding); -1 if none.
    int IndexOf(std::u16string_view text) const;

    void LoadFromFile(std::u16string_view path);
    void SaveToFile(std::u16string_view path) const;

    // The bytes that loading and saving read and write.
    void LoadFromBytes(std::string_view bytes);
    std::string ToBytes() const;

    Encoding encoding() const { return encoding_; }
    std::vector<std::u16string> lines() const { return {lines_.begin(), lines_.end()}; }
    const std::vector<std::u16string_view>& views() const { return lines_; }
    void Reserve(size_t lines) { lines_.reserve(lines); }

    // Room for a line of n characters at the end of the list, to be written in place.
    char16_t* AddUninitialized(size_t n);

private:
    std::u16string_view Store(std::u16string_view text);
    char16_t* Room(size_t n);

    struct Block {
        std::unique_ptr<char16_t[]> data;
        size_t used = 0, size = 0;
    };
    std::vector<Block> blocks_;
    std::vector<std::u16string_view> lines_;
    Encoding encoding_ = Encoding::Ansi;
};

}  // namespace rs
