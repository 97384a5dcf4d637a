// The faction and localisation pages: missing input, typed names, the command line's settings.
#include "FactionsSupport.h"

#include <gtest/gtest.h>

using namespace rs;
using namespace rs::test;

namespace {

// Names typed into the window are used as typed: an empty one makes the save fail.
TEST(Entries, EmptyTypedFileName) {
    for (const auto& [name, setting] :
         std::vector<std::pair<std::string, std::string>>{{"soi", "edSOIFileName"}, {"revolts", "edTribalRevolt"}}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto r = RunGenerator(name, dir.Write("in.csv", "Area;FRA;Notes\r\nParis;1;x\r\n"), dir.u16(),
                                    {{setting, u""}});
        EXPECT_TRUE(FailedWith(r, {"Cannot create file \"" + dir.path().string() + "/\". Is a directory"}));
        EXPECT_EQ(dir.List(), std::vector<std::string>{"in.csv"});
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
