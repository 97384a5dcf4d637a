// The registry entries the window and the command line are built from, and the sample sheets.
#include "FactionsSupport.h"

#include <gtest/gtest.h>

using namespace rs;
using namespace rs::test;

namespace {

struct Setting {
    std::string name;
    std::u16string label, value;
    SettingKind kind;
    bool operator==(const Setting&) const = default;
};

struct Text {
    PageText::Kind kind;
    std::string control;
    std::u16string text;
    bool operator==(const Text&) const = default;
};

struct Entry {
    std::string name, page, button;
    std::u16string caption;
    std::string handler;
    bool ownInputList;
    std::vector<Setting> settings;
    std::vector<Text> texts;
};

std::string PageOf(const std::string& name) {
    for (const auto& p : Pages())
        for (const auto& g : p.generators)
            if (g == name) return p.control;
    return {};
}

TEST(Entries, Registry) {
    using K = PageText::Kind;
    const Entry entries[] = {
        {"levies", "tsRaiseDismiss", "btMakeRaise", u"Make Script", "btMakeRaiseClick", false,
         {{"edNationAlias_Raise", u"Nation Alias", u"1", SettingKind::Column},
          {"edUnitAlias_Raise", u"Unit Alias", u"2", SettingKind::Column},
          {"edMaxNb_Raise", u"Max Nb", u"3", SettingKind::Column},
          {"edDismiss_Raise", u"Dismiss %", u"4", SettingKind::Column}},
         {{K::Label, "lbColumnRaise", u"Column #"}, {K::Label, "lbUseLevies", u"Use Leviesxx_yyy.xls"}}},
        {"soi", "TabSheet2", "Button4", u"Make File", "Button4Click", true,
         {{"edSOIFileName", u"File Name", u"SOI.inc", SettingKind::Text},
          {"cbSOIComments", u"Last column is for comments", u"1", SettingKind::Check}},
         {{K::Label, "lbSOI", u"Spheres of Influence"},
          {K::Note, "Memo2",
           u"Specify a .csv file with these columns:\n#1: area alias or name (if no $, it will be added)\n"
           u"#2+: First line is the faction tag, the others are the SOI \nprestige value"}}},
        {"revolts", "TabSheet2", "Button5", u"Make File", "Button5Click", true,
         {{"edTribalRevolt", u"File Name", u"AdvRevolts.inc", SettingKind::Text}},
         {{K::Label, "lbAdvRevolts", u"Advanced Revolts"},
          {K::Note, "Memo3",
           u"Specify a .csv file with these columns:\n#1: Faction Tag\n"
           u"#2: Hits received when a revolt starts (MaxHits aka Prim \nRevoltStrength)\n"
           u"#3: Hits added after a revolt started if reinforced \n(RegenAmount) or Tertiary RS\n"
           u"#4: Max #of hits that can be stored from region (MaxRegen) \nor Secondary Revolt Str\n"
           u"#5 LosePerc\n#6 WinPerc\n"
           u"#7: List of units|nb for the force pool (FP) Unit1|Nb1|Unit2|Nb2 \netc.\n"
           u"#8: List of regions with coeff changing revolt chances."}}},
        {"code-strings", "tsLocalize", "Button2", u"Make Script", "Button2Click", false, {}, {}},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        const GeneratorSpec* g = FindGenerator(e.name);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(PageOf(e.name), e.page);
        EXPECT_EQ(g->button, e.button);
        EXPECT_EQ(g->caption, e.caption);
        EXPECT_EQ(g->handler, e.handler);
        EXPECT_EQ(g->ownInputList, e.ownInputList);
        EXPECT_NE(g->run, nullptr);
        std::vector<Setting> settings;
        for (const auto& s : g->settings) settings.push_back({s.name, s.label, s.value, s.kind});
        EXPECT_EQ(settings, e.settings);
        std::vector<Text> texts;
        for (const auto& t : g->texts) texts.push_back({t.kind, t.control, t.text});
        EXPECT_EQ(texts, e.texts);
    }
}

TEST(Entries, MissingInputWritesNothing) {
    for (const char* name : {"levies", "soi", "revolts", "code-strings"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        Sheet sl({u"earlier"});
        const auto r = RunGenerator(name, dir.File("none.csv"), dir.u16(), {}, &sl);
        EXPECT_EQ(r.status, RunStatus::Failed);
        EXPECT_EQ(r.report.messages, std::vector<std::string>{"The file " + ToUtf8(dir.File("none.csv")) + " was not found"});
        EXPECT_EQ(sl.lines(), std::vector<std::u16string>{u"earlier"});
        EXPECT_EQ(dir.List(), std::vector<std::string>{});
    }
}

// Names typed into the window are used as typed: an empty one makes the save fail.
TEST(Entries, EmptyTypedFileName) {
    for (const auto& [name, setting] :
         std::vector<std::pair<std::string, std::string>>{{"soi", "edSOIFileName"}, {"revolts", "edTribalRevolt"}}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto r = RunGenerator(name, dir.Write("in.csv", "Area;FRA;Notes\r\nParis;1;x\r\n"), dir.u16(), {{setting, u""}});
        EXPECT_EQ(r.status, RunStatus::Failed);
        EXPECT_EQ(r.report.errors, std::vector<std::string>{"Cannot create file \"" + dir.path().string() + "/\". Is a directory"});
        EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
    }
}

struct Example {
    std::string generator, folder, sheet, output;
};

// Each sample sheet, through the command line, gives the file kept beside it.
TEST(Entries, ExamplesThroughTheCommandLine) {
    const std::string root = ROWSMITH_SOURCE_DIR "/examples/";
    const Example examples[] = {
        {"levies", "levies", "Levies_Europe.csv", "Levies.inc"},
        {"soi", "soi", "SOI_Europe.csv", "SOI.inc"},
        {"revolts", "revolts", "AdvRevolts_Europe.csv", "AdvRevolts.inc"},
        {"code-strings", "localize", "Strings_Menu.csv", "CodeStrings.ini"},
    };
    for (const auto& e : examples) {
        SCOPED_TRACE(e.generator);
        TempDir dir;
        EXPECT_EQ(rs::test::RunCli({e.generator, "--input", root + e.folder + "/" + e.sheet, "--output",
                                    dir.path().string(), "--codepage", "windows-1252"})
                      .code,
                  0);
        EXPECT_EQ(dir.List(), std::vector<std::string>{e.output});
        EXPECT_EQ(dir.Read(e.output), ReadBytes(root + e.folder + "/" + e.output));
    }
}

TEST(Entries, CommandLineSettings) {
    TempDir dir;
    EXPECT_EQ(rs::test::RunCli({"soi", "--input", ROWSMITH_SOURCE_DIR "/examples/soi/SOI_Europe.csv", "--output",
                                dir.path().string(), "--codepage", "windows-1252", "--set", "cbSOIComments=false",
                                "--set", "edSOIFileName=Spheres.inc"})
                  .code,
              0);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"Spheres.inc"});
    EXPECT_EQ(dir.Read("Spheres.inc"),
              Expected({"SetSOIVals = FRA|$Île-de-France|100|$Brandenburg|10|$Bohemia|15|$Lombardy|60",
                        "SetSOIVals = PRU|$Île-de-France|5|$Brandenburg|100|$Bohemia|30|$Lombardy|NULL",
                        "SetSOIVals = AUS|$Île-de-France|5|$Brandenburg|20|$Bohemia|80|$Lombardy|55",
                        "SetSOIVals = Comments|$Île-de-France|capital of France|$Brandenburg|capital of Prussia|"
                        "$Bohemia|contested|$Lombardy|"}));
}

}  // namespace
