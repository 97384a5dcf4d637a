#pragma once
// A sheet written into one folder, a generator run through the registry, its files read from another.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace rs::test {


class SheetTest : public ::testing::Test {
protected:
    // sheet: UTF-8 text of the test source, saved as a windows-1252 file.
    RunResult RunSheet(const std::string& generator, const std::string& sheet, const SettingList& settings = {},
                       Sheet* slCSVFile = nullptr) {
        return RunGenerator(generator, in.Write("sheet.csv", Ansi(sheet)), out.u16(), settings, slCSVFile);
    }
    TempDir in, out;
};

// Lines (UTF-8 in the test source) as the CR LF windows-1252 bytes of an output file.
inline std::string File(const std::vector<std::string>& lines) { return Ansi(Crlf(lines)); }

}  // namespace rs::test
