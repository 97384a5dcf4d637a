#pragma once
// "Setup, Events": a scenario sheet, one command per row, into one scenario script.
// Shared by the reader (ScenarioScript.cpp), the event commands (ScenarioEvents.cpp) and
// the creation blocks (ScenarioUnits.cpp).
#include "ByteLines.h"
#include "Generator.h"
#include "text/QMProcUtils.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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

// One output, streamed: the script, under the page's file name or the one the sheet gives.
void MakeScenarioScript(const Sheet& rows, const ScenarioScriptSettings& settings, RunContext& ctx);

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

// The script as the walk makes it. Each line goes to the file once nothing can change it any
// more: the tidy after a row may take back a last "NULL = NULL" line, again and again, and put
// an empty line before a last line that starts an event. So the last line that is not such a
// line (the anchor), and those after it, are held; a line of another kind lets everything
// before it go. Lines of ASCII wait as their bytes; an anchor of other characters waits as its
// text, nothing before it waiting.
class ScriptLines {
public:
    static constexpr size_t kMaxParts = 16;

    // limit: the lines the script may hold at any moment.
    ScriptLines(OutputWriter& out, long long limit);
    // A new last line, the parts joined (at most kMaxParts).
    void Add(const std::u16string_view* parts, size_t count);
    long long Count() const { return lines_.Count() + (wide_ ? 1 : 0); }
    // After each row: a last "NULL = NULL" line goes, then a last line that starts an event gets
    // an empty line before it. A last line of another kind is settled.
    void EndRow();
    // Writes the lines that waited.
    void WriteHeld();

    // ---- For a script made in pieces: what later rows may still change.
    struct Tail {
        ByteLines::Waiting waiting;
        bool hasAnchor = false, wide = false;
        std::u16string wideAnchor;
        size_t nulls = 0;
        bool operator==(const Tail&) const = default;
    };
    // Hands on the lines that may go; what is left waits in the tail.
    Tail Settle();
    // Goes on from a tail of another script, in place of its own.
    void Continue(const Tail& t);
    // The most lines counted at a test of the limit since ResetPeak.
    long long Peak() const { return peak_; }
    void ResetPeak() { peak_ = 0; }

private:
    void Room();
    bool StartsEvent() const;
    // Out of line, so that Add stays small.
    [[gnu::noinline]] void AddWide(const std::u16string_view* parts, size_t count);
    void WriteWideAnchor();

    ByteLines lines_;
    long long limit_;
    bool hasAnchor_ = false;
    bool wide_ = false;  // the anchor is wideAnchor_, and only lines after it wait as bytes
    std::u16string wideAnchor_;
    size_t nulls_ = 0;  // "NULL = NULL" lines after the anchor
    long long peak_ = 0;
};

struct Walk {
    ScriptLines Script;
    std::u16string cuFaction;
    std::u16string cuRegion;
};

using Handler = void (*)(Row&, Walk&);

inline bool IsNull(std::u16string_view v) { return EqualBytes(v, std::u16string_view(u"NULL", 4)); }

// Appends the concatenation of the parts as one line.
void Add(Walk& w, std::initializer_list<std::u16string_view> parts);
// Appends head + the items (at most eight) joined with "|".
void AddList(Walk& w, std::u16string_view head, std::initializer_list<std::u16string_view> items);
inline void AddEmpty(Walk& w) { Add(w, {}); }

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
