// "Regions.CSV", advanced format: the region set-up script from a sheet of fixed layout, with up to
// three factions, population, resource sites and exploration.
#include "RegionsCommon.h"

#include <algorithm>
#include <array>

namespace rs {

using namespace regions;

namespace {

struct CitiesAdvSettings {
    bool cbResources5 = false;
    bool cbExplo = false;

    explicit CitiesAdvSettings(const Settings& s)
        : cbResources5(s.Checked("cbResources5")), cbExplo(s.Checked("cbExplo")) {}
};

// The merchandises in the order their lines are written.
enum Mer {
    Cereals, Rice, Coal, Rubber, Iron, Minerals, Nitrates, Tea, Coffee, TropFruits, Cattle, Sugar,
    Fruits, Fish, Tobacco, Wool, Cotton, Wood, Oil, Dyes, Silk, Opium, Gold, Gems, kMerCount
};

constexpr std::array<std::u16string_view, kMerCount> kMerAlias = {
    u"merCereals", u"merRice",   u"merCoal",    u"merRubber", u"merIron",   u"merMinerals",
    u"merNitrates", u"merTea",   u"merCoffee",  u"merTropicalFruits", u"merCattle", u"merSugar",
    u"merFruits",  u"merFish",   u"merTobacco", u"merWool",   u"merCotton", u"merWood",
    u"merOil",     u"merDyes",   u"merSilk",    u"merOpium",  u"merGold",   u"merGems"};

// The order in which the sheet holds them.
constexpr std::array<Mer, kMerCount> kSheetOrder = {
    Cereals, Fish, Rice, Cattle, Wood, Iron, Wool, Cotton, Fruits, Tea, Coffee, TropFruits,
    Sugar, Tobacco, Silk, Dyes, Opium, Coal, Minerals, Rubber, Nitrates, Oil, Gold, Gems};

void AddResSite(OutputWriter& out, Mer m, std::u16string_view v) {
    AddLine(out, {u"ChgResSites     = $", kMerAlias[m], u"|", v});
}

void AddDiscoverSite(OutputWriter& out, Mer m, std::u16string_view d) {
    AddLine(out, {u"DiscoverResSites     = $", kMerAlias[m], u"|", d});
}

void AddResources(OutputWriter& out, const std::array<std::u16string_view, kMerCount>& res, std::u16string_view KnownRes) {
    if (KnownRes != u"-1") {
        for (int m = 0; m < kMerCount; ++m)
            if (res[m] != u"0") AddResSite(out, static_cast<Mer>(m), res[m]);
        if (KnownRes != kNull) AddLine(out, u"DiscoverResSites     = ", KnownRes);
        return;
    }
    Fields cell;
    for (int m = 0; m < kMerCount; ++m) {
        if (res[m] == u"0") continue;
        cell.Split(res[m], u'|');
        const std::u16string_view tempResKnown = cell[1], tempResValue = cell[2];
        const Mer mer = static_cast<Mer>(m);
        AddResSite(out, mer, tempResValue.empty() ? tempResKnown : tempResValue);
        AddDiscoverSite(out, mer, tempResKnown);
    }
}

// Population percentages above 100 are written as 100.
std::u16string CappedPerc(std::u16string_view value) { return ITS(std::min(Number(value), 100)); }

Outputs ExtractCitiesAdv(const Sheet& slCSVFile, const CitiesAdvSettings& set, RunContext& ctx) {
    // The region is field 2 whatever the x5 columns; NULL or empty ends the sheet.
    const std::u16string FileName = ScriptName(slCSVFile, [](const Fields& f) { return f[2] == kNull || f[2].empty(); });
    OutputWriter& out = Open(ctx, FileName);
    std::u16string cuFaction, cuRegion;
    if (set.cbExplo) out.Add(u"SetRegionsAllKnown");
    Fields f;
    std::array<std::u16string_view, kMerCount> res;
    for (int i = 1; i < slCSVFile.Count(); ++i) {
        WalkedRows(i);
        f.Read(slCSVFile, i);
        if (IsScriptNameRow(f)) continue;
        // The running column counter: every column costs one step, read or not, so the five
        // x5 columns shift everything after them.
        int Index = 1;
        const auto ii = [&Index] { return ++Index; };
        const auto next = [&] { return f[ii()]; };
        const std::u16string_view Region = next(), Transport = next(), Development = next();
        ii(), ii();
        const std::u16string_view CityName = next(), CityLevel = next(), PortLevel = next(), FortName = next(),
                                  FortLevel = next(), RegionStyle = next(), BlockState = next(), VP = next();
        std::u16string_view Supply, Ammo, Money, WSU, Conscripts;
        if (set.cbResources5) {
            Supply = next();
            Ammo = next();
            Money = next();
            WSU = next();
            Conscripts = next();
        }
        const std::u16string_view DeJure = next();
        ii();
        const std::u16string_view PopTotal = next(), Militancy = next(), Content = next(), Aristos = next(),
                                  Upper = next(), Middle = next(), Workers = next(), Peasants = next(),
                                  Serviles = next();
        ii(), ii();
        const std::u16string_view Education = next(), Religion = next(), Ethnics = next();
        const std::u16string_view Faction1 = next(), Loyalty1 = next(), Control1 = next(), Colonial1 = next(),
                                  ColStatus1 = next();
        const std::u16string_view Faction2 = next(), Loyalty2 = next(), Control2 = next(), Colonial2 = next(),
                                  ColStatus2 = next();
        const std::u16string_view Faction3 = next(), Loyalty3 = next(), Control3 = next(), Colonial3 = next();
        ii();
        for (Mer m : kSheetOrder) res[m] = next();
        const std::u16string_view KnownRes = next(), Explored = next();

        if (Region == kNull || Region.empty()) break;

        // Region.
        if (Faction1 != kNull && Faction1 != cuFaction) {
            cuFaction = Faction1;
            SelectFaction(out, Faction1);
        }
        if (Region != cuRegion) {
            cuRegion = Region;
            out.Add({});
            SelectRegion(out, Region);
        }
        if (BlockState != u"0") AddLine(out, u"BlockState = ", BlockState);
        if (Number(VP) > 0) AddLine(out, u"VP = ", VP);
        if (DeJure != kNull) AddLine(out, u"SetDeJure = ", DeJure);
        if (Number(Supply) > 0 || Number(Ammo) > 0 || Number(Money) > 0 || Number(WSU) > 0 || Number(Conscripts) > 0)
            AddLine(out, {u"ChangeAssetsProd = ", Supply, u"|", Ammo, u"|", u"0", u"|", Money, u"|", WSU, u"|",
                          Conscripts});
        if (Faction1 == kNull) continue;

        // Factions.
        AddLine(out, u"SetControl = ", Control1);
        AddLine(out, u"SetLoyalty = ", Loyalty1);
        if (Colonial1 != u"0") AddLine(out, u"ColonialPen = ", Colonial1);
        if (ColStatus1 != kNull) AddLine(out, u"ColStatus = ", ColStatus1);
        // The second and third factions; the third has no colonial status column.
        const auto other = [&](std::u16string_view Faction, std::u16string_view Control, std::u16string_view Loyalty,
                               std::u16string_view Colonial, const std::u16string_view* ColStatus) {
            if (Faction == cuFaction || Faction == kNull) return;
            cuFaction = Faction;
            SelectFaction(out, Faction);
            SelectRegion(out, Region);
            AddLine(out, u"SetControl = ", Control);
            AddLine(out, u"SetLoyalty = ", Loyalty);
            if (Colonial != u"0") AddLine(out, u"ColonialPen = ", Colonial);
            if (ColStatus && *ColStatus != kNull) AddLine(out, u"ColStatus = ", *ColStatus);
        };
        other(Faction2, Control2, Loyalty2, Colonial2, &ColStatus2);
        other(Faction3, Control3, Loyalty3, Colonial3, nullptr);
        if (cuFaction != Faction1) {
            cuFaction = Faction1;
            SelectFaction(out, Faction1);
            SelectRegion(out, Region);
        }

        // Region properties.
        if (Transport != u"0") AddLine(out, u"Transport = ", Transport);
        if (Development != u"0") AddLine(out, u"Development = ", Development);
        if (Number(RegionStyle) >= 0) AddLine(out, u"RegionStyle = ", RegionStyle);

        // Population.
        if (PopTotal != u"0") AddLine(out, u"SetPopTotalRaw = ", PopTotal);
        if (Militancy != u"0") AddLine(out, u"PopMilitancyPerc = ", CappedPerc(Militancy));
        if (Content != u"0") AddLine(out, u"PopContentPerc = ", CappedPerc(Content));
        if (Aristos != u"0") AddLine(out, u"SetAristosPercRaw = ", Aristos);
        if (Upper != u"0") AddLine(out, u"SetUpperPercRaw = ", Upper);
        if (Middle != u"0") AddLine(out, u"SetMiddlePercRaw = ", Middle);
        if (Workers != u"0") AddLine(out, u"SetWorkersPercRaw = ", Workers);
        if (Peasants != u"0") AddLine(out, u"SetPeasantsPercRaw = ", Peasants);
        if (Serviles != u"0") AddLine(out, u"SetServilesPercRaw = ", Serviles);
        if (Education != u"0") AddLine(out, u"PopEducationPerc = ", Education);
        if (Religion != u"0") AddLine(out, u"ChgPopReligions = ", Religion);
        if (Ethnics != u"0") AddLine(out, u"ChgPopEthnics = ", Ethnics);

        // Structures; this format has no village.
        if (Number(CityLevel) > 0) AddStruc(out, u"City", CityName, CityLevel);
        if (!CityName.empty()) AddLine(out, u"PlannedCityName = ", CityName);
        if (Number(FortLevel) != 0) AddStruc(out, u"Fort", FortName, FortLevel);
        if (PortLevel != u"0") AddStruc(out, u"Port", u"_genName", PortLevel);

        // Resource sites and exploration.
        AddResources(out, res, KnownRes);
        if (Explored == u"1")
            AddLine(out, u"SetKnownRegions     = $", Region);
        else if (Explored == u"0")
            AddLine(out, u"SetUnknownRegions     = $", Region);
    }
    if (set.cbExplo) out.Add(u"SetAllRegionsToDefaultOwner");
    return EndWithPlainName(FileName);
}

Outputs RunCitiesAdv(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    return ExtractCitiesAdv(rows, CitiesAdvSettings(settings), ctx);
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "regions-adv";
    g.button = "btCitiesAdv";
    g.caption = u"Extract KTR/PXD+";
    g.handler = "btCitiesAdvClick";
    g.settings.push_back({"cbExplo", u"Add explo commands (KTR)", u"0", SettingKind::Check,
                          u"Opens the script with SetRegionsAllKnown and closes it with SetAllRegionsToDefaultOwner"});
    g.settings.push_back({"cbResources5", u"Add basic resourcesx5 (DRB)", u"0", SettingKind::Check,
                          u"Five asset columns (Supply, Ammo, Money, WSU, Conscripts) follow VP; later columns move "
                          u"five places to the right"});
    g.texts.push_back({PageText::Kind::Label, "lbAdvFormat", u"Adv format (KTR,PXD,MOL,DRB)"});
    g.run = RunCitiesAdv;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
