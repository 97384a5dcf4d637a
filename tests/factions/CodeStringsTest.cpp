#include "FactionsSupport.h"
#include "support/InPieces.h"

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
        {"accented lines keep their places among plain ones",
         {"strA", "strRégion", "", "// été", "strB"},
         {"    strA_                         " + kRead + "strA" + kEnd,
          "    strRégion_                    " + kRead + "strRégion" + kEnd, "", "    // été",
          "    strB_                         " + kRead + "strB" + kEnd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MakeFile("code-strings", "CodeStrings.ini", c.sheet), Expected(c.file));
    }
}

// The first field is looked at sixteen characters at a time: keys, runs of ";" and "//" on
// each side of those steps.
TEST(CodeStrings, FieldsAcrossSteps) {
    const auto keyLine = [](const std::string& key) {
        const std::string name = key + "_";
        return "    " + name + std::string(name.size() < 30 ? 30 - name.size() : 0, ' ') + kRead + key + kEnd;
    };
    std::vector<std::string> sheet, file;
    for (const size_t len : {1, 14, 15, 16, 17, 31, 32, 33, 48}) {
        const std::string key(len, 'k');
        sheet.push_back(key);
        file.push_back(keyLine(key));
        sheet.push_back(std::string(len, ';') + key + ";x");  // a run of ";" of every length first
        file.push_back(keyLine(key));
        sheet.push_back(key + "  \t;x");
        file.push_back(keyLine(key));
        // "//" with its first "/" at the last place of a step, and the second at the first of the next
        const std::string comment = std::string(len, 'c') + "//";
        sheet.push_back(comment);
        file.push_back("    " + comment);
        sheet.push_back(comment.substr(0, len + 1) + "x/;//");  // "/x/" is no "//", nor does field 2 count
        file.push_back(keyLine(comment.substr(0, len + 1) + "x/"));
    }
    sheet.push_back(std::string(40, ';'));
    file.push_back("");
    sheet.push_back(std::string(15, ';') + " ");
    file.push_back("");
    EXPECT_EQ(MakeFile("code-strings", "CodeStrings.ini", sheet), Expected(file));
}

TEST(CodeStrings, LoadsIntoTheWindowsList) {
    TempDir dir;
    Sheet sl;
    const auto r = RunGenerator("code-strings", dir.Write("in.csv", "strA\r\n"), dir.u16(), {}, &sl);
    EXPECT_TRUE(RanCleanly(r));
    EXPECT_EQ(AllLines(sl), std::vector<std::u16string>{u"strA"});
}

// A long sheet is walked in pieces on other threads; the cap holds as in one walk.
TEST(CodeStrings, PiecesMakeTheFileOfOneWalk) {
    const std::vector<std::string> palette = {"strTitle;x", "// Menu", "", "  strSpaced  ;", "strCl\u00E9",
                                              "strAbcdefghijklmnopqrstuvwxyzABCD"};
    std::mt19937 random(37);
    pieces::Counts seen;
    for (int sheet = 0; sheet < 12; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        const std::vector<std::string> rows = DrawRows(palette, random, 30 + random() % 100);
        const long long cap = sheet % 3 == 2 ? 1 + static_cast<long long>(random() % rows.size()) : 0;
        ExpectPiecesMakeOneWalk("code-strings", Ansi(Crlf(rows)), cap, seen);
    }
    ExpectBothKindsOfPieces(seen);
}

}  // namespace
