// Throughput of the faction and localisation generators on large sheets, from loaded rows to output files.
#include "generators/Generator.h"
#include "text/CodePage.h"
#include "text/QMProcUtils.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct NullReporter : rs::Reporter {
    void Message(const std::u16string&) override {}
    void Error(const std::u16string&) override {}
};

// The sheet as loading leaves the file that holds these lines.
void RunOn(benchmark::State& state, const char* name, const std::vector<std::u16string>& lines) {
    std::string file;
    for (const auto& l : lines) file += rs::codepage::Encode(l, rs::codepage::Ansi()) + "\r\n";
    rs::Sheet rows;
    rows.LoadFromBytes(file);
    const rs::GeneratorSpec* g = rs::FindGenerator(name);
    if (!g) throw std::runtime_error(std::string("not registered: ") + name);
    const rs::Settings settings(g->settings);
    NullReporter reporter;
    const auto bytes = static_cast<int64_t>(file.size());
    for (auto _ : state) {
        rs::RunContext ctx(u"/nonexistent", reporter);  // a run's streams end with its context
        g->run(rows, settings, ctx);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(state.range(0));
}

std::vector<std::u16string> LeviesSheet(int n) {
    std::vector<std::u16string> rows;
    rows.push_back(u"Nation;Unit;Max Nb;Dismiss %");
    for (int i = 0; i < n; ++i)
        rows.push_back(u"FAC" + rs::ITS(i / 8) + u";Unit_Line_Infantry_" + rs::ITS(i % 8) + u";" + rs::ITS(i % 7) +
                       u";" + rs::ITS((i * 5) % 60));
    return rows;
}

std::vector<std::u16string> CodeStringsSheet(int n) {
    std::vector<std::u16string> rows;
    for (int i = 0; i < n; ++i) {
        if (i % 50 == 0) rows.push_back(u"// Section " + rs::ITS(i / 50) + u";");
        else if (i % 50 == 25) rows.push_back(u";");
        else rows.push_back(u"strMenuEntry" + rs::ITS(i) + u";Text of the entry " + rs::ITS(i));
    }
    return rows;
}

// areaName: the stem of the area names ("Area", or an accented one for the sheets that are
// not plain ASCII).
std::vector<std::u16string> SoiSheet(int areas, int factions, std::u16string_view areaName = u"Area") {
    std::vector<std::u16string> rows;
    std::u16string header = u"Area";
    for (int j = 1; j <= factions; ++j) header.append(u";F").append(rs::ITS(j));
    rows.push_back(header + u";Comments");
    for (int a = 0; a < areas; ++a) {
        std::u16string row = std::u16string(areaName) + rs::ITS(a);
        for (int j = 1; j <= factions; ++j) row.append(u";").append(rs::ITS((a + j) % 100));
        rows.push_back(row + u";comment");
    }
    return rows;
}

void BM_Levies(benchmark::State& state) {
    const std::vector<std::u16string> rows = LeviesSheet(static_cast<int>(state.range(0)));
    RunOn(state, "levies", rows);
}
BENCHMARK(BM_Levies)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_CodeStrings(benchmark::State& state) {
    const std::vector<std::u16string> rows = CodeStringsSheet(static_cast<int>(state.range(0)));
    RunOn(state, "code-strings", rows);
}
BENCHMARK(BM_CodeStrings)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Rows x 300 factions; N counts the value cells.
void BM_Soi(benchmark::State& state) {
    const int areas = static_cast<int>(state.range(0)) / 300;
    const std::vector<std::u16string> rows = SoiSheet(areas, 300);
    RunOn(state, "soi", rows);
}
BENCHMARK(BM_Soi)
    ->Arg(100 * 300)
    ->Arg(1'000 * 300)
    ->Arg(10'000 * 300)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same with accented area names: lines of UTF-16 instead of bytes.
void BM_SoiAccented(benchmark::State& state) {
    const std::vector<std::u16string> rows = SoiSheet(static_cast<int>(state.range(0)) / 300, 300, u"R\u00E9gion");
    RunOn(state, "soi", rows);
}
BENCHMARK(BM_SoiAccented)->Arg(10'000 * 300)->Unit(benchmark::kMillisecond);

}  // namespace
