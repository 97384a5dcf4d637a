// The scenario script end to end: a sheet through the registry and the frame to the saved file.
#include "generators/ScenarioScript.h"
#include "support/InPieces.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace rs;
using rs::test::Crlf;
using rs::test::SettingList;
using rs::test::TempDir;

namespace {

// One sheet row in the page's default columns; every cell defaults to "NULL".
struct Cells {
    std::string Faction = "NULL", Name = "NULL", Alias = "NULL", Param0 = "NULL", Arrival = "NULL", Removal = "NULL",
                Fixed = "NULL", Region = "NULL", Entrenched = "NULL", InFort = "NULL";
};
std::string C(const Cells& c) {
    return c.Faction + ";" + c.Name + ";" + c.Alias + ";" + c.Param0 + ";" + c.Arrival + ";" + c.Removal + ";" +
           c.Fixed + ";" + c.Region + ";" + c.Entrenched + ";" + c.InFort;
}

// Two header lines that would write something (and rename the file) if they were read.
const std::vector<std::string> kHeader = {
    "NationTag;Name;Alias;Param0;Arrival;Removal;Fixed;RegionUID;Entrenched;InFort",
    "RED;Header;SCENNAME;Header.inc;NULL;NULL;NULL;R1;NULL;NULL",
};

// The sheet's lines through the scenario script.
rs::test::SheetRun Translate(const std::vector<std::string>& lines, const SettingList& settings = {}) {
    return rs::test::RunOnSheet("scenario", rs::test::Ansi(Crlf(lines)), settings);
}

// The script that the rows give after the default header, in "Script.ini".
std::string Script(const std::vector<std::string>& rows, const SettingList& settings = {}) {
    std::vector<std::string> lines = kHeader;
    lines.insert(lines.end(), rows.begin(), rows.end());
    return rs::test::OnlyFile(Translate(lines, settings), "Script.ini");
}

struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> expected;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Script(c.rows), Crlf(c.expected)) << c.what;
}

TEST(ScenarioScript, WorkedExampleStartEvent) {
    const std::string ev = C(
        {.Faction = "RED", .Name = "Ev1", .Alias = "STARTEVENT", .Param0 = "5", .Arrival = "FULL", .Region = "R7"});
    const std::string ev2 = C(
        {.Faction = "RED", .Name = "Ev2", .Alias = "STARTEVENT", .Param0 = "6", .Arrival = "line", .Region = "R7"});
    EXPECT_EQ(Script({ev, ev2}), Crlf({
                                     "",
                                     "SelectFaction = RED",
                                     "SelectRegion = R7",
                                     "",
                                     "SelectFaction = RED",
                                     "SelectRegion = R7",
                                     "",
                                     "StartEvent = Ev1|5|2|NULL|NULL|R7|NULL",
                                     "",
                                     "SelectFaction = RED",
                                     "SelectRegion = R7",
                                     "",
                                     "StartEvent = Ev2|6|1|NULL|NULL|R7|NULL",
                                 }));
}

TEST(ScenarioScript, WorkedExampleGroupAndUnit) {
    // The first row only makes RED and R7 current.
    const std::string select = C({.Faction = "RED", .Region = "R7"});
    const std::string group = "RED;Army1;GROUP;LAND;OFF;NULL;NULL;R7;2;1";
    const std::string unit = "RED;NULL;uni_Inf;3;2;NULL;NULL;R7;NULL;NULL";
    EXPECT_EQ(Script({select, group, unit}), Crlf({
                                                 "",
                                                 "SelectFaction = RED",
                                                 "SelectRegion = R7",
                                                 "",
                                                 "SelectRegion = R7",
                                                 "",
                                                 "SelectFaction = RED",
                                                 "SelectRegion = R7",
                                                 "  CreateGroup",
                                                 "  Posture = $Offensive",
                                                 "  SetKind = $Land",
                                                 "  Entranch = 2",
                                                 "  InCS = 1",
                                                 "  SetName = Army1",
                                                 "  Apply",
                                                 "  CreateUnit",
                                                 "  SetType = $uni_Inf",
                                                 "  NumCreate = 3",
                                                 "  SetLevel = 2",
                                                 "  SetName = _genName",
                                                 "  Apply",
                                             }));
}

// Every command that writes one line: its empty line, its text, its value (Param0 "V", Name "N").
TEST(ScenarioScript, SingleLineCommands) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"ADDLOYFACCOEFF", {"AddLoyFacCoeff = V"}},
        {"ADDSUBFACRGN", {"AddSubFacRgn = V"}},
        {"AUTORAISEON", {"AutoRaiseON = V"}},
        {"CHANGEFIXING", {"", "ChangeFixing = V"}},
        {"CHANGESUPPLY", {"", "ChangeSupply = V"}},
        {"CHANGEVPCOUNT", {"", "ChangeVPCount = V"}},
        {"CHECKAILEVEL", {"", "CheckAILevel = V"}},
        {"COUNTVP", {"", "CountVP = V"}},
        {"SCENDISPNAME", {"", "  ScenDispName = N"}},
        {"EVALRGNOWNED", {"", "EvalRgnOwned = V"}},
        {"EVALRGNVP", {"", "EvalRgnVP = V"}},
        {"EVALRGNOBJ", {"", "EvalRgnObj = V"}},
        {"CHGEVTOCCURS", {"", "  ChgEvtOccurs = V"}},
        {"FIXEDDATE", {"  FixedDate = V"}},
        {"MINDATE", {"  MinDate = V"}},
        {"MAXDATE", {"  MaxDate = V"}},
        {"MOVEUNIT", {"  MoveUnit = V"}},
        {"NOTENEMY", {"  NotEnemy = V"}},
        {"EVALUNQUNIT", {"  EvalUnqUnit = V"}},
        {"COUNTCTRLAREAS", {"", "  CountCtrlAreas = V"}},
        {"TURNINDEX", {"  TurnIndex = V"}},
        {"COUNTUNITS", {"  CountUnits = V"}},
        {"EVALEVENT", {"  EvalEvent = V"}},
        {"ONATTACK", {"  OnAttack = V"}},
        {"PROBABILITY", {"  Probability = V"}},
        {"LOYALTYRULE", {"  LoyaltyRule = V"}},
        {"RULSUDDENDEATH", {"  RulSuddenDeath = V"}},
        {"RULPETTYWAR", {"  RulPettyWar = V"}},
        {"CREATEFACTION", {"", "  CreateFaction = V"}},
        {"MAPOFFSETS", {"  MapOffSets = V"}},
        {"ALLIANCE", {"  Alliance = V"}},
        {"SCENTURNS", {"  ScenTurns = V"}},
        {"SCENSTART", {"  ScenStart = V"}},
        {"SCENEND", {"  ScenEnd = V"}},
        {"ISTUTORIAL", {"  IsTutorial = V"}},
        {"SETWINLEVEL", {"  SetWinLevel = V"}},
        {"OBJECTIVES", {"  Objectives = V"}},
        {"SETFACPASSIVE", {"  SetFacPassive = V"}},
        {"SETFACUNSELECT", {"  SetFacUnselect = V"}},
        {"SCENVICTORYCOND", {"  ScenVictoryCond = N"}},
        {"SCENTEXT", {"  ScenText = N"}},
        {"SCENBACKGROUND1", {"  ScenBackGround1 = N"}},
        {"SCENBACKGROUND2", {"  ScenBackGround2 = N"}},
        {"SCENDURATION", {"  ScenDuration = N"}},
        {"SCENFAVORED", {"  ScenFavored = N"}},
        {"SIDE1", {"  Side1 = V"}},
        {"TURNSPERYEAR", {"  TurnsPerYear = V"}},
        {"SIDE2", {"  Side2 = V"}},
        {"REMPLACEMENT", {"  Remplacement = V"}},
        {"SCENNAME", {"ScenName = V"}},
        {"CONDITIONS", {"", "Conditions"}},
        {"ACTIONS", {"", "Actions"}},
        {"ENDEVENT", {"", "EndEvent"}},
        {"GENMSG", {"  GenMsg"}},
        {"SELECTREGION", {"SelectRegion = V"}},
        {"INCLUDE", {"  V"}},
        {"SCRIPTNAME", {}},
    };
    for (const auto& [keyword, expected] : table)
        EXPECT_EQ(Script({C({.Name = "N", .Alias = keyword, .Param0 = "V"})}), Crlf(expected)) << keyword;
    // "NULL" is no absent value for them.
    EXPECT_EQ(Script({C({.Alias = "SIDE1"}), C({.Alias = "SCENTEXT"})}), Crlf({"  Side1 = NULL", "  ScenText = NULL"}));
}

TEST(ScenarioScript, KeywordsAndPassThrough) {
    RunCases({
        {"keywords in any letter case",
         {C({.Name = "Ev", .Alias = "startEvent", .Param0 = "1", .Arrival = "Line"}), C({.Alias = "conditions"}),
          C({.Alias = "Actions"})},
         {"", "", "StartEvent = Ev|1|1|NULL|NULL|NULL|NULL", "", "Conditions", "", "Actions"}},
        {"a stray space makes a pass-through row, spaces kept",
         {C({.Alias = " CONDITIONS", .Param0 = "7"}), C({.Alias = "ACTIONS ", .Param0 = "8"})},
         {"   CONDITIONS = 7", "  ACTIONS  = 8"}},
        {"a word that is no keyword",
         {C({.Alias = "FOO", .Param0 = "12"}), C({.Alias = "Foo", .Param0 = "NULL"})},
         {"  FOO = 12", "  Foo = NULL"}},
        {"NULL NULL leaves only the selection lines",
         {C({.Faction = "RED", .Alias = "NULL", .Param0 = "NULL"}), C({.Alias = "NULL", .Param0 = "NULL"}),
          C({.Alias = "null", .Param0 = "NULL"})},
         {"", "SelectFaction = RED", "  null = NULL"}},
        {"an INCLUDE whose text is NULL = NULL is tidied away too",
         {C({.Alias = "FOO", .Param0 = "1"}), C({.Alias = "INCLUDE", .Param0 = "NULL = NULL"})},
         {"  FOO = 1"}},
        {"| becomes ; in Param0..Param5 only",
         {C({.Alias = "FOO", .Param0 = "7|8"}), C({.Name = "a|b", .Alias = "SCENTEXT"}),
          C({.Alias = "FOO|X", .Param0 = "1"}),
          C({.Name = "E|1",
             .Alias = "POPUPADVTEXT",
             .Param0 = "a|b",
             .Arrival = "c|d",
             .Removal = "e|f",
             .Fixed = "g|h",
             .Entrenched = "i|j"})},
         {"  FOO = 7;8", "  ScenText = a|b", "  FOO|X = 1", "  PopUpAdvText = E|1|a;b|c;d|e;f|g;h|i;j"}},
        {"AUTORAISE and AUTORAISEON are different",
         {C({.Name = "Lev", .Alias = "AUTORAISE", .Param0 = "3", .Arrival = "4"}),
          C({.Name = "Lev", .Alias = "AutoRaiseOn", .Param0 = "3", .Arrival = "4"})},
         {"  AutoRaise = $Lev|3|4", "AutoRaiseON = 3"}},
        {"runs of ; are one separator, in rows short and long",
         {";RED;N;FOO;7", "RED;;N;;;BAR;7|8;;;a;b;c;;R9", "NULL;N;BAZ;7;", "NULL;N;SIX;123;", "NULL;N;SIXT;1234",
          "NULL;N;SIXTY;1234", "NULL;N;SHORT", "NULL;NULL;LONG_ROW_FOO;1|2;NULL;NULL;NULL;NULL;NULL;a|b;extra;;more",
          "NULL;NULL;LONGER_ROW;x;NULL;NULL;NULL;NULL;NULL;" + std::string(40, ';')},
         {"", "SelectFaction = RED", "SelectRegion = ", "  FOO = 7", "", "SelectRegion = R9", "  BAR = 7;8",
          "  BAZ = 7", "  SIX = 123", "  SIXT = 1234", "  SIXTY = 1234", "  SHORT = ", "  LONG_ROW_FOO = 1;2",
          "  LONGER_ROW = x"}},
    });
}

// A line that is not ASCII is tidied as any other: taken back, kept last, spaced as an event.
TEST(ScenarioScript, LinesOfOtherCharacters) {
    EXPECT_EQ(Script({C({.Name = "Évian", .Alias = "STARTEVENT", .Param0 = "1", .Arrival = "FULL"}), C({}),
                      C({.Alias = "CAFÉ", .Param0 = "1"}), C({.Alias = "INCLUDE", .Param0 = "NULL = NULL"}),
                      C({.Alias = "FOO", .Param0 = "1"}), C({.Alias = "MyStartEvent", .Param0 = "é"}),
                      C({.Alias = "INCLUDE", .Param0 = "NULL = NULL"}), C({}),
                      C({.Name = "Grüße", .Alias = "GROUP", .Param0 = "LAND"}), C({.Alias = "BAR", .Param0 = "ü"})}),
              rs::test::Ansi(Crlf({"", "", "", "StartEvent = Évian|1|2|NULL|NULL|NULL|NULL", "  CAFÉ = 1", "  FOO = 1",
                                   "", "", "", "  MyStartEvent = é", "", "  CreateGroup", "  Posture = $Defensive",
                                   "  SetKind = $Land", "  SetName = Grüße", "  Apply", "  BAR = ü"})));
}

TEST(ScenarioScript, FactionAndRegionSelection) {
    RunCases({
        {"the same faction is selected once, again after INCLUDE",
         {C({.Faction = "RED", .Alias = "FOO", .Param0 = "1"}), C({.Faction = "RED", .Alias = "FOO", .Param0 = "2"}),
          C({.Faction = "RED", .Alias = "INCLUDE", .Param0 = "Units.inc"}),
          C({.Faction = "RED", .Alias = "FOO", .Param0 = "3"})},
         {"", "SelectFaction = RED", "  FOO = 1", "  FOO = 2", "  Units.inc", "", "SelectFaction = RED", "  FOO = 3"}},
        {"a faction change selects Param4; the region selection follows with the cell as written",
         {C({.Faction = "RED", .Alias = "FOO", .Param0 = "1", .Region = "R|7"}),
          C({.Faction = "BLUE", .Alias = "FOO", .Param0 = "2", .Region = "R|7"})},
         {"", "SelectFaction = RED", "SelectRegion = R;7", "", "SelectRegion = R|7", "  FOO = 1", "",
          "SelectFaction = BLUE", "SelectRegion = R;7", "  FOO = 2"}},
        {"SELECTREGION leaves the current region as it was",
         {C({.Alias = "FOO", .Param0 = "1", .Region = "R1"}), C({.Alias = "SELECTREGION", .Param0 = "R2"}),
          C({.Alias = "FOO", .Param0 = "2", .Region = "R1"}), C({.Alias = "SELECTREGION"}),
          C({.Alias = "FOO", .Param0 = "3", .Region = "R2"})},
         {"", "SelectRegion = R1", "  FOO = 1", "SelectRegion = R2", "  FOO = 2", "", "SelectRegion = R2",
          "  FOO = 3"}},
        {"STARTEVENT selects by itself but never by the automatic region step",
         {C({.Name = "Ev", .Alias = "STARTEVENT", .Param0 = "1", .Region = "R7"}),
          C({.Alias = "FOO", .Param0 = "1", .Region = "R7"})},
         {"", "SelectRegion = R7", "", "StartEvent = Ev|1|0|NULL|NULL|R7|NULL", "  FOO = 1"}},
        {"commands that select the row's faction again",
         {C({.Faction = "RED", .Alias = "PICKFROMREGLIST", .Param0 = "a|b"}),
          C({.Faction = "RED", .Alias = "SELMOSTNUMGROUP"}),
          C({.Faction = "RED", .Alias = "ADDTOREGLIST", .Param0 = "R1"}),
          C({.Faction = "RED", .Alias = "SELUNQUNIT", .Param0 = "u1"}), C({.Alias = "PICKFROMREGLIST"})},
         {"", "SelectFaction = RED", "SelectFaction = RED", "  PickFromRegList = a;b", "  GenMsg",
          "SelectFaction = RED", "  SelMostNumGroup", "  GenMsg", "SelectFaction = RED", "  AddToRegList = R1", "",
          "SelectFaction = RED", "  SelUnqUnit = u1", "  PickFromRegList", "  GenMsg"}},
        {"CHANGELOYALTY selects the row's region again",
         {C({.Alias = "CHANGELOYALTY", .Param0 = "5", .Region = "R3"}), C({.Alias = "CHANGELOYALTY", .Param0 = "6"})},
         {"", "SelectRegion = R3", "", "SelectRegion = R3", "ChangeLoyalty = 5", "", "ChangeLoyalty = 6"}},
        {"BLOCKSTATE before any region, then with the current one",
         {C({.Alias = "BLOCKSTATE", .Param0 = "1"}), C({.Alias = "FOO", .Param0 = "1", .Region = "R1"}),
          C({.Alias = "BLOCKSTATE", .Param0 = "2"})},
         {"  SelectRegion = ", "  BlockState = 1", "", "SelectRegion = R1", "  FOO = 1", "  SelectRegion = R1",
          "  BlockState = 2"}},
    });
}

TEST(ScenarioScript, GenMsgCommands) {
    RunCases({
        {"REMOVEUNIT ends with an unindented GenMsg",
         {C({.Alias = "GENMSG"}), C({.Alias = "REMOVEUNIT", .Param0 = "u1"}), C({.Alias = "PICKUNIT", .Param0 = "a|b"}),
          C({.Alias = "SELREGINAREA", .Param0 = "A1"}), C({.Alias = "SelectRegInArea", .Param0 = "A2"})},
         {"  GenMsg", "", "  SelUnqUnit = u1", "  RemoveCuUnit", "GenMsg", "  PickUnit = a;b", "  GenMsg",
          "  SelectRegInArea = A1", "  GenMsg", "  SelectRegInArea = A2", "  GenMsg"}},
    });
}

TEST(ScenarioScript, AfterRowTidy) {
    const std::string ev = C({.Name = "Ev", .Alias = "STARTEVENT", .Param0 = "1"});
    RunCases({
        {"a quiet row after StartEvent inserts one more empty line; a comment does not",
         {ev, C({.Alias = "SCRIPTNAME", .Param0 = "x.txt"}), "// note", "   ",
          C({.Alias = "SCRIPTNAME", .Param0 = "y"})},
         {"", "", "", "", "StartEvent = Ev|1|0|NULL|NULL|NULL|NULL"}},
        {"any last line with StartEvent, unless it is the only line",
         {C({.Alias = "MyStartEvent", .Param0 = "1"}), C({.Alias = "StartEventX", .Param0 = "2"}),
          C({.Alias = "STARTEVENTS", .Param0 = "3"})},
         {"  MyStartEvent = 1", "", "  StartEventX = 2", "  STARTEVENTS = 3"}},
    });
}

TEST(ScenarioScript, ArrivalMappings) {
    struct Mapping {
        std::string arrival, threeWord, twoWord;
    };
    const std::vector<Mapping> mappings = {
        {"FULL", "2", "2"}, {"full", "2", "2"}, {"2", "2", "0"}, {"LINE", "1", "1"},  {"lInE", "1", "1"},
        {"1", "1", "0"},    {"NULL", "0", "0"}, {"3", "0", "0"}, {"FULLY", "0", "0"},
    };
    for (const Mapping& m : mappings) {
        auto row = [&](const std::string& alias) {
            return C({.Name = "E",
                      .Alias = alias,
                      .Param0 = "P",
                      .Arrival = m.arrival,
                      .Removal = "R",
                      .Fixed = "F",
                      .Entrenched = "X"});
        };
        const std::string a = m.arrival;
        EXPECT_EQ(Script({row("STARTEVENT"), row("WINPARAMS"), row("LOSEPARAMS"), row("LOOSEPARAMS"),
                          row("LOSEPARAMSVP"), row("LOOSEPARAMSVP"), row("WINPARAMSVP"), row("POPUPTEXT"),
                          row("POPUPADVTEXT")}),
                  Crlf({"", "", "StartEvent = E|P|" + m.threeWord + "|R|F|NULL|X",
                        "  WinParams = E|" + m.twoWord + "|R|F|X", "  LooseParams = E|" + m.twoWord + "|R|F|X",
                        "  LooseParams = E|" + m.twoWord + "|R|F|X", "  LooseParamsVP = E|" + m.twoWord + "|R|F|X",
                        "  LooseParamsVP = E|" + m.twoWord + "|R|F|X", "  WinParamsVP = E|" + m.twoWord + "|R|F|X",
                        "  PopUpText = E|P|2|R|F|X", "  PopUpAdvText = E|P|" + a + "|R|F|X"}))
            << m.arrival;
    }
    // An Arrival column of 0 reads the empty text.
    EXPECT_EQ(Script({C({.Name = "E", .Alias = "STARTEVENT", .Param0 = "P"})}, {{"edArrival_OOB", u"0"}}),
              Crlf({"", "", "StartEvent = E|P|0|NULL|NULL|NULL|NULL"}));
}

TEST(ScenarioScript, Groups) {
    RunCases({
        {"naval kinds are exact; no InCS for them",
         {C({.Name = "F1", .Alias = "GROUP", .Param0 = "NAVAL", .InFort = "1"}),
          C({.Alias = "group", .Param0 = "NAV", .Arrival = "off", .Fixed = "2", .Entrenched = "3", .InFort = "1"}),
          C({.Name = "F3", .Alias = "Group", .Param0 = "naval", .Arrival = "OFFX", .InFort = "1|2"})},
         {"",
          "  CreateGroup",
          "  Posture = $Defensive",
          "  SetKind = $Nav",
          "  SetName = F1",
          "  Apply",  //
          "",
          "  CreateGroup",
          "  Posture = $Offensive",
          "  SetKind = $Nav",
          "  Entranch = 3",
          "  FixType = 2",
          "  SetName = _genName",
          "  Apply",  //
          "",
          "  CreateGroup",
          "  Posture = $Defensive",
          "  SetKind = $Land",
          "  InCS = 1|2",
          "  SetName = F3",
          "  Apply"}},
    });
}

TEST(ScenarioScript, UnitForms) {
    const auto unit = [](const std::string& alias, const std::string& name = "NULL") {
        return C({.Name = name, .Alias = alias});
    };
    RunCases({
        {"all seven forms",
         {unit("startunit|P1|uni_Inf"), unit("ENDUNIT|uni_Inf"), unit("StartGHQ|uni_HQ", "Gen1"), unit("ENDGHQ|uni_HQ"),
          unit("MAKEGHQ|uni_G", "Gen2"), unit("MAKEHQ|uni_H"), unit("Uni_Inf"), unit("LDR_Bob")},
         {"  CreateUnit",
          "  GMEParam = P1",
          "  SetType = $uni_Inf",
          "  SetName = _genName",
          "  Apply",
          "  CreateUnit",
          "  SetCommit = 3",
          "  SetType = $uni_Inf",
          "  SetName = _genName",
          "  Apply",
          "  CreateUnit",
          "  GMEParam = Gen1",
          "  SetType = $uni_HQ",
          "  SetName = Gen1",
          "  Apply",
          "  CreateUnit",
          "  SetCommit = 1",
          "  SetType = $uni_HQ",
          "  SetName = _genName",
          "  Apply",
          "  CreateUnit",
          "  GMEParam = Gen2",
          "  SetCommit = 1",
          "  SetType = $uni_G",
          "  SetName = Gen2",
          "  Apply",
          "  CreateUnit",
          "  SetCommit = 2",
          "  SetType = $uni_H",
          "  SetName = _genName",
          "  Apply",
          "  CreateUnit",
          "  SetType = $Uni_Inf",
          "  SetName = _genName",
          "  Apply",
          "  CreateUnit",
          "  SetType = $LDR_Bob",
          "  SetName = _genName",
          "  Apply"}},
        {"a missing part is empty",
         {unit("MAKEHQ"), unit("STARTUNIT||uni_X")},
         {"  CreateUnit", "  SetCommit = 2", "  SetType = $", "  SetName = _genName", "  Apply", "  CreateUnit",
          "  GMEParam = uni_X", "  SetType = $", "  SetName = _genName", "  Apply"}},
        {"optional lines; flavour names keep their |",
         {C({.Name = "Guard", .Alias = "uni_Inf", .Param0 = "2|3", .Arrival = "4", .Removal = "a|b", .Fixed = "c"})},
         {"  CreateUnit", "  SetType = $uni_Inf", "  NumCreate = 2;3", "  FlavorName = a|b", "  SUFlavorName = c",
          "  SetLevel = 4", "  SetName = Guard", "  Apply"}},
    });
}

TEST(ScenarioScript, Structures) {
    const std::vector<std::string> mill = {"", "  CreateStruc", "  SetType = $MILL", "  SetName = _genName", "  Apply"};
    std::vector<std::string> threeMills;
    for (int k = 0; k < 3; ++k) threeMills.insert(threeMills.end(), mill.begin(), mill.end());
    RunCases({
        {"STRUCTURE_ repeats its block Param0 times", {C({.Alias = "STRUCTURE_Mill", .Param0 = "3"})}, threeMills},
        {"STRUCTURE_ with no positive whole count writes nothing",
         {C({.Alias = "STRUCTURE_Mill", .Param0 = "0"}), C({.Alias = "structure_mill"}),
          C({.Alias = "STRUCTURE_Mill", .Param0 = "-2"}), C({.Alias = "STRUCTURE_Mill", .Param0 = "1.5"}),
          C({.Alias = "STRUCTURE_Mill", .Param0 = "x"}), C({.Alias = "FOO", .Param0 = "1"})},
         {"  FOO = 1"}},
        {"STRUCTURE_ upper-cases the rest; the name closes each block",
         {C({.Name = "Old Mill", .Alias = "structure_mill", .Param0 = " 1 "})},
         {"", "  CreateStruc", "  SetType = $MILL", "  SetName = Old Mill", "  Apply"}},
        {"SITE_ is cut and upper-cased, other structures keep the cell",
         {C({.Alias = "SITE_farm", .Param0 = "2"}), C({.Alias = "site_Farm", .Param0 = "1"}),
          C({.Alias = "SiteX", .Param0 = "1"}), C({.Name = "Keep", .Alias = "Fort"}),
          C({.Alias = "harbor", .Param0 = "2|3"})},
         {"", "  CreateStruc", "  SetType = $FARM",   "  SetLevel = 2",    "  SetName = _genName", "  Apply",  //
          "", "  CreateStruc", "  SetType = $FARM",   "  SetLevel = 1",    "  SetName = _genName", "  Apply",  //
          "", "  CreateStruc", "  SetType = $SiteX",  "  SetLevel = 1",    "  SetName = _genName", "  Apply",  //
          "", "  CreateStruc", "  SetType = $Fort",   "  SetLevel = NULL", "  SetName = Keep",     "  Apply",  //
          "", "  CreateStruc", "  SetType = $harbor", "  SetLevel = 2;3",  "  SetName = _genName", "  Apply"}},
    });
}

TEST(ScenarioScript, StructureCountBeyondTheOutputLimit) {
    const auto t = Translate({"", "", C({.Alias = "STRUCTURE_Mill", .Param0 = "2000000000"})});
    EXPECT_TRUE(FailedWith(t, {"Output too large (more than 50000000 lines)"}));
    EXPECT_EQ(t.Names(), std::vector<std::string>{});
}

// The tidy may take back the line that went one over the cap; a script still over it at the end
// saves nothing.
TEST(ScenarioScript, OneLineOverTheCapUntilTheTidy) {
    const std::string foo = C({.Alias = "FOO", .Param0 = "1"}), nulls = C({.Alias = "NULL", .Param0 = "NULL"});
    struct CapCase {
        const char* what;
        std::vector<std::string> rows;
        std::string error;  // empty: the run succeeds with three lines
    };
    const std::vector<CapCase> cases = {
        {"a fourth line taken back", {foo, foo, foo, nulls}, ""},
        {"a fourth line kept", {foo, foo, foo, foo}, "Output too large (more than 3 lines)"},
        {"a fifth line", {foo, foo, foo, foo, nulls}, "Output too large (more than 3 lines)"},
    };
    for (const CapCase& c : cases) {
        std::vector<std::string> lines = {"h", "h"};
        lines.insert(lines.end(), c.rows.begin(), c.rows.end());
        SCOPED_TRACE(c.what);
        SetMaxOutputLines(3);
        const auto t = Translate(lines);
        SetMaxOutputLines(50000000);
        if (c.error.empty()) {
            EXPECT_EQ(rs::test::OnlyFile(t, "Script.ini"), Crlf({"  FOO = 1", "  FOO = 1", "  FOO = 1"}));
        } else {
            EXPECT_TRUE(FailedWith(t, {c.error}));
            EXPECT_EQ(t.Names(), std::vector<std::string>{});
        }
    }
}

// A script written out long before the row that names it is saved under that name; a name that
// is not plain leaves nothing behind.
TEST(ScenarioScript, LateNameOfALongScript) {
    std::vector<std::string> lines = {"h", "h"};
    std::string expected;
    for (int i = 0; i < 100000; ++i) {  // more than a piece of the file
        lines.push_back(C({.Alias = "FOO", .Param0 = std::to_string(i)}));
        expected += "  FOO = " + std::to_string(i) + "\r\n";
    }
    lines.push_back(C({.Alias = "SCRIPTNAME", .Param0 = "Late.inc"}));
    EXPECT_EQ(rs::test::OnlyFile(Translate(lines), "Late.inc"), expected);

    lines.push_back(C({.Alias = "SCENNAME", .Param0 = "../Late.sct"}));
    const auto bad = Translate(lines);
    EXPECT_TRUE(FailedWith(bad, {"Invalid output file name: ../Late.sct"}));
    EXPECT_EQ(bad.Names(), std::vector<std::string>{});
}

TEST(ScenarioScript, RowWalk) {
    const std::string foo1 = C({.Alias = "FOO", .Param0 = "1"}), foo2 = C({.Alias = "FOO", .Param0 = "2"});
    struct WalkCase {
        const char* what;
        std::vector<std::string> lines;  // the whole file
        SettingList settings;
        std::string expected;
    };
    const std::vector<WalkCase> cases = {
        {"two header lines by default", {foo1, foo1, foo2}, {}, Crlf({"  FOO = 2"})},
        {"no header lines", {foo1, foo2}, {{"ed_NumOfHeadersCol_OOB", u"0"}}, Crlf({"  FOO = 1", "  FOO = 2"})},
        {"a header count that is no number reads as 0",
         {foo1},
         {{"ed_NumOfHeadersCol_OOB", u"two"}},
         Crlf({"  FOO = 1"})},
        {"nothing after the header gives an empty file", {foo1, foo2}, {}, ""},
        {"an empty file", {}, {{"ed_NumOfHeadersCol_OOB", u"0"}}, ""},
        {";; ends the walk", {"h", "h", foo1, ";;;;;;;;", foo2}, {}, Crlf({"  FOO = 1"})},
        {";; ends the walk even with data after it", {"h", "h", foo1, ";;RED;X;FOO;3", foo2}, {}, Crlf({"  FOO = 1"})},
        {"comments and blank lines are skipped",
         {"h", "h", "//RED;X;FOO;3", " \t ", "", foo1},
         {},
         Crlf({"  FOO = 1"})},
        {"a space before // is no comment",
         {"h", "h", C({.Faction = " //", .Alias = "FOO", .Param0 = "1"})},
         {},
         Crlf({"", "SelectFaction =  //", "  FOO = 1"})},
        {"a short row's missing RegionUID is empty, not NULL",
         {"h", "h", "RED;NULL;FOO;1"},
         {},
         Crlf({"", "SelectFaction = RED", "SelectRegion = ", "  FOO = 1"})},
        {"columns set elsewhere",
         {"h", "h", "Side1;77;x"},
         {{"edAlias_OOB", u"1"}, {"edParam0_OOB", u"2"}, {"edNationTag_OOB", u"0"}, {"edRegionUID_OOB", u"11"}},
         Crlf({"  Side1 = 77"})},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rs::test::OnlyFile(Translate(c.lines, c.settings), "Script.ini"), c.expected);
    }
}

TEST(ScenarioScript, NegativeHeaderCountFails) {
    const auto t = Translate({C({.Alias = "FOO", .Param0 = "1"})}, {{"ed_NumOfHeadersCol_OOB", u"-1"}});
    EXPECT_TRUE(FailedWith(t, {"List index out of bounds (-1)"}));
    EXPECT_EQ(t.Names(), std::vector<std::string>{});
}

TEST(ScenarioScript, OutputFileName) {
    const auto named = [](const char* keyword, const char* name) { return C({.Alias = keyword, .Param0 = name}); };
    struct NameCase {
        const char* what;
        std::vector<std::string> rows;
        SettingList settings;
        std::string file;  // empty: the run fails
        std::string error;
    };
    const std::vector<NameCase> cases = {
        {"the page's name by default", {}, {}, "Script.ini", ""},
        {"a name with inc", {named("SCRIPTNAME", "Province.ini")}, {}, "Province.ini", ""},
        {"a name with sct", {named("scriptname", "Main.sct")}, {}, "Main.sct", ""},
        {"a name without either is not used", {named("SCRIPTNAME", "Events.txt")}, {}, "Script.ini", ""},
        {"the test is case-sensitive", {named("SCRIPTNAME", "EVENTS.INC")}, {}, "Script.ini", ""},
        {"the last row wins", {named("SCRIPTNAME", "a.inc"), named("SCRIPTNAME", "b.inc")}, {}, "b.inc", ""},
        {"SCENNAME replaces SCRIPTNAME",
         {named("SCRIPTNAME", "a.inc"), named("SCENNAME", "Scen.sct")},
         {},
         "Scen.sct",
         ""},
        {"a later unusable name leaves the page's",
         {named("SCRIPTNAME", "a.inc"), named("SCENNAME", "Verdun")},
         {},
         "Script.ini",
         ""},
        {"the page's own name", {named("SCRIPTNAME", "x.txt")}, {{"edFileName_OOB", u"Out.txt"}}, "Out.txt", ""},
        {"an unused sheet name is never checked", {named("SCENNAME", "../Verdun")}, {}, "Script.ini", ""},
        {"a used name must be plain", {named("SCRIPTNAME", "../x.inc")}, {}, "", "Invalid output file name: ../x.inc"},
        {"a used name must be plain (SCENNAME)",
         {named("SCENNAME", "sub/Scen.sct")},
         {},
         "",
         "Invalid output file name: sub/Scen.sct"},
        {"empty cells before the Alias are no columns", {"x;;;y;SCRIPTNAME;;a.inc"}, {}, "a.inc", ""},
        {"a \"|\" in the name is a \";\"", {"x;y;SCRIPTNAME;a|b.inc"}, {}, "a;b.inc", ""},
        {"a row that ends before the Param0 names no file", {"x;y;SCRIPTNAME", "x;y;FOO;b.inc"}, {}, "Script.ini", ""},
        {"the page's columns", {"SCRIPTNAME;c.inc;x"}, {{"edAlias_OOB", u"1"}, {"edParam0_OOB", u"2"}}, "c.inc", ""},
        {"an Alias column beyond the row", {"x;y;SCRIPTNAME;d.inc"}, {{"edAlias_OOB", u"12"}}, "Script.ini", ""},
    };
    for (const NameCase& c : cases) {
        std::vector<std::string> lines = {"h", "h"};
        lines.insert(lines.end(), c.rows.begin(), c.rows.end());
        SCOPED_TRACE(c.what);
        const auto t = Translate(lines, c.settings);
        if (c.file.empty()) {
            EXPECT_TRUE(FailedWith(t, {c.error}));
            EXPECT_EQ(t.Names(), std::vector<std::string>{});
        } else {
            EXPECT_TRUE(RanCleanly(t));
            EXPECT_EQ(t.Names(), std::vector<std::string>{c.file});
        }
    }
}

// A long sheet is walked in pieces on other threads, and a piece is used only where it goes on
// as the walk would: the script is the one a single walk makes, whatever rows meet at a seam.
TEST(ScenarioScript, PiecesMakeTheScriptOfOneWalk) {
    // Rows that change what later rows write: factions and regions, events, lines the tidy takes
    // back, lines of other characters, an include, comments, blank rows.
    const std::vector<std::string> palette = {
        C({.Faction = "FRA", .Alias = "FOO", .Param0 = "1"}),
        C({.Faction = "GER", .Alias = "FOO", .Param0 = "2", .Region = "R1"}),
        C({.Alias = "FOO", .Param0 = "3", .Region = "R2"}),
        C({.Name = "Ev", .Alias = "STARTEVENT", .Param0 = "1", .Region = "R4"}),
        C({.Alias = "ENDEVENT"}),
        C({.Alias = "NULL", .Param0 = "NULL"}),
        C({.Alias = "CONDITIONS"}),
        C({.Faction = "FRA", .Alias = "INCLUDE", .Param0 = "x.inc"}),
        C({.Alias = "Caf\u00E9", .Param0 = "\u00E9t\u00E9"}),
        C({.Faction = "ITA", .Name = "Armee", .Alias = "GROUP", .Param0 = "LAND", .Region = "R3"}),
        C({.Alias = "uni_Inf", .Param0 = "4", .Arrival = "2"}),
        C({.Alias = "SCRIPTNAME", .Param0 = "x.txt"}),
        C({.Alias = "SCRIPTNAME", .Param0 = "a.inc"}),
        C({.Alias = "SCENNAME", .Param0 = "b.sct"}),
        "// note",
        "  ",
    };
    // Without factions and regions, where a seam tells the walks apart by the lines the tidy
    // holds and by how many lines went before.
    const std::vector<std::string> quiet = {
        C({.Alias = "FOO", .Param0 = "1"}),
        C({.Name = "Ev", .Alias = "STARTEVENT", .Param0 = "1"}),
        C({.Alias = "MyStartEvent", .Param0 = "1"}),
        C({.Alias = "NULL", .Param0 = "NULL"}),
        C({.Alias = "Caf\u00E9", .Param0 = "\u00E9t\u00E9"}),
        "// note",
        "",
    };
    std::mt19937 random(17);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    // Pieces of 7 rows begin at rows 2, 9, 16...; here a walk from a few rows early does not know
    // how many lines went before, and a line with StartEvent gets an empty line before it only
    // after others.
    const std::string foo = C({.Alias = "FOO", .Param0 = "1"}), ev = C({.Alias = "MyStartEvent", .Param0 = "1"}),
                      nulls = C({.Alias = "NULL", .Param0 = "NULL"});
    std::vector<std::vector<std::string>> sheets = {
        {"h", "h", foo, foo, foo, "//", "//", "//", "//", ev, foo},
        {"h", "h", foo, "//", "//", "//", "//", "//", "//", ev, foo},
        {"h", "h", C({.Faction = "FRA", .Alias = "FOO"}), foo, foo, foo, foo, foo, foo, foo, foo, foo, foo, foo, foo,
         foo, C({.Faction = "FRA", .Alias = "FOO"})},
        // The script's only line, held by the tidy across the seam.
        {"h", "h", ev, nulls, nulls, nulls, nulls, nulls, nulls, nulls, foo},
        // The name is found in parts of the sheet too: none after the row that ends it counts.
        {"h", "h", C({.Alias = "SCRIPTNAME", .Param0 = "a.inc"}), foo, foo, foo, foo, foo, foo, ";;", foo, foo,
         C({.Alias = "SCENNAME", .Param0 = "b.sct"}), foo, foo, foo},
    };
    for (int sheet = 0; sheet < 60; ++sheet) {
        std::vector<std::string>& lines = sheets.emplace_back(std::vector<std::string>{"h", "h"});
        const std::vector<std::string> rows = rs::test::DrawRows(sheet % 2 ? quiet : palette, random, 40 + pick(300));
        lines.insert(lines.end(), rows.begin(), rows.end());
        if (sheet % 6 == 5) lines.insert(lines.begin() + 2 + static_cast<long>(pick(lines.size() - 2)), ";;end");
    }
    rs::pieces::Counts seen;
    for (size_t sheet = 0; sheet < sheets.size(); ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        const std::vector<std::string>& lines = sheets[sheet];
        // A cap that falls among the lines, on every third sheet: the run fails, or not, alike.
        const long long cap = sheet % 3 == 2 ? 1 + static_cast<long long>(pick(lines.size())) : 0;
        rs::test::ExpectPiecesMakeOneWalk("scenario", rs::test::Ansi(Crlf(lines)), cap, seen);
    }
    rs::test::ExpectBothKindsOfPieces(seen);
}

TEST(ScenarioScript, CommandLine) {
    TempDir dir;
    const std::u16string in = dir.Write("in.csv", "h\r\nh\r\nNULL;NULL;SIDE1;RED\r\n");
    EXPECT_EQ(rs::test::RunCli({"scenario", "--input", ToUtf8(in), "--output", dir.path().string(), "--set",
                                "edFileName_OOB=Sides.inc"})
                  .code,
              0);
    EXPECT_EQ(dir.Read("Sides.inc"), Crlf({"  Side1 = RED"}));
}

}  // namespace
