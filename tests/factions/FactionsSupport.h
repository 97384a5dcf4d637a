#pragma once
// Runs one of the faction or localisation generators on a small sheet and hands back its file.
#include "support/TestSupport.h"

#include <string>
#include <vector>

namespace rs::test {


// A sheet's lines (UTF-8 here, windows-1252 in the file) through `generator`; expects a
// clean run that writes only `output` and returns its bytes.
inline std::string MakeFile(const std::string& generator, const std::string& output,
                            const std::vector<std::string>& sheet, const SettingList& settings = {}) {
    return OnlyFile(RunOnSheet(generator, Ansi(Crlf(sheet)), settings), output);
}

// The bytes a saved list of these lines holds.
inline std::string Expected(const std::vector<std::string>& lines) { return Ansi(Crlf(lines)); }

}  // namespace rs::test
