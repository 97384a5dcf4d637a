// "Make Areas" on large sheets: many areas, and one area with every element.
#include "generators/Generator.h"
#include "text/Files.h"
#include "text/Utf.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// A province sheet as exported: rows spread round-robin over `areas` areas, so no two
// rows of an area are adjacent.
std::string Sheet(long rows, long areas) {
    std::string s = "UID;Region;Owner;Climate;Area;Theater\r\n";
    s.reserve(static_cast<size_t>(rows) * 56);
    for (long i = 0; i < rows; ++i) {
        const long a = i % areas;
        s += std::to_string(i + 1) + ";Region" + std::to_string(i) + ";FRA;Temperate;Area" + std::to_string(a) +
             ";Theater" + std::to_string(a % 100) + "\r\n";
    }
    return s;
}

const rs::GeneratorSpec& Areas() {
    const rs::GeneratorSpec* g = rs::FindGenerator("areas");
    if (!g) throw std::runtime_error("areas is not registered");
    return *g;
}

struct Reporter : rs::Reporter {
    void Message(const std::u16string&) override {}
    void Error(const std::u16string& text) override { throw std::runtime_error(rs::ToUtf8(text)); }
};

// The walk and the output lines, from the loaded rows.
void Walk(benchmark::State& state, long areas) {
    const long rows = state.range(0);
    const std::string bytes = Sheet(rows, areas ? areas : rows / 10);
    rs::LineList sheet;
    sheet.LoadFromBytes(bytes);
    const rs::GeneratorSpec& g = Areas();
    const rs::Settings settings(g.settings);
    Reporter reporter;
    rs::RunContext ctx(u"/nowhere", reporter);
    for (auto _ : state) {
        rs::Outputs out = g.run(sheet, settings, ctx);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_AreasManyAreas(benchmark::State& state) { Walk(state, 0); }
void BM_AreasOneArea(benchmark::State& state) { Walk(state, 1); }

// The whole press: input check, load, walk, both saves.
void BM_AreasFullRun(benchmark::State& state) {
    const long rows = state.range(0);
    const std::string bytes = Sheet(rows, rows / 10);
    const auto dir = std::filesystem::temp_directory_path() / ("rowsmith-areas-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const std::u16string input = rs::FromUtf8((dir / "sheet.csv").string());
    rs::files::WriteAtomic(input, bytes);
    const rs::GeneratorSpec& g = Areas();
    const rs::RunRequest request{input, rs::FromUtf8(dir.string()), rs::Settings(g.settings)};
    Reporter reporter;
    for (auto _ : state) {
        rs::LineList slCSVFile;
        if (rs::Run(g, request, slCSVFile, reporter) != rs::RunStatus::Ok) state.SkipWithError("run failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_AreasManyAreas)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreasOneArea)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreasFullRun)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
