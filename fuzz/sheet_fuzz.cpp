// Loading a sheet and writing an output in every code page and with every mark: byte 0 picks
// the ANSI page, the rest is the file. Checks besides the sanitizers:
// - loading from bytes and from the file give the same sheet;
// - the lines are the file cut at CR, LF and CR LF up to the first NUL, and in a
//   single-byte page each line encodes back to exactly its bytes;
// - the lines written through an output writer, whole or joined from two parts, with a writer
//   new or restarted, give each line encoded whole with CR LF after it;
// - writing and loading again gives the same lines where the page holds every line (a sheet
//   read in the page), else after one round;
// - Fields agrees with ExString in skip mode.
#include "FuzzSupport.h"
#include "tests/support/AllLines.h"

#include "text/CodePage.h"
#include "text/Failure.h"
#include "text/Fields.h"
#include "text/Files.h"
#include "text/OutputWriter.h"
#include "text/QMProcUtils.h"
#include "text/Sheet.h"
#include "text/Utf.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rs::test::AllLines;

namespace fs = std::filesystem;
using rs::Sheet;
using rs::fuzz::Fault;

const char* const kPages[] = {"windows-1252", "windows-1250", "windows-1251", "windows-1253", "windows-1254",
                              "windows-1255", "windows-1256", "windows-1257", "windows-1258", "windows-874",
                              "windows-932",  "windows-936",  "windows-949",  "windows-950",  "utf-8"};

bool SingleByte(std::string_view page) { return page.rfind("windows-125", 0) == 0 || page == "windows-874"; }

fs::path gFile, gSaved;

// The file's lines, cut by the rules, as bytes of the page (or UTF-16 units).
template <typename S>
std::vector<S> Cut(S text) {
    if (const size_t nul = text.find(typename S::value_type(0)); nul != S::npos) text.resize(nul);
    std::vector<S> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::u16string Units(std::string_view b, bool bigEndian) {
    std::u16string out(b.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const auto hi = static_cast<unsigned char>(b[2 * i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(b[2 * i + (bigEndian ? 1 : 0)]);
        out[i] = static_cast<char16_t>((hi << 8) | lo);
    }
    return out;
}

// The lines through a writer into the file at path: whole, or every other one joined from halves.
std::string Written(rs::OutputWriter& w, const std::vector<std::u16string>& lines, bool halves) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        if (halves && i % 2) w.AddJoined({line.substr(0, line.size() / 2), line.substr(line.size() / 2)});
        else w.Add(line);
    }
    w.TakeFile()->Commit();
    return rs::files::ReadAll(w.Path());
}

// The lines of written bytes, loaded again after a first line of their own, so that no line
// of theirs is taken for a byte-order mark.
std::vector<std::u16string> Reload(const std::string& bytes) {
    rs::Sheet again;
    again.LoadFromBytes("-\r\n" + bytes);
    std::vector<std::u16string> lines = AllLines(again);
    lines.erase(lines.begin());
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFile = rs::fuzz::Scratch() / "in.txt";
    gSaved = rs::fuzz::Scratch() / "saved.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string page = kPages[data[0] % std::size(kPages)];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    rs::codepage::SetAnsi(page);

    Sheet a;
    a.LoadFromBytes(bytes);
    rs::fuzz::WriteFile(gFile, bytes);
    Sheet b;
    b.LoadFromFile(rs::FromUtf8(gFile.string()));
    const std::vector<std::u16string> lines = AllLines(a);
    if (lines != AllLines(b) || a.encoding() != b.encoding()) Fault("LoadFromFile and LoadFromBytes differ");

    const std::string_view v(bytes);
    switch (a.encoding()) {
        case Sheet::Encoding::Utf16LE:
        case Sheet::Encoding::Utf16BE:
            if (lines != Cut(Units(v.substr(2), a.encoding() == Sheet::Encoding::Utf16BE)))
                Fault("UTF-16 lines are not cut as the rules say");
            break;
        case Sheet::Encoding::Utf8:
            if (lines != Cut(rs::FromUtf8(v.substr(3)))) Fault("UTF-8 lines are not cut as the rules say");
            break;
        case Sheet::Encoding::Ansi: {
            const std::vector<std::string> raw = Cut(bytes);
            if (raw.size() != lines.size()) Fault("ANSI lines are not cut as the rules say");
            if (SingleByte(page))
                for (size_t i = 0; i < raw.size(); ++i)
                    if (rs::codepage::Encode(lines[i], page) != raw[i])
                        Fault("line " + std::to_string(i) + " does not encode back to its bytes in " + page);
            break;
        }
    }

    std::string expected;
    for (const auto& line : lines) expected += rs::codepage::Encode(line, page) + "\r\n";
    const std::u16string saved = rs::FromUtf8(gSaved.string());
    rs::OutputWriter writer(saved);
    if (Written(writer, lines, false) != expected) Fault("the written file is not each line encoded whole");
    writer.Restart(saved);
    if (Written(writer, lines, true) != expected) Fault("a restarted writer, lines joined from halves, differs");

    const std::vector<std::u16string> once = Reload(expected);
    const bool exact = a.encoding() == Sheet::Encoding::Ansi && (SingleByte(page) || page == "utf-8");
    if (exact && once != lines) Fault("writing and loading again changed the lines");
    if (!exact) {
        std::string twice;
        for (const auto& line : once) twice += rs::codepage::Encode(line, page) + "\r\n";
        if (Reload(twice) != once) Fault("a second write and load changed the lines in " + page);
    }

    for (int i = 0; i < a.Count() && i < 8; ++i) {
        const std::u16string line = a[i];
        if (line.size() > 2048) continue;
        const rs::Fields f(line);
        for (int n = 0; n <= f.Count() + 1; ++n)
            if (f[n] != rs::ExString(line, n, u';', true))
                Fault("Fields and ExString differ at field " + std::to_string(n) + " of line " + std::to_string(i));
    }
    return 0;
}
