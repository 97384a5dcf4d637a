// LineList loading in every code page and with every mark: byte 0 picks the ANSI page,
// the rest is the file. Checks besides the sanitizers:
// - loading from bytes and from the file give the same list;
// - the lines are the file cut at CR, LF and CR LF up to the first NUL, and in a
//   single-byte page each line encodes back to exactly its bytes;
// - saving and loading again gives the same lines (in double-byte pages after one round,
//   where an invalid sequence has become "?"), and the saved file is ToBytes();
// - the lines added to a new list (kept as saved bytes while they fit the page), whole or
//   joined from two parts, save to the same bytes as a list that holds lines, and read back
//   as themselves;
// - Fields agrees with ExString in skip mode, and IndexOf finds a line no later than itself;
// - edits (add, insert, delete, join, copy, clear, with the list's own lines as texts) agree
//   with a vector of strings doing the same.
#include "FuzzSupport.h"
#include "tests/support/AllLines.h"

#include "text/CaseFold.h"
#include "text/CodePage.h"
#include "text/Failure.h"
#include "text/Fields.h"
#include "text/Files.h"
#include "text/LineList.h"
#include "text/QMProcUtils.h"
#include "text/Utf.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rs::test::AllLines;

namespace fs = std::filesystem;
using rs::LineList;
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

std::vector<std::u16string> Reload(const LineList& l) {
    LineList again;
    again.LoadFromBytes(l.ToBytes());
    if (again.encoding() != l.encoding()) Fault("the encoding changed on reload");
    return AllLines(again);
}

// The input's bytes as a script of edits, applied to the list and to a vector of strings,
// with lines of the list itself as texts: both must agree after every step.
void EditLikeAModel(LineList& list, const uint8_t* ops, size_t n) {
    std::vector<std::u16string> model = AllLines(list);
    auto pick = [&](size_t& i) { return i < n ? ops[i++] : 0; };
    auto line = [&](uint8_t k) { return model.empty() ? std::u16string(u"x;y") : model[k % model.size()]; };
    auto outOfBounds = [](auto&& f, int index) {
        try {
            f();
        } catch (const rs::Failure& e) {
            if (e.text() != u"List index out of bounds (" + rs::ITS(index) + u")") Fault("wrong list error");
            return;
        }
        Fault("no list error for index " + std::to_string(index));
    };
    size_t i = 0;
    for (int step = 0; step < 64 && i < n; ++step) {
        const uint8_t op = pick(i), k = pick(i);
        const int count = list.Count();
        const int index = static_cast<int>(k) - 8;  // a few beyond each end
        switch (op % 8) {
            case 0:
                list.Add(model.empty() ? std::u16string_view(u"x;y") : list[k % count]);
                model.push_back(line(k));
                break;
            case 1:
                if (index < 0 || index > count) {
                    outOfBounds([&] { list.Insert(index, u"z"); }, index);
                } else {
                    const std::u16string text = line(k);
                    list.Insert(index, model.empty() ? std::u16string_view(text) : list[k % count]);
                    model.insert(model.begin() + index, text);
                }
                break;
            case 2:
                if (index < 0 || index >= count) {
                    outOfBounds([&] { list.Delete(index); }, index);
                } else {
                    list.Delete(index);
                    model.erase(model.begin() + index);
                }
                break;
            case 3: {
                const std::u16string a = line(k), b = line(static_cast<uint8_t>(k + 1));
                list.AddJoined({a, u";", b});
                model.push_back(a + u";" + b);
                break;
            }
            case 4:
                if (index < 0 || index >= count) outOfBounds([&] { (void)list.Get(index); }, index);
                else if (list[index] != model[static_cast<size_t>(index)]) Fault("Get differs from the model");
                break;
            case 5: {
                const int found = list.IndexOf(line(k));
                if (found < 0 || static_cast<size_t>(found) >= model.size() ||
                    rs::FoldCase(model[static_cast<size_t>(found)]) != rs::FoldCase(line(k)))
                    if (!model.empty()) Fault("IndexOf misses a line of the list");
                break;
            }
            case 6: {
                LineList copy(list);
                list = std::move(copy);
                break;
            }
            case 7:
                if (k == 0) {
                    list.Clear();
                    model.clear();
                }
                break;
        }
        if (list.Count() != static_cast<int>(model.size())) Fault("Count differs from the model");
    }
    if (AllLines(list) != model) Fault("the edited list differs from the model");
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

    LineList a;
    a.LoadFromBytes(bytes);
    rs::fuzz::WriteFile(gFile, bytes);
    LineList b;
    b.LoadFromFile(rs::FromUtf8(gFile.string()));
    const std::vector<std::u16string> lines = AllLines(a);
    if (lines != AllLines(b) || a.encoding() != b.encoding()) Fault("LoadFromFile and LoadFromBytes differ");

    const std::string_view v(bytes);
    switch (a.encoding()) {
        case LineList::Encoding::Utf16LE:
        case LineList::Encoding::Utf16BE:
            if (lines != Cut(Units(v.substr(2), a.encoding() == LineList::Encoding::Utf16BE)))
                Fault("UTF-16 lines are not cut as the rules say");
            break;
        case LineList::Encoding::Utf8:
            if (lines != Cut(rs::FromUtf8(v.substr(3)))) Fault("UTF-8 lines are not cut as the rules say");
            break;
        case LineList::Encoding::Ansi: {
            const std::vector<std::string> raw = Cut(bytes);
            if (raw.size() != lines.size()) Fault("ANSI lines are not cut as the rules say");
            if (SingleByte(page))
                for (size_t i = 0; i < raw.size(); ++i)
                    if (rs::codepage::Encode(lines[i], page) != raw[i])
                        Fault("line " + std::to_string(i) + " does not encode back to its bytes in " + page);
            break;
        }
    }

    const std::vector<std::u16string> once = Reload(a);
    const bool exact = a.encoding() != LineList::Encoding::Ansi || SingleByte(page) || page == "utf-8";
    if (exact && once != lines) Fault("saving and loading again changed the lines");
    if (!exact) {
        LineList c;
        c.LoadFromBytes(a.ToBytes());
        if (Reload(c) != AllLines(c)) Fault("a second save and load changed the lines in " + page);
    }

    {
        LineList added, held;
        held.LoadFromBytes("");  // a loaded list holds lines
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::u16string_view line = lines[i];
            if (i % 2) added.AddJoined({line.substr(0, line.size() / 2), line.substr(line.size() / 2)});
            else added.Add(line);
            held.Add(line);
        }
        const std::string bytesHeld = held.ToBytes();
        if (added.ToBytes() != bytesHeld) Fault("an added list saves other bytes than a list of lines");
        added.SaveToFile(rs::FromUtf8(gSaved.string()));
        if (rs::files::ReadAll(rs::FromUtf8(gSaved.string())) != bytesHeld) Fault("an added list saves another file");
        if (AllLines(added) != lines) Fault("an added list reads back other lines");
    }

    a.SaveToFile(rs::FromUtf8(gSaved.string()));
    if (rs::files::ReadAll(rs::FromUtf8(gSaved.string())) != a.ToBytes()) Fault("the saved file is not ToBytes()");

    for (int i = 0; i < a.Count() && i < 8; ++i) {
        const std::u16string_view line = a[i];
        if (line.size() > 2048) continue;
        const rs::Fields f(line);
        for (int n = 0; n <= f.Count() + 1; ++n)
            if (f[n] != rs::ExString(line, n, u';', true))
                Fault("Fields and ExString differ at field " + std::to_string(n) + " of line " + std::to_string(i));
    }
    if (a.Count() > 0) {
        const int last = a.Count() - 1;
        const int found = a.IndexOf(a[last]);
        if (found < 0 || found > last) Fault("IndexOf misses a line of the list");
    }
    EditLikeAModel(a, data + 1, size - 1);
    return 0;
}
