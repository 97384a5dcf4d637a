// "Setup, Events": group, unit and structure creation blocks.
#include "ScenarioScript.h"

#include "text/Failure.h"
#include "text/QMProcUtils.h"


namespace rs::scenario {

namespace {

// The prefixed forms of a unit row's Alias cell ("MAKEGHQ|uni_Guard"), tested in this order.
struct UnitForm {
    std::u16string_view prefix;
    int typePart;        // part of the Alias cell that holds the unit type
    enum { NoParam, Part2, Name } gmeParam;
    int commit;          // SetCommit value, 0 for none
};
constexpr UnitForm kUnitForms[] = {
    {u"STARTUNIT", 3, UnitForm::Part2, 0},
    {u"ENDUNIT", 2, UnitForm::NoParam, 3},
    {u"STARTGHQ", 2, UnitForm::Name, 0},
    {u"ENDGHQ", 2, UnitForm::NoParam, 1},
    {u"MAKEGHQ", 2, UnitForm::Name, 1},
    {u"MAKEHQ", 2, UnitForm::NoParam, 2},
};

// The frame refuses to save more lines than this; a STRUCTURE_ count beyond it stops at once
// instead of building billions of lines first.
constexpr long long kMaxScriptLines = 50000000;

}  // namespace

void GroupRow(Row& r, Walk& w) {
    AddEmpty(w);
    SelectRowFaction(r, w);
    SelectRowRegion(r, w);
    w.Script.Add(u"  CreateGroup");
    r.Param0 = (r.Param0 == u"NAV" || r.Param0 == u"NAVAL") ? u"$Nav" : u"$Land";
    w.Script.Add(UpperCase(r.Param1) == u"OFF" ? u"  Posture = $Offensive" : u"  Posture = $Defensive");
    Add(w, {u"  SetKind = ", r.Param0});
    if (!IsNull(r.Entrenched)) Add(w, {u"  Entranch = ", r.Entrenched});
    if (!IsNull(r.InFort) && r.Param0 != u"$Nav") Add(w, {u"  InCS = ", r.InFort});
    if (!IsNull(r.Fixed)) Add(w, {u"  FixType = ", r.Fixed});
    FinishApplyCreate(r, w);
}

void UnitRow(Row& r, Walk& w) {
    w.Script.Add(u"  CreateUnit");
    const Fields parts(r.Alias, u'|');
    const UnitForm* form = nullptr;
    for (const UnitForm& f : kUnitForms)
        if (StartsWith(r.key, f.prefix)) {
            form = &f;
            break;
        }
    if (form) {
        r.SubAlias.assign(parts[form->typePart]);
        if (form->gmeParam == UnitForm::Part2) Add(w, {u"  GMEParam = ", parts[2]});
        if (form->gmeParam == UnitForm::Name) Add(w, {u"  GMEParam = ", r.Name});
        if (form->commit) Add(w, {u"  SetCommit = ", ITS(form->commit)});
    } else {
        r.SubAlias = r.Alias;
    }
    Add(w, {u"  SetType = $", r.SubAlias});
    if (!IsNull(r.Param0)) Add(w, {u"  NumCreate = ", r.Param0});
    if (!IsNull(r.FlavorName())) Add(w, {u"  FlavorName = ", r.FlavorName()});
    if (!IsNull(r.FlavorSUName())) Add(w, {u"  SUFlavorName = ", r.FlavorSUName()});
    if (!IsNull(r.Param1)) Add(w, {u"  SetLevel = ", r.Param1});
    FinishApplyCreate(r, w);
}

void StructureRow(Row& r, Walk& w) {
    if (StartsWith(r.key, u"STRUCTURE_")) {
        r.Alias = UpperCase(std::u16string_view(r.Alias).substr(10, 255));
        const long long count = STI(r.Param0, true, 0);
        if (count <= 0) return;
        const long long perBlock = 5;  // empty line, CreateStruc, SetType, SetName, Apply
        if (w.Script.Count() + count * perBlock > kMaxScriptLines)
            throw Failure(u"Output too large (more than " + ITS(kMaxScriptLines) + u" lines)");
        for (long long lvl = 1; lvl <= count; ++lvl) {
            AddEmpty(w);
            w.Script.Add(u"  CreateStruc");
            Add(w, {u"  SetType = $", r.Alias});
            FinishApplyCreate(r, w);
        }
        return;
    }
    if (StartsWith(r.key, u"SITE_")) r.Alias = UpperCase(std::u16string_view(r.Alias).substr(5, 255));
    AddEmpty(w);
    w.Script.Add(u"  CreateStruc");
    Add(w, {u"  SetType = $", r.Alias});
    Add(w, {u"  SetLevel = ", r.Param0});
    FinishApplyCreate(r, w);
}

}  // namespace rs::scenario
