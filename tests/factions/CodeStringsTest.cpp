#include "FactionsSupport.h"

#include <gtest/gtest.h>

using namespace rs;
using namespace rs::test;

namespace {

struct Case {
    const char* what;
    std::vector<std::string> sheet;
    std::vector<std::string> file;
};

const std::string kRead = " :=  TFileParser.ReadKey(LocalStringsFile_, '";
const std::string kEnd = "', strUnknown_);";

TEST(CodeStrings, File) {
    const std::string key29 = "strAbcdefghijklmnopqrstuvwxyz";
    const std::string key31 = key29 + "AB";
    const Case cases[] = {
        {"empty file", {}, {}},
        {"a key is padded to 30 with its underscore",
         {"strTitle"},
         {"    strTitle_                     " + kRead + "strTitle" + kEnd}},
        {"29 characters fill the width; 31 push the line right",
         {key29, key31},
         {"    " + key29 + "_" + kRead + key29 + kEnd, "    " + key31 + "_" + kRead + key31 + kEnd}},
        {"the first line is a key like the others; other fields are ignored",
         {"Key;Comment", "strOk;Fine;x"},
         {"    Key_                          " + kRead + "Key" + kEnd,
          "    strOk_                        " + kRead + "strOk" + kEnd}},
        {"comments keep their trimmed text, wherever the // stands",
         {"// Menu", "  //spaced  ", "strA//B;x", "strA/B", "/"},
         {"    // Menu", "    //spaced", "    strA//B", "    strA/B_                       " + kRead + "strA/B" + kEnd,
          "    /_                            " + kRead + "/" + kEnd}},
        {"empty lines, lines of spaces and of separators give empty lines",
         {"strA", "", "    ", " \t ;", ";;;", "strB"},
         {"    strA_                         " + kRead + "strA" + kEnd, "", "", "", "",
          "    strB_                         " + kRead + "strB" + kEnd}},
        {"a leading empty cell is no field",
         {";strKey;other"},
         {"    strKey_                       " + kRead + "strKey" + kEnd}},
        {"keys are trimmed; inner spaces and quotes stay",
         {"\tstr It's \t;x"},
         {"    str It's_                     " + kRead + "str It's" + kEnd}},
        {"accented keys", {"strRégion"}, {"    strRégion_                    " + kRead + "strRégion" + kEnd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MakeFile("code-strings", "CodeStrings.ini", c.sheet), Expected(c.file));
    }
}

TEST(CodeStrings, LoadsIntoTheWindowsList) {
    TempDir dir;
    Sheet sl;
    const auto r = RunGenerator("code-strings", dir.Write("in.csv", "strA\r\n"), dir.u16(), {}, &sl);
    EXPECT_TRUE(RanCleanly(r));
    EXPECT_EQ(AllLines(sl), std::vector<std::u16string>{u"strA"});
}

}  // namespace
