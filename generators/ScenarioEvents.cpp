// "Setup, Events": the event frame and the commands that write more than one line.
#include "ScenarioScript.h"

#include "text/QMProcUtils.h"

using namespace std::string_view_literals;

namespace rs::scenario {

namespace {

// The Arrival column as a display mode: the event frame also takes the digits themselves.
void MapThreeWord(std::u16string_view& p) {
    // The digits pass through unchanged and any other text, an empty cell included, becomes "0":
    // "line" gives "1", "2" stays "2", "3" gives "0".
    if (UpperEquals(p, u"FULL"sv) || p == u"2"sv) p = u"2"sv;
    else if (UpperEquals(p, u"LINE"sv) || p == u"1"sv) p = u"1"sv;
    else p = u"0"sv;
}

// The victory and defeat lines know only the words: a digit in the cell gives "0".
void MapTwoWord(std::u16string_view& p) {
    if (UpperEquals(p, u"FULL"sv)) p = u"2"sv;
    else if (UpperEquals(p, u"LINE"sv)) p = u"1"sv;
    else p = u"0"sv;
}

// The faction line has to come before the command. A null Param0 leaves the bare command, without
// " = ".
void CommandThenGenMsg(Row& r, Walk& w, std::u16string_view command) {
    SelectRowFaction(r, w);
    if (!IsNull(r.Param0)) Add(w, {command, u" = "sv, r.Param0});
    else Add(w, {command});
    Add(w, {u"  GenMsg"sv});
}

// Param1 is mapped first because the list takes the views as they stand. Param4, the region
// column, is left out.
void Params(Row& r, Walk& w, std::u16string_view head) {
    MapTwoWord(r.Param1);
    AddList(w, head, {r.Name, r.Param1, r.Param2, r.Param3, r.Param5});
}

}  // namespace

// The walk writes no region line of its own for this row, so the region is selected here, below
// the empty line. The faction line is written even when the walk has just written the same one.
void StartEvent(Row& r, Walk& w) {
    AddEmpty(w);
    SelectRowFaction(r, w);
    SelectRowRegion(r, w);
    MapThreeWord(r.Param1);
    AddList(w, u"StartEvent = "sv, {r.Name, r.Param0, r.Param1, r.Param2, r.Param3, r.Param4, r.Param5});
}

void SelectRegInArea(Row& r, Walk& w) {
    Add(w, {u"  SelectRegInArea = "sv, r.Param0});
    Add(w, {u"  GenMsg"sv});
}

void PickFromRegList(Row& r, Walk& w) { CommandThenGenMsg(r, w, u"  PickFromRegList"sv); }

void PickUnit(Row& r, Walk& w) {
    Add(w, {u"  PickUnit = "sv, r.Param0});
    Add(w, {u"  GenMsg"sv});
}

void SelMostNumGroup(Row& r, Walk& w) { CommandThenGenMsg(r, w, u"  SelMostNumGroup"sv); }

void RemoveUnit(Row& r, Walk& w) {
    AddEmpty(w);
    Add(w, {u"  SelUnqUnit = "sv, r.Param0});
    Add(w, {u"  RemoveCuUnit"sv});
    Add(w, {u"GenMsg"sv});
}

void SelUnqUnit(Row& r, Walk& w) {
    AddEmpty(w);
    SelectRowFaction(r, w);
    Add(w, {u"  SelUnqUnit = "sv, r.Param0});
}

void AddToRegList(Row& r, Walk& w) {
    SelectRowFaction(r, w);
    Add(w, {u"  AddToRegList = "sv, r.Param0});
}

void ChangeLoyalty(Row& r, Walk& w) {
    AddEmpty(w);
    SelectRowRegion(r, w);
    Add(w, {u"ChangeLoyalty = "sv, r.Param0});
}

// Blocks the region selected last, whatever the row names.
void BlockState(Row& r, Walk& w) {
    // The walk stores a row's own region in cuRegion before the handler runs, so an older region
    // is used only when the row gives none.
    Add(w, {u"  SelectRegion = "sv, w.cuRegion});
    Add(w, {u"  BlockState = "sv, r.Param0});
}

// The "$" joins the first item: Name "GER", Param0 "5" and Param1 "1" give "  AutoRaise =
// $GER|5|1".
void AutoRaise(Row& r, Walk& w) { AddList(w, u"  AutoRaise = $"sv, {r.Name, r.Param0, r.Param1}); }

void PopUpText(Row& r, Walk& w) {
    // The display mode is fixed here, whatever the Arrival cell holds; PopUpAdvText passes the
    // cell on.
    r.Param1 = u"2"sv;
    AddList(w, u"  PopUpText = "sv, {r.Name, r.Param0, r.Param1, r.Param2, r.Param3, r.Param5});
}

void PopUpAdvText(Row& r, Walk& w) {
    AddList(w, u"  PopUpAdvText = "sv, {r.Name, r.Param0, r.Param1, r.Param2, r.Param3, r.Param5});
}

void WinParams(Row& r, Walk& w) { Params(r, w, u"  WinParams = "sv); }
// Both keyword spellings, LOSEPARAMS and LOOSEPARAMS, lead here and give the same output word.
void LooseParams(Row& r, Walk& w) { Params(r, w, u"  LooseParams = "sv); }
void LooseParamsVP(Row& r, Walk& w) { Params(r, w, u"  LooseParamsVP = "sv); }
void WinParamsVP(Row& r, Walk& w) { Params(r, w, u"  WinParamsVP = "sv); }

}  // namespace rs::scenario
