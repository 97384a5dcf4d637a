// Large sheets are read a piece (1 MiB) at a time; whatever falls on the edge between two
// pieces, the file loads exactly as its bytes do at once. The fuzzer's inputs are too small
// to reach that edge, so the cases are placed on it here.
#include "Hardening.h"

#include "text/CodePage.h"
#include "text/Sheet.h"

#include <gtest/gtest.h>

#include <optional>

namespace rs::test::hardening {
namespace {

constexpr size_t kPiece = 1 << 20;

struct EdgeCase {
    const char* what;
    const char* page;
    std::string head;    // bytes before the filler (a mark)
    std::string atEdge;  // bytes that start just before the edge
    size_t before;       // how many of them lie in the first piece
    std::string tail;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.what; }

class PieceEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(PieceEdge, LoadsAsTheBytesDo) {
    const EdgeCase& c = GetParam();
    std::optional<test::PageGuard> page(std::in_place, c.page);
    // Filler lines of "a;b" up to the edge, less what of atEdge falls before it.
    std::string bytes = c.head;
    const size_t fill = kPiece - c.before;
    while (bytes.size() + 5 <= fill) bytes += "a;b\r\n";
    bytes += std::string(fill - bytes.size(), 'x');
    ASSERT_EQ(bytes.size() + c.before, kPiece);
    bytes += c.atEdge + c.tail;

    TempDir dir;
    Sheet fromFile, fromBytes;
    fromFile.LoadFromFile(dir.Write("sheet.csv", bytes));
    fromBytes.LoadFromBytes(bytes);
    page.reset();
    EXPECT_EQ(fromFile.encoding(), fromBytes.encoding());
    ASSERT_EQ(fromFile.Count(), fromBytes.Count());
    EXPECT_TRUE(AllLines(fromFile) == AllLines(fromBytes));
}

const EdgeCase kEdges[] = {
    {"CR LF split by the edge", "windows-1252", "", "\r\n", 1, "next\r\n"},
    {"CR as the last byte of a piece, LF after", "windows-1252", "", "\r\nz", 1, ""},
    {"CR CR at the edge", "windows-1252", "", "\r\r\n", 1, "z"},
    {"CR at the edge ends the file", "windows-1252", "", "\r", 1, ""},
    {"LF at the start of the second piece", "windows-1252", "", "y\n", 1, "z"},
    {"UTF-8 character split by the edge", "windows-1252", "\xEF\xBB\xBF", "\xE2\x82\xAC;", 1, "\xC3\xA9\r\n"},
    {"UTF-8 character split after two bytes", "windows-1252", "\xEF\xBB\xBF", "\xF0\x9F\x98\x80", 2, ""},
    {"invalid UTF-8 at the edge", "windows-1252", "\xEF\xBB\xBF", "\xE2\x82\r\n", 1, "z"},
    {"double-byte character split by the edge", "windows-932", "", "\x82\xA0;", 1, "\x93\xFA\r\n"},
    {"lead byte at the edge before a line end", "windows-936", "", "\x81\r\n", 1, "z"},
    {"UTF-8 without a mark in the utf-8 page", "utf-8", "", "\xE6\x97\xA5", 2, "\r\n"},
    {"NUL just after the edge ends the text", "windows-1252", "", std::string("y\0z\r\n", 5), 1, "more"},
    {"NUL just before the edge", "windows-1252", "", std::string("\0y", 2), 1, "z"},
};

INSTANTIATE_TEST_SUITE_P(Hardening, PieceEdge, ::testing::ValuesIn(kEdges));

}  // namespace
}  // namespace rs::test::hardening
