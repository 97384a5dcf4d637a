#pragma once
// "Setup, Events": a scenario sheet, one command per row, into one scenario script.
// Shared by the reader (ScenarioScript.cpp), the event commands (ScenarioEvents.cpp) and
// the creation blocks (ScenarioUnits.cpp).
#include "Generator.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rs {

struct ScenarioScriptSettings {
    std::u16string edNationTag_OOB;
    std::u16string edName_OOB;
    std::u16string edAlias_OOB;
    std::u16string edParam0_OOB;
    std::u16string edArrival_OOB;
    std::u16string edRemoval_OOB;
    std::u16string edFixed_OOB;
    std::u16string edRegionUID_OOB;
    std::u16string edEntrenched_OOB;
    std::u16string edinFort_OOB;
    std::u16string ed_NumOfHeadersCol_OOB;
    std::u16string edFileName_OOB;

    explicit ScenarioScriptSettings(const Settings& s);
};

// One output: the script, under the page's file name or the one the sheet gives.
Outputs MakeScenarioScript(const Sheet& rows, const ScenarioScriptSettings& settings);

namespace scenario {

// The values of one row, exact as the cells hold them; Param0..Param5 carry ";" for "|".
// The values view the row's text, or the row's own buffers where they differ from their
// cells, so a walk copies no cell it does not change. Not copyable: views into itself.
struct Row {
    std::u16string_view Faction, Name, Alias, Param0, Arrival, Removal, Fixed, Region, Entrenched, InFort;
    std::u16string_view Param1, Param2, Param3, Param4, Param5;
    std::u16string_view key;       // Alias with a-z upper-cased: what the dispatch compares
    std::u16string_view SubAlias;  // the unit type a unit row creates

    // Copies of Removal and Fixed that keep their "|".
    std::u16string_view FlavorName() const { return Removal; }
    std::u16string_view FlavorSUName() const { return Fixed; }

    // Storage, reused from row to row.
    std::u16string keyText, aliasText, paramText[6];
    Fields aliasParts;

    Row() = default;
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
};

struct Walk {
    LineList Script;
    std::u16string cuFaction;
    std::u16string cuRegion;
    std::u16string FileName;
    bool nameFromSheet = false;  // FileName came from a SCRIPTNAME or SCENNAME row
};

using Handler = void (*)(Row&, Walk&);

// Equality by bytes: a view's == compares character by character.
inline bool Same(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}
inline bool IsNull(std::u16string_view v) { return Same(v, std::u16string_view(u"NULL", 4)); }

// Appends the concatenation of the parts as one line.
void Add(Walk& w, std::initializer_list<std::u16string_view> parts);
// Appends head + the items joined with "|".
void AddList(Walk& w, std::u16string_view head, std::initializer_list<std::u16string_view> items);
inline void AddEmpty(Walk& w) { w.Script.Add({}); }

void SelectRowFaction(const Row& r, Walk& w);
void SelectRowRegion(const Row& r, Walk& w);
void FinishApplyCreate(const Row& r, Walk& w);

// Event blocks and compound commands.
void StartEvent(Row& r, Walk& w);
void SelectRegInArea(Row& r, Walk& w);
void PickFromRegList(Row& r, Walk& w);
void PickUnit(Row& r, Walk& w);
void SelMostNumGroup(Row& r, Walk& w);
void RemoveUnit(Row& r, Walk& w);
void SelUnqUnit(Row& r, Walk& w);
void AddToRegList(Row& r, Walk& w);
void ChangeLoyalty(Row& r, Walk& w);
void BlockState(Row& r, Walk& w);
void AutoRaise(Row& r, Walk& w);
void PopUpText(Row& r, Walk& w);
void PopUpAdvText(Row& r, Walk& w);
void WinParams(Row& r, Walk& w);
void LooseParams(Row& r, Walk& w);
void LooseParamsVP(Row& r, Walk& w);
void WinParamsVP(Row& r, Walk& w);

// Creation blocks.
void GroupRow(Row& r, Walk& w);
void UnitRow(Row& r, Walk& w);
void StructureRow(Row& r, Walk& w);

}  // namespace scenario
}  // namespace rs
