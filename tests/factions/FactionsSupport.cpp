/*
 * Runs a generator on one sheet in a temporary folder, checks that just the input and the named
 * output lie there, and returns the output's bytes.
 */
#include "FactionsSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rs::test {

std::string MakeFile(const std::string& generator, const std::string& output, const std::vector<std::string>& sheet,
                     const SettingList& settings) {
    TempDir dir;
    const std::u16string in = dir.Write("sheet.csv", Ansi(Crlf(sheet)));
    const RunResult r = RunGenerator(generator, in, dir.u16(), settings);
    EXPECT_TRUE(RanCleanly(r));
    std::vector<std::string> files{output, "sheet.csv"};
    // Sorted because `output` may come before or after the input's name.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dir.List(), files);
    return dir.Read(output);
}

}  // namespace rs::test
