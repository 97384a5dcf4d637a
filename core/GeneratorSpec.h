#pragma once
// A generator's entry: its command-line name, its button, its settings and its run.
#include "core/RunContext.h"
#include "core/Settings.h"
#include "text/Sheet.h"

#include <string>
#include <vector>

namespace rs {

// rows: the loaded input file. The outputs it streams (ctx.Stream) are saved in order after the
// walk; a generator that must write during its walk saves them itself (ctx.SaveInBatch).
using GeneratorFn = void (*)(const Sheet& rows, const Settings& settings, RunContext& ctx);

struct GeneratorSpec {
    std::string name;           // command-line name: convert, regions ...
    std::string button;         // control name of its button
    std::u16string caption;     // caption of its button
    std::string handler;        // sbConvertClick ...
    bool ownInputList = false;  // loads into a list of its own, leaving slCSVFile as it was
    std::vector<SettingSpec> settings;
    std::vector<PageText> texts;
    std::string helpButton;  // a "?" button that shows helpText
    std::u16string helpText;
    GeneratorFn run = nullptr;
};

struct PageSpec {
    std::string control;                  // tabConvertData ...
    std::u16string caption;               // "Convert Data"
    std::vector<std::string> generators;  // command-line names, in button order
};

}  // namespace rs
