#pragma once
// The frame: one run of a generator on an input file, from the checks to the last save.
#include "core/GeneratorSpec.h"
#include "core/Reporter.h"
#include "core/Settings.h"
#include "text/Sheet.h"

#include <exception>
#include <string>

namespace rs {

struct RunRequest {
    std::u16string inputFile;   // edInputFile
    std::u16string outputPath;  // edOutputPath
    Settings settings;
};

enum class RunStatus { Ok, Failed };

// Input check, output folder check, load, walk, save in order, release.
// Every failure is reported through `reporter`; nothing escapes.
RunStatus Run(const GeneratorSpec& g, const RunRequest& request, Sheet& slCSVFile, Reporter& reporter);
// The text that the report of a failure shows.
std::u16string FailureText(const std::exception& e);

}  // namespace rs
