// "Regions.CSV", advanced format: the region set-up script from a sheet of fixed layout, with up to
// three factions, population, resource sites and exploration.
#include "RegionsCommon.h"

#include <algorithm>
#include <array>
#include <vector>

namespace rs {

using namespace std::string_view_literals;

using namespace regions;

namespace {

// Writes a region set-up script from a sheet whose columns are fixed in tables, apart from one
// option that inserts five asset columns. For each row a reader copies views of the fields into
// one reused record, and a writer turns that record into lines. The writer remembers the faction
// and region selected last, across rows. It selects first, then writes each faction's control, and
// returns to the first faction before the region's properties, so those follow the owner's
// selection. The output name is found before the walk, and a second option puts one command before
// all rows and one after them.
struct CitiesAdvSettings {
    bool cbResources5 = false;
    bool cbExplo = false;

    explicit CitiesAdvSettings(const Settings& s)
        : cbResources5(s.Checked("cbResources5")), cbExplo(s.Checked("cbExplo")) {}
};

// The merchandises in the order their lines are written.
enum Mer {
    // The values count from 0 and index kMerAlias, MerKeys and Row::res, so a new merchandise
    // needs its alias at the same place and an entry in kSheetOrder. An array left one entry short
    // would still compile.
    Cereals,
    Rice,
    Coal,
    Rubber,
    Iron,
    Minerals,
    Nitrates,
    Tea,
    Coffee,
    TropFruits,
    Cattle,
    Sugar,
    Fruits,
    Fish,
    Tobacco,
    Wool,
    Cotton,
    Wood,
    Oil,
    Dyes,
    Silk,
    Opium,
    Gold,
    Gems,
    // Not a merchandise but their number, 24, which sizes the arrays and ends the loops.
    kMerCount
};

constexpr std::array<std::string_view, kMerCount> kMerAlias = {
    "merCereals"sv,  "merRice"sv, "merCoal"sv,    "merRubber"sv,         "merIron"sv,   "merMinerals"sv,
    "merNitrates"sv, "merTea"sv,  "merCoffee"sv,  "merTropicalFruits"sv, "merCattle"sv, "merSugar"sv,
    "merFruits"sv,   "merFish"sv, "merTobacco"sv, "merWool"sv,           "merCotton"sv, "merWood"sv,
    "merOil"sv,      "merDyes"sv, "merSilk"sv,    "merOpium"sv,          "merGold"sv,   "merGems"sv};

// The order in which the sheet holds them.
constexpr std::array<Mer, kMerCount> kSheetOrder = {Cereals,  Fish,    Rice,     Cattle, Wood,   Iron,
                                                    Wool,     Cotton,  Fruits,   Tea,    Coffee, TropFruits,
                                                    Sugar,    Tobacco, Silk,     Dyes,   Opium,  Coal,
                                                    Minerals, Rubber,  Nitrates, Oil,    Gold,   Gems};

// Each merchandise's two keys, "ChgResSites     = $merCereals|" and its discovery key.
struct MerKeys {
    std::array<std::string, kMerCount> site, discover;
    MerKeys() {
        for (int m = 0; m < kMerCount; ++m) {
            site[m] = "ChgResSites     = $" + std::string(kMerAlias[m]) + "|";
            discover[m] = "DiscoverResSites     = $" + std::string(kMerAlias[m]) + "|";
        }
    }
};

// KnownRes chooses the form. With "-1" each resource field carries its own discovered amount; with
// NULL only the sites are written; with other text the sites are followed by a single discovery
// line holding that text.
void AddResources(ByteLines& out, const std::array<std::u16string_view, kMerCount>& res, std::u16string_view KnownRes) {
    // Built on the first call and constant afterwards, so the 48 keys are not put together again
    // for each row.
    static const MerKeys keys;
    if (KnownRes != u"-1"sv) {
        for (int m = 0; m < kMerCount; ++m)
            if (res[m] != u"0"sv) out.Add(keys.site[m], res[m]);
        if (KnownRes != kNull) out.Add("DiscoverResSites     = "sv, KnownRes);
        return;
    }
    for (int m = 0; m < kMerCount; ++m) {
        if (res[m] == u"0"sv) continue;
        size_t pos = 0;
        // The first part is the known amount and the second the full one. "2|5" writes a site line
        // with 5 and a discovery line with 2. If the second part is empty the first serves for
        // both, so a known 3 gives 3 in each line.
        const std::u16string_view tempResKnown = NextField(res[m], pos, u'|'),
                                  tempResValue = NextField(res[m], pos, u'|');
        out.Add(keys.site[m], tempResValue.empty() ? tempResKnown : tempResValue);
        out.Add(keys.discover[m], tempResKnown);
    }
}

// One row's values, by the names of their columns.
struct Row {
    // All members are views of the row last read and must not be kept beyond it.
    std::u16string_view Region, Transport, Development, CityName, CityLevel, PortLevel, FortName, FortLevel,
        RegionStyle, BlockState, VP, Supply, Ammo, Money, WSU, Conscripts, DeJure, PopTotal, Militancy, Content,
        Aristos, Upper, Middle, Workers, Peasants, Serviles, Education, Religion, Ethnics, Faction1, Loyalty1, Control1,
        Colonial1, ColStatus1, Faction2, Loyalty2, Control2, Colonial2, ColStatus2, Faction3, Loyalty3, Control3,
        Colonial3, KnownRes, Explored;
    // Indexed by Mer, not by position in the sheet; RowReader does the translation.
    std::array<std::u16string_view, kMerCount> res;
};

// The sheet's layout: each value's column. With the five asset columns (cbResources5) they follow VP,
// and every later column moves five places to the right. Columns 5, 6, 16, 26, 27 and 45 are read by nothing.
struct Column {
    std::u16string_view Row::*value;
    int col;
};
// Columns up to this one stay in place when the asset columns are present.
constexpr int kLastBeforeAssets = 14;  // VP
// Must equal the number of entries in kAssets.
constexpr int kAssetShift = 5;
constexpr Column kLayout[] = {
    {&Row::Region, 2},       {&Row::Transport, 3},   {&Row::Development, 4}, {&Row::CityName, 7},
    {&Row::CityLevel, 8},    {&Row::PortLevel, 9},   {&Row::FortName, 10},   {&Row::FortLevel, 11},
    {&Row::RegionStyle, 12}, {&Row::BlockState, 13}, {&Row::VP, 14},         {&Row::DeJure, 15},
    {&Row::PopTotal, 17},    {&Row::Militancy, 18},  {&Row::Content, 19},    {&Row::Aristos, 20},
    {&Row::Upper, 21},       {&Row::Middle, 22},     {&Row::Workers, 23},    {&Row::Peasants, 24},
    {&Row::Serviles, 25},    {&Row::Education, 28},  {&Row::Religion, 29},   {&Row::Ethnics, 30},
    {&Row::Faction1, 31},    {&Row::Loyalty1, 32},   {&Row::Control1, 33},   {&Row::Colonial1, 34},
    {&Row::ColStatus1, 35},  {&Row::Faction2, 36},   {&Row::Loyalty2, 37},   {&Row::Control2, 38},
    {&Row::Colonial2, 39},   {&Row::ColStatus2, 40}, {&Row::Faction3, 41},   {&Row::Loyalty3, 42},
    {&Row::Control3, 43},    {&Row::Colonial3, 44},  {&Row::KnownRes, 70},   {&Row::Explored, 71},
};
// Only with cbResources5, at these columns.
constexpr Column kAssets[] = {
    {&Row::Supply, 15}, {&Row::Ammo, 16}, {&Row::Money, 17}, {&Row::WSU, 18}, {&Row::Conscripts, 19},
};
// Without assets the 24 resources fill columns 46 to 69, just before KnownRes at 70; with them
// they fill 51 to 74 and KnownRes is at 75.
constexpr int kFirstResource = 46;  // then one column each, in kSheetOrder

// Where each value of a row comes from with or without the asset columns, worked out once.
class RowReader {
public:
    // Stores the address of each member of r with its column, so r must stay where it is for as
    // long as the reader is used.
    RowReader(bool assets, Row& r) : row_(r) {
        // With assets, VP stays at 14 and DeJure moves from 15 to 20; without them both keep the
        // column in the table.
        const auto at = [&](int col) { return assets && col > kLastBeforeAssets ? col + kAssetShift : col; };
        for (const Column& c : kLayout) cells_.push_back({&(r.*c.value), at(c.col)});
        // These columns are taken as they stand, since they are the ones inserted; shifting them
        // would read the fields that follow.
        for (const Column& c : kAssets)
            if (assets) cells_.push_back({&(r.*c.value), c.col});
        // For k = 1 the sheet holds Fish, so column 47 (52 with assets) goes to res[Fish], which
        // is index 13.
        for (size_t k = 0; k < kSheetOrder.size(); ++k)
            cells_.push_back({&r.res[kSheetOrder[k]], at(kFirstResource + static_cast<int>(k))});
    }
    // A copy would still point into the Row of the original.
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The row's values, viewing f; without the asset columns their values stay empty.
    const Row& Read(const Fields& f) {
        for (const Cell& c : cells_) *c.value = f[c.col];
        return row_;
    }

private:
    struct Cell {
        std::u16string_view* value;
        int col;
    };
    Row& row_;
    std::vector<Cell> cells_;
};

// Lines written when their value is not "0", in this order; percentages above 100 are written as 100.
struct ZeroLess {
    std::u16string_view Row::*value;
    std::string_view key;
    bool capped = false;
};
// Kept apart from kPopulation because the RegionStyle line is written between the two groups.
constexpr ZeroLess kProperties[] = {{&Row::Transport, "Transport = "sv}, {&Row::Development, "Development = "sv}};
constexpr ZeroLess kPopulation[] = {
    {&Row::PopTotal, "SetPopTotalRaw = "sv},      {&Row::Militancy, "PopMilitancyPerc = "sv, true},
    {&Row::Content, "PopContentPerc = "sv, true}, {&Row::Aristos, "SetAristosPercRaw = "sv},
    {&Row::Upper, "SetUpperPercRaw = "sv},        {&Row::Middle, "SetMiddlePercRaw = "sv},
    {&Row::Workers, "SetWorkersPercRaw = "sv},    {&Row::Peasants, "SetPeasantsPercRaw = "sv},
    {&Row::Serviles, "SetServilesPercRaw = "sv},  {&Row::Education, "PopEducationPerc = "sv},
    {&Row::Religion, "ChgPopReligions = "sv},     {&Row::Ethnics, "ChgPopEthnics = "sv},
};

template <size_t N>
void AddUnlessZero(ByteLines& out, const Row& r, const ZeroLess (&lines)[N]) {
    for (const ZeroLess& l : lines) {
        const std::u16string_view v = r.*l.value;
        if (v == u"0"sv) continue;
        // A capped value passes through Number, so "130" is written as 100; the others are copied
        // as text.
        if (l.capped) out.Add(l.key, ITS(std::min(Number(v), 100)));
        else out.Add(l.key, v);
    }
}

// The writer of one sheet: the faction and region selected last.
class CitiesAdvWriter {
public:
    explicit CitiesAdvWriter(ByteLines& out) : out_(out) {}

    struct State {
        std::u16string faction, region;
        bool operator==(const State&) const = default;
    };
    // Returns copies, so a state taken here does not change while the writer goes on.
    State Where() const { return {faction_, region_}; }
    void From(const State& s) {
        faction_ = s.faction;
        region_ = s.region;
    }

    // Writes a row; false for the row that ends the sheet.
    bool Add(const Row& r) {
        // An empty region ends the sheet as NULL does, and is tested before anything is written.
        if (r.Region == kNull || r.Region.empty()) return false;
        AddRegion(r);
        // A region without an owner keeps the lines from AddRegion, and the walk goes on to the
        // next row.
        if (r.Faction1 == kNull) return true;
        AddFactions(r);
        AddProperties(r);
        return true;
    }

private:
    void AddRegion(const Row& r) {
        if (r.Faction1 != kNull && !EqualBytes(r.Faction1, faction_)) {
            faction_ = r.Faction1;
            SelectFaction(out_, r.Faction1);
        }
        if (!EqualBytes(r.Region, region_)) {
            region_ = r.Region;
            out_.Add({});
            SelectRegion(out_, r.Region);
        }
        if (r.BlockState != u"0"sv) out_.Add("BlockState = "sv, r.BlockState);
        if (Number(r.VP) > 0) out_.Add("VP = "sv, r.VP);
        if (r.DeJure != kNull) out_.Add("SetDeJure = "sv, r.DeJure);
        // One positive value brings out the whole line. This sheet has no power column, so a fixed
        // 0 holds the third place and keeps Money, WSU and Conscripts in theirs.
        if (Number(r.Supply) > 0 || Number(r.Ammo) > 0 || Number(r.Money) > 0 || Number(r.WSU) > 0 ||
            Number(r.Conscripts) > 0)
            out_.AddJoined("ChangeAssetsProd = "sv, {r.Supply, r.Ammo, u"0"sv, r.Money, r.WSU, r.Conscripts});
    }

    // Relies on AddRegion having just selected Faction1 and the region, so the first faction's
    // lines need no selection of their own.
    void AddFactions(const Row& r) {
        out_.Add("SetControl = "sv, r.Control1);
        out_.Add("SetLoyalty = "sv, r.Loyalty1);
        if (r.Colonial1 != u"0"sv) out_.Add("ColonialPen = "sv, r.Colonial1);
        if (r.ColStatus1 != kNull) out_.Add("ColStatus = "sv, r.ColStatus1);
        // The third has no colonial status column.
        AddOtherFaction(r, r.Faction2, r.Control2, r.Loyalty2, r.Colonial2, &r.ColStatus2);
        // faction_ may be Faction2 by now, so a third faction that repeats the second is skipped.
        AddOtherFaction(r, r.Faction3, r.Control3, r.Loyalty3, r.Colonial3, nullptr);
        // Goes back to the owner if another faction was selected, so that the lines of
        // AddProperties follow its selection. It also lets the next row with the same Faction1 do
        // without a new SelectFaction.
        if (!EqualBytes(faction_, r.Faction1)) {
            faction_ = r.Faction1;
            SelectFaction(out_, r.Faction1);
            SelectRegion(out_, r.Region);
        }
    }

    void AddOtherFaction(const Row& r, std::u16string_view Faction, std::u16string_view Control,
                         std::u16string_view Loyalty, std::u16string_view Colonial,
                         const std::u16string_view* ColStatus) {
        if (EqualBytes(Faction, faction_) || Faction == kNull) return;
        faction_ = Faction;
        SelectFaction(out_, Faction);
        SelectRegion(out_, r.Region);
        out_.Add("SetControl = "sv, Control);
        out_.Add("SetLoyalty = "sv, Loyalty);
        if (Colonial != u"0"sv) out_.Add("ColonialPen = "sv, Colonial);
        // A null pointer means there is no such column, so it is tested before the value is read.
        if (ColStatus && *ColStatus != kNull) out_.Add("ColStatus = "sv, *ColStatus);
    }

    void AddProperties(const Row& r) {
        AddUnlessZero(out_, r, kProperties);
        if (Number(r.RegionStyle) >= 0) out_.Add("RegionStyle = "sv, r.RegionStyle);
        AddUnlessZero(out_, r, kPopulation);

        // Structures; this format has no village.
        if (Number(r.CityLevel) > 0) AddStruc(out_, "City"sv, r.CityName, r.CityLevel);
        // Does not depend on the level: a name with level 0 gives this line alone, a name with
        // level 2 gives the City block and this line.
        if (!r.CityName.empty()) out_.Add("PlannedCityName = "sv, r.CityName);
        if (Number(r.FortLevel) != 0) AddStruc(out_, "Fort"sv, r.FortName, r.FortLevel);
        if (r.PortLevel != u"0"sv) AddStruc(out_, "Port"sv, u"_genName"sv, r.PortLevel);

        // Resource sites and exploration.
        AddResources(out_, r.res, r.KnownRes);
        // Any other text in the field writes neither command.
        if (r.Explored == u"1"sv) out_.Add("SetKnownRegions     = $"sv, r.Region);
        else if (r.Explored == u"0"sv) out_.Add("SetUnknownRegions     = $"sv, r.Region);
    }

    ByteLines& out_;
    std::u16string faction_, region_;
};

// The rows into the script, up to the row that ends the sheet.
class CitiesAdvWalk {
public:
    using State = CitiesAdvWriter::State;
    // writer_ refers to out_ and reader_ points into r_, so both targets are declared, and
    // therefore constructed, before their users.
    CitiesAdvWalk(const std::vector<OutputWriter*>& outs, bool assets)
        : out_(*outs[0]), writer_(out_), reader_(assets, r_) {}
    int Rows(const Sheet& rows, int from, int to, bool walked) {
        return WalkRows(rows, from, to, walked, out_, row_, f_,
                        [&](const Fields& f) { return writer_.Add(reader_.Read(f)); });
    }
    State Where() const { return writer_.Where(); }
    void From(const State& s) { writer_.From(s); }
    void Send() { out_.Send(); }

private:
    ByteLines out_;
    CitiesAdvWriter writer_;
    Row r_;
    RowReader reader_;
    std::u16string row_;
    Fields f_;
};

void ExtractCitiesAdv(const Sheet& slCSVFile, const CitiesAdvSettings& set, RunContext& ctx) {
    pieces::InPieces<CitiesAdvWalk, bool> walk(slCSVFile, 1, 1, set.cbResources5);
    // The region is field 2 whatever the x5 columns; NULL or empty ends the sheet.
    const std::u16string FileName = ScriptName(slCSVFile, 2, walk.Parts(), [](std::u16string_view Region) {
        // Must stay the same test as in CitiesAdvWriter::Add, so that the scan for the name and
        // the walk stop at the same row.
        return Region == kNull || Region.empty();
    });
    // Opened here and not inside the walk's argument because the two exploration commands go to
    // the same writer, one before the first row's lines and one after the last.
    OutputWriter& file = ctx.StreamNamedBySheet(FileName, kDefaultFileName);
    if (set.cbExplo) file.Add(u"SetRegionsAllKnown"sv);
    walk.Walk({&file});
    if (set.cbExplo) file.Add(u"SetAllRegionsToDefaultOwner"sv);
    RequirePlainFileName(FileName);
}

void RunCitiesAdv(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    ExtractCitiesAdv(rows, CitiesAdvSettings(settings), ctx);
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
