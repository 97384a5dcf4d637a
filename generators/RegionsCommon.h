#pragma once
// What the basic and the advanced region scripts write alike: the file-name directive,
// the selection lines, the structure blocks and the output itself.
#include "Generator.h"
#include "ByteLines.h"
#include "Pieces.h"

#include "text/QMProcUtils.h"

#include <string>
#include <string_view>

namespace rs::regions {

using namespace std::string_view_literals;

inline constexpr std::u16string_view kNull = u"NULL"sv;
inline constexpr std::u16string_view kDefaultFileName = u"Cities.inc"sv;

// Field 1 is "SCRIPTNAME" in any letter case.
inline bool IsScriptNameRow(const Fields& f) { return UpperEquals(f[1], u"SCRIPTNAME"sv); }

// The name the walk ends with: the last SCRIPTNAME row before the row that ends the sheet, where
// field `endField` is one that `ends`. It is found first, so that the script is written as it is
// made, in `parts` parts of the sheet at once; this walk reads a row only as far as those fields.
template <typename Ends>
std::u16string ScriptName(const Sheet& rows, int endField, size_t parts, Ends&& ends) {
    const auto scan = [&](int from, int to) {
        pieces::NameScan s;
        std::u16string row;
        for (int i = from; i < to; ++i) {
            rows.Read(i, row);
            size_t pos = 0;
            const std::u16string_view first = NextField(row, pos), second = NextField(row, pos);
            if (UpperEquals(first, u"SCRIPTNAME"sv)) {
                s.name = second;
                s.named = true;
                continue;
            }
            std::u16string_view end = endField == 1 ? first : endField == 2 ? second : std::u16string_view();
            for (int k = 3; k <= endField; ++k) {
                if (pos >= row.size()) {  // the row has no field k
                    end = {};
                    break;
                }
                end = NextField(row, pos);
            }
            if (ends(end)) {
                s.ended = true;
                break;
            }
        }
        return s;
    };
    return pieces::LastName(rows, 1, parts, scan).value_or(std::u16string(kDefaultFileName));
}

// Walks the rows from `from` to before `to` into out, past the SCRIPTNAME rows: add(fields) writes
// a row, or is false for the row that ends the sheet, which it returns; else -1.
template <typename Add>
int WalkRows(const Sheet& rows, int from, int to, bool walked, ByteLines& out, std::u16string& row, Fields& f,
             Add&& add) {
    for (int i = from; i < to; ++i) {
        if (walked) WalkedRows(i);
        rows.Read(i, row);
        f.Split(row);
        if (IsScriptNameRow(f)) continue;
        out.Begin(row);
        const bool more = add(static_cast<const Fields&>(f));
        out.Next();
        if (!more) return i;
    }
    return -1;
}

// Selects a faction after an empty line; the caller tracks the current one.
inline void SelectFaction(ByteLines& out, std::u16string_view faction) {
    out.Add({});
    out.Add("SelectFaction = "sv, faction);
}

inline void SelectRegion(ByteLines& out, std::u16string_view region) { out.Add("SelectRegion = $"sv, region); }

// A structure block: type alias without its "$".
inline void AddStruc(ByteLines& out, std::string_view type, std::u16string_view name, std::u16string_view level) {
    out.Add("CreateStruc"sv);
    out.Add("SetType = $"sv, {}, type);
    out.Add("SetName = "sv, name);
    out.Add("SetLevel = "sv, level);
    out.Add("Apply"sv);
}

}  // namespace rs::regions
