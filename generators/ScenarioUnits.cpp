// "Setup, Events": group, unit and structure creation blocks.
#include "ScenarioScript.h"

#include "text/Failure.h"
#include "text/QMProcUtils.h"

using namespace std::string_view_literals;

namespace rs::scenario {

namespace {

// The prefixed forms of a unit row's Alias cell ("MAKEGHQ|uni_Guard"), tested in this order.
struct UnitForm {
    // Compared with the upper-cased key, so a prefix must be written in capitals here to match at
    // all.
    std::u16string_view prefix;
    // Counted from 1, with the prefix itself as part 1: in "MAKEGHQ|uni_Guard" the type is part 2.
    int typePart;  // part of the Alias cell that holds the unit type
    enum { NoParam, Part2, Name } gmeParam;
    std::u16string_view commit;  // SetCommit value, empty for none
};
// The first match wins, so an entry that begins with another entry's prefix has to stand before
// it.
constexpr UnitForm kUnitForms[] = {
    {u"STARTUNIT"sv, 3, UnitForm::Part2, u""sv}, {u"ENDUNIT"sv, 2, UnitForm::NoParam, u"3"sv},
    {u"STARTGHQ"sv, 2, UnitForm::Name, u""sv},   {u"ENDGHQ"sv, 2, UnitForm::NoParam, u"1"sv},
    {u"MAKEGHQ"sv, 2, UnitForm::Name, u"1"sv},   {u"MAKEHQ"sv, 2, UnitForm::NoParam, u"2"sv},
};

}  // namespace

void GroupRow(Row& r, Walk& w) {
    AddEmpty(w);
    SelectRowFaction(r, w);
    SelectRowRegion(r, w);
    Add(w, {u"  CreateGroup"sv});
    // Param0 is overwritten with the final kind, which the InCS test below relies on. The
    // comparison is exact, so anything but "NAV" or "NAVAL", "NULL" included, becomes a land
    // group.
    r.Param0 = (r.Param0 == u"NAV"sv || r.Param0 == u"NAVAL"sv) ? u"$Nav"sv : u"$Land"sv;
    Add(w, {UpperEquals(r.Param1, u"OFF"sv) ? u"  Posture = $Offensive"sv : u"  Posture = $Defensive"sv});
    Add(w, {u"  SetKind = "sv, r.Param0});
    if (!IsNull(r.Entrenched)) Add(w, {u"  Entranch = "sv, r.Entrenched});
    if (!IsNull(r.InFort) && r.Param0 != u"$Nav"sv) Add(w, {u"  InCS = "sv, r.InFort});
    if (!IsNull(r.Fixed)) Add(w, {u"  FixType = "sv, r.Fixed});
    FinishApplyCreate(r, w);
}

// Unlike the group and structure blocks, this one adds no empty line first, so its lines follow
// directly on the last one in the script.
void UnitRow(Row& r, Walk& w) {
    Add(w, {u"  CreateUnit"sv});
    const UnitForm* form = nullptr;
    for (const UnitForm& f : kUnitForms)
        if (r.key.starts_with(f.prefix)) {
            form = &f;
            break;
        }
    if (form) {
        const Fields& parts = r.aliasParts;
        // The key only chooses the form; the split uses Alias, which keeps the sheet's letter
        // case. "STARTUNIT|x|uni_Guard" gives GMEParam = x and SetType = $uni_Guard.
        r.aliasParts.Split(r.Alias, u'|');
        r.SubAlias = parts[form->typePart];
        if (form->gmeParam == UnitForm::Part2) Add(w, {u"  GMEParam = "sv, parts[2]});
        if (form->gmeParam == UnitForm::Name) Add(w, {u"  GMEParam = "sv, r.Name});
        if (!form->commit.empty()) Add(w, {u"  SetCommit = "sv, form->commit});
    } else {
        // No form matched, so the whole Alias cell is the unit type and neither GMEParam nor
        // SetCommit is written.
        r.SubAlias = r.Alias;
    }
    Add(w, {u"  SetType = $"sv, r.SubAlias});
    if (!IsNull(r.Param0)) Add(w, {u"  NumCreate = "sv, r.Param0});
    if (!IsNull(r.FlavorName())) Add(w, {u"  FlavorName = "sv, r.FlavorName()});
    if (!IsNull(r.FlavorSUName())) Add(w, {u"  SUFlavorName = "sv, r.FlavorSUName()});
    if (!IsNull(r.Param1)) Add(w, {u"  SetLevel = "sv, r.Param1});
    FinishApplyCreate(r, w);
}

void StructureRow(Row& r, Walk& w) {
    if (r.key.starts_with(u"STRUCTURE_"sv)) {
        // Drops the 10 characters of the prefix, so "STRUCTURE_fort" becomes "FORT". The text goes
        // into the row's own buffer because Alias is only a view and needs storage that outlives
        // this statement.
        r.aliasText = UpperCase(r.Alias.substr(10, 255));
        r.Alias = r.aliasText;
        // Here Param0 is how many equal blocks to write, and zero or less writes nothing. In the
        // single form further down it is the level instead.
        const long long count = Number(r.Param0);
        if (count <= 0) return;
        const long long perBlock = 5;  // empty line, CreateStruc, SetType, SetName, Apply
        // A huge count stops at once instead of building billions of lines first.
        RequireOutputLines(w.Script.Count() + count * perBlock);
        for (long long lvl = 1; lvl <= count; ++lvl) {
            AddEmpty(w);
            Add(w, {u"  CreateStruc"sv});
            Add(w, {u"  SetType = $"sv, r.Alias});
            FinishApplyCreate(r, w);
        }
        return;
    }
    // "SITE_" is cut off like the prefix above, but one block is made. An alias with neither
    // prefix is used unchanged, in its own letter case.
    if (r.key.starts_with(u"SITE_"sv)) {
        r.aliasText = UpperCase(r.Alias.substr(5, 255));
        r.Alias = r.aliasText;
    }
    AddEmpty(w);
    Add(w, {u"  CreateStruc"sv});
    Add(w, {u"  SetType = $"sv, r.Alias});
    Add(w, {u"  SetLevel = "sv, r.Param0});
    FinishApplyCreate(r, w);
}

}  // namespace rs::scenario
