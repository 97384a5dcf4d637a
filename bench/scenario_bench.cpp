// The scenario script on a million in-memory rows of a typical sheet. Bytes are those of
// the CSV file in a single-byte code page (each line plus CR LF).
#include "generators/Generator.h"
#include "text/Utf.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct Quiet : rs::Reporter {
    void Message(const std::u16string&) override {}
    void Error(const std::u16string&) override {}
};

// A mix of the row kinds of a real sheet: header commands, selections, groups with units,
// structures, events, pass-through rows and comments.
const std::vector<std::string> kPattern = {
    "NULL;Verdun 1916;SCENDISPNAME;NULL;NULL;NULL;NULL;NULL;NULL;NULL",
    "NULL;NULL;SCENSTART;1916/02/21;NULL;NULL;NULL;NULL;NULL;NULL",
    "FRA;NULL;CREATEFACTION;FRA;NULL;NULL;NULL;NULL;NULL;NULL",
    "FRA;2e Armee;GROUP;LAND;NULL;NULL;NULL;RGN_Verdun;2;1",
    "FRA;NULL;uni_Inf_Fr;4;2;Poilus;NULL;RGN_Verdun;NULL;NULL",
    "FRA;Petain;MAKEGHQ|ldr_Petain;1;3;NULL;NULL;RGN_Verdun;NULL;NULL",
    "FRA;Fort Douaumont;FORT;4;NULL;NULL;NULL;RGN_Douaumont;NULL;NULL",
    "FRA;NULL;STRUCTURE_Trench;2;NULL;NULL;NULL;RGN_Douaumont;NULL;NULL",
    "// German side",
    "GER;5. Armee;GROUP;LAND;OFF;NULL;NULL;RGN_Spincourt;NULL;NULL",
    "GER;NULL;STARTUNIT|CrownPrince|ldr_Wilhelm;1;3;NULL;NULL;RGN_Spincourt;NULL;NULL",
    "GER;Operation Gericht;STARTEVENT;1;FULL;NULL;NULL;RGN_Douaumont;NULL;NULL",
    "NULL;NULL;CONDITIONS;NULL;NULL;NULL;NULL;NULL;NULL;NULL",
    "NULL;NULL;EVALRGNOWNED;RGN_Douaumont|GER;NULL;NULL;NULL;NULL;NULL;NULL",
    "NULL;NULL;ACTIONS;NULL;NULL;NULL;NULL;NULL;NULL;NULL",
    "NULL;Douaumont falls;POPUPTEXT;EvtDouaumont;NULL;NULL;NULL;NULL;NULL;NULL",
    "NULL;NULL;ENDEVENT;NULL;NULL;NULL;NULL;NULL;NULL;NULL",
    "NULL;NULL;MapTweak;12|14;NULL;NULL;NULL;NULL;NULL;NULL",
};

void BM_ScenarioScript(benchmark::State& state) {
    const auto rowCount = static_cast<size_t>(state.range(0));
    std::string file =
        "NationTag;Name;Alias;Param0;Arrival;Removal;Fixed;RegionUID;Entrenched;InFort\r\n"
        "Tag;Text;Keyword;Value;Arrival;Removal;Fixed;Region;Entrenched;InFort\r\n";
    for (size_t i = 0; i < rowCount; ++i) file += kPattern[i % kPattern.size()] + "\r\n";
    rs::Sheet rows;
    rows.LoadFromBytes(file);
    const auto bytes = static_cast<int64_t>(file.size());

    const rs::GeneratorSpec* g = rs::FindGenerator("scenario");
    if (!g) {
        state.SkipWithError("scenario is not registered");
        return;
    }
    const rs::Settings settings(g->settings);
    Quiet quiet;
    rs::RunContext ctx(u"/nowhere", quiet);
    for (auto _ : state) {
        g->run(rows, settings, ctx);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
// Shared build machines are noisy: compare the fastest of several runs.
BENCHMARK(BM_ScenarioScript)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
