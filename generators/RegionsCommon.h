#pragma once
// What the basic and the advanced region scripts write alike: the file-name directive,
// the selection lines, the structure blocks and the output itself.
#include "Generator.h"

#include "text/QMProcUtils.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace rs::regions {

inline constexpr std::u16string_view kNull = u"NULL";
inline constexpr std::u16string_view kDefaultFileName = u"Cities.inc";

// Field 1 upper-cased (ASCII letters only) equals "SCRIPTNAME"; compared without building a copy.
inline bool IsScriptNameRow(const Fields& f) {
    static constexpr std::u16string_view key = u"SCRIPTNAME";
    const std::u16string_view first = f[1];
    if (first.size() != key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t c = first[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != key[i]) return false;
    }
    return true;
}

// One line made of the given pieces, allocated once.
inline void AddLine(LineList& out, std::initializer_list<std::u16string_view> parts) { out.AddJoined(parts); }

inline void AddLine(LineList& out, std::u16string_view key, std::u16string_view value) { AddLine(out, {key, value}); }

// Selects a faction after an empty line; the caller tracks the current one.
inline void SelectFaction(LineList& out, std::u16string_view faction) {
    out.Add({});
    AddLine(out, u"SelectFaction = ", faction);
}

inline void SelectRegion(LineList& out, std::u16string_view region) { AddLine(out, u"SelectRegion = $", region); }

// A structure block: type alias without its "$".
inline void AddStruc(LineList& out, std::u16string_view type, std::u16string_view name, std::u16string_view level) {
    out.Add(u"CreateStruc");
    AddLine(out, u"SetType = $", type);
    AddLine(out, u"SetName = ", name);
    AddLine(out, u"SetLevel = ", level);
    out.Add(u"Apply");
}

// After the first rows, sizes the output for the whole sheet at their rate, so that the list of a
// large sheet is not moved at every doubling.
inline void ReserveAtRate(LineList& out, int rowsDone, int rowsTotal) {
    if (rowsDone <= 0 || rowsTotal <= rowsDone) return;
    const long double perRow = static_cast<long double>(out.Count()) / rowsDone;
    out.Reserve(static_cast<size_t>(out.Count() + perRow * (rowsTotal - rowsDone) * 1.125L) + 64);
}
inline constexpr int kRateRows = 1024;

inline int Number(std::u16string_view value) { return STI(value, true, 0); }

// The one output file; its name may come from the sheet and must then be a plain name.
inline Outputs Finish(std::u16string FileName, LineList lines) {
    RequirePlainFileName(FileName);
    return OneOutput(std::move(FileName), std::move(lines));
}

}  // namespace rs::regions
