// "Regions.CSV", basic format: the region set-up script from a sheet whose columns the page sets.
#include "RegionsCommon.h"

namespace rs {

using namespace std::string_view_literals;

using namespace regions;

namespace {

// Writes a region set-up script from a sheet, where the column of each value read comes from the
// page's settings. A run first scans the sheet for the output name, then walks the rows and turns
// each region row into script lines. The rows share one small state, the faction and region
// selected last, so a selection line is written on a change and not for every row. Order matters
// within a row: selections come first, then the first faction's values and structures, then the
// second faction. A region field of NULL stops both the scan and the walk.
struct CitiesSettings {
    int edRegion, edTransport, edCivLevel, edFaction1, edControl1, edInsurgent, edFaction2, edControl2, edCityName,
        edCityLevel, edPortLevel, edVP, edBlockState, edSupply_City, edAmmo_City, edPower_City, edMoney_City,
        edWSU_City, edConscript_City, edFortName, edFortLevel, edCityStyle;

    explicit CitiesSettings(const Settings& s)
        : edRegion(s.Number("edRegion")),
          edTransport(s.Number("edTransport")),
          edCivLevel(s.Number("edCivLevel")),
          edFaction1(s.Number("edFaction1")),
          edControl1(s.Number("edControl1")),
          edInsurgent(s.Number("edInsurgent")),
          edFaction2(s.Number("edFaction2")),
          edControl2(s.Number("edControl2")),
          edCityName(s.Number("edCityName")),
          edCityLevel(s.Number("edCityLevel")),
          edPortLevel(s.Number("edPortLevel")),
          edVP(s.Number("edVP")),
          edBlockState(s.Number("edBlockState")),
          edSupply_City(s.Number("edSupply_City")),
          edAmmo_City(s.Number("edAmmo_City")),
          edPower_City(s.Number("edPower_City")),
          edMoney_City(s.Number("edMoney_City")),
          edWSU_City(s.Number("edWSU_City")),
          edConscript_City(s.Number("edConscript_City")),
          edFortName(s.Number("edFortName")),
          edFortLevel(s.Number("edFortLevel")),
          edCityStyle(s.Number("edCityStyle")) {}
};

// The walk's state: the faction and region selected last.
struct Selection {
    // Own strings, not views, because the row buffer they are copied from is overwritten when the
    // next row is read. Both start empty.
    std::u16string cuFaction, cuRegion;
    bool operator==(const Selection&) const = default;
};

// The lines of one data row.
void AddRow(ByteLines& out, const Fields& f, const CitiesSettings& set, Selection& sel) {
    const std::u16string_view Region = f[set.edRegion], Transport = f[set.edTransport], CivLevel = f[set.edCivLevel],
                              Faction1 = f[set.edFaction1], Control1 = f[set.edControl1], Loyalty1 = f[set.edInsurgent],
                              Faction2 = f[set.edFaction2], Control2 = f[set.edControl2], CityName = f[set.edCityName],
                              CityLevel = f[set.edCityLevel], PortLevel = f[set.edPortLevel], VP = f[set.edVP],
                              BlockStat = f[set.edBlockState], Supply = f[set.edSupply_City], Ammo = f[set.edAmmo_City],
                              Power = f[set.edPower_City], Money = f[set.edMoney_City], WSU = f[set.edWSU_City],
                              Conscript = f[set.edConscript_City], FortName = f[set.edFortName],
                              FortLevel = f[set.edFortLevel], CityStyle = f[set.edCityStyle];
    std::u16string &cuFaction = sel.cuFaction, &cuRegion = sel.cuRegion;

    // A NULL faction leaves the selection as it is. Rows with factions A, NULL, A write
    // SelectFaction once; had the first row also named B as its second faction, the third row
    // would select A again.
    if (Faction1 != kNull && !EqualBytes(Faction1, cuFaction)) {
        cuFaction = Faction1;
        SelectFaction(out, Faction1);
    }
    if (!EqualBytes(Region, cuRegion)) {
        cuRegion = Region;
        out.Add({});
        SelectRegion(out, Region);
    }
    out.Add("BlockState = "sv, BlockStat);
    // Without a first faction the row ends here: structures, production and levels are skipped
    // even when their fields are filled.
    if (Faction1 == kNull) return;

    out.Add("SetControl = "sv, Control1);
    out.Add("SetLoyalty = "sv, Loyalty1);
    // Level 0 gives no block. A level of "-1" is a marker, not a level, so it becomes a Village of
    // level 1, while "3" gives a City of level 3.
    if (Number(CityLevel) != 0) {
        if (CityLevel == u"-1"sv) AddStruc(out, "Village"sv, CityName, u"1"sv);
        else AddStruc(out, "City"sv, CityName, CityLevel);
    }
    if (Number(FortLevel) != 0) AddStruc(out, "Fort"sv, FortName, FortLevel);
    // The sheet has no column for a port's name, so each port gets the same fixed text. The level
    // is compared as text, unlike the city and fort levels.
    if (PortLevel != u"0"sv) AddStruc(out, "Port"sv, u"_genName"sv, PortLevel);
    // At this point cuFaction equals Faction1, so a second faction that repeats the first is
    // skipped. The region is selected again under the new faction although cuRegion has not
    // changed. cuFaction keeps Faction2, which is what the next row is compared with.
    if (!EqualBytes(Faction2, cuFaction) && Faction2 != kNull) {
        cuFaction = Faction2;
        SelectFaction(out, Faction2);
        SelectRegion(out, Region);
        out.Add("SetControl = "sv, Control2);
        // The second faction gets the remainder of 100: a Loyalty1 of 70 gives 30 here. The LL
        // makes the subtraction 64-bit, so no int from Number can overflow it.
        out.Add("SetLoyalty = "sv, ITS(100LL - Number(Loyalty1)));
    }
    if (Number(VP) > 0) out.Add("VP = "sv, VP);
    // Style 0 is a real style and is written; a negative number writes no line.
    if (Number(CityStyle) >= 0) out.Add("CityStyle = "sv, CityStyle);
    // One positive value is enough for the line, which then carries all six in this fixed order.
    // With Money 5 and the rest 0 the values are 0, 0, 0, 5, 0, 0.
    if (Number(Supply) > 0 || Number(Ammo) > 0 || Number(Power) > 0 || Number(Money) > 0 || Number(WSU) > 0 ||
        Number(Conscript) > 0)
        out.AddJoined("ChangeAssetsProd = "sv, {Supply, Ammo, Power, Money, WSU, Conscript});
    out.Add("CivLevel = "sv, CivLevel);
    out.Add("Transport = "sv, Transport);
}

// The rows into the script; a row whose region is NULL ends the sheet.
class CitiesWalk {
public:
    using State = Selection;
    CitiesWalk(const std::vector<OutputWriter*>& outs, const CitiesSettings& set) : out_(*outs[0]), set_(set) {}
    // The NULL test comes before AddRow, so the row that ends the sheet adds no lines and leaves
    // the selection untouched.
    int Rows(const Sheet& rows, int from, int to, bool walked) {
        return WalkRows(rows, from, to, walked, out_, row_, f_, [&](const Fields& f) {
            if (f[set_.edRegion] == kNull) return false;
            AddRow(out_, f, set_, sel_);
            return true;
        });
    }
    const State& Where() const { return sel_; }
    // Replaces the selection, so that a walk starting further down the sheet can go on from what
    // another walk's Where() reported.
    void From(const State& s) { sel_ = s; }
    void Send() { out_.Send(); }

private:
    ByteLines out_;
    const CitiesSettings& set_;
    Selection sel_;
    std::u16string row_;
    Fields f_;
};

// The name must be known before the stream is opened, hence the scan before the walk. Its end test
// has to match the one in Rows, or a SCRIPTNAME row below the end of the sheet could name the
// file.
void ExtractCities(const Sheet& slCSVFile, const CitiesSettings& set, RunContext& ctx) {
    pieces::InPieces<CitiesWalk, CitiesSettings> walk(slCSVFile, 1, 1, set);
    const std::u16string FileName = ScriptName(slCSVFile, set.edRegion, walk.Parts(),
                                               [](std::u16string_view Region) { return Region == kNull; });
    walk.Walk({&ctx.StreamNamedBySheet(FileName, kDefaultFileName)});
    RequirePlainFileName(FileName);
}

// The temporary settings live until ExtractCities returns, which the walk needs because it keeps
// only a reference to them.
void RunCities(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    ExtractCities(rows, CitiesSettings(settings), ctx);
}

GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "regions";
    g.button = "btCities";
    g.caption = u"Extract Script";
    g.handler = "btCitiesClick";
    const SettingKind col = SettingKind::Column;
    // The ids must match the names CitiesSettings asks for. The default columns leave out 5 and 6.
    g.settings = {
        {"edUID", u"UID", u"1", col, u"Column of the region's UID (not read by the script)"},
        {"edRegion", u"Region", u"2", col, u"Column of the region alias; NULL ends the sheet"},
        {"edTransport", u"Trspt Level", u"3", col, u"Column of the transport level"},
        {"edCivLevel", u"Civ Level", u"4", col, u"Column of the civilisation level"},
        {"edFaction1", u"Faction1", u"7", col, u"Column of the faction that holds the region; NULL for none"},
        {"edControl1", u"Control1", u"8", col, u"Column of the control of Faction1"},
        {"edInsurgent", u"Insurgent", u"9", col,
         u"Column of the loyalty to Faction1; Faction2 receives 100 minus this number"},
        {"edFaction2", u"Faction2", u"10", col, u"Column of the second faction; NULL for none"},
        {"edControl2", u"Control2", u"11", col, u"Column of the control of Faction2"},
        {"edCityName", u"City Name", u"12", col, u"Column of the name of the city or village"},
        {"edCityLevel", u"City Level", u"13", col, u"Column of the city level; 0 for no city, -1 for a village"},
        {"edPortLevel", u"Port Level", u"14", col, u"Column of the port level; 0 for no port"},
        {"edVP", u"VP", u"15", col, u"Column of the victory points"},
        {"edBlockState", u"BlockState", u"16", col, u"Column of the block state of the region"},
        {"edSupply_City", u"Supply", u"17", col, u"Column of the supply production"},
        {"edAmmo_City", u"Ammo", u"18", col, u"Column of the ammo production"},
        {"edPower_City", u"Power", u"19", col, u"Column of the power production"},
        {"edMoney_City", u"Money", u"20", col, u"Column of the money production"},
        {"edWSU_City", u"WSU", u"21", col, u"Column of the WSU production"},
        {"edConscript_City", u"Conscript", u"22", col, u"Column of the conscript production"},
        {"edFortName", u"Fort Name", u"23", col, u"Column of the name of the fort"},
        {"edFortLevel", u"Fort Level", u"24", col, u"Column of the fort level; 0 for no fort"},
        {"edCityStyle", u"City Style", u"25", col, u"Column of the city style; a negative number for none"},
    };
    g.texts.push_back({PageText::Kind::Label, "lbBasicFormat", u"Basic Format"});
    g.texts.push_back({PageText::Kind::Label, "lbOnlyBasicFormat", u"<----- Only for Basic format"});
    g.run = RunCities;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
