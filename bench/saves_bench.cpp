// The runs that save the most files, whole: the splitter's one file per row.
#include "generators/Generator.h"
#include "text/Files.h"
#include "text/Utf.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace {

struct Reporter : rs::Reporter {
    void Message(const std::u16string& text) override { throw std::runtime_error(rs::ToUtf8(text)); }
    void Error(const std::u16string& text) override { throw std::runtime_error(rs::ToUtf8(text)); }
};

std::string UnitSheet(long rows) {
    std::string s = "UID;Name;Class;Alias;Cost;Speed;Attack;Defense;Notes\r\n";
    for (long i = 0; i < rows; ++i) {
        const std::string n = std::to_string(100000 + i);
        s += n + ";Unit" + n + ";Infantry;unit" + n + ";120;3;6;7;core unit\r\n";
    }
    return s;
}

void BM_ConvertFullRun(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("rowsmith-saves-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "out");
    const std::u16string input = rs::FromUtf8((dir / "units.csv").string());
    rs::files::WriteAtomic(input, UnitSheet(state.range(0)));
    const rs::GeneratorSpec* g = rs::FindGenerator("convert");
    rs::RunRequest request{input, rs::FromUtf8((dir / "out").string()), rs::Settings(g->settings)};
    Reporter reporter;
    for (auto _ : state) {
        rs::Sheet slCSVFile;
        if (rs::Run(*g, request, slCSVFile, reporter) != rs::RunStatus::Ok) state.SkipWithError("run failed");
    }
    state.counters["files"] = static_cast<double>(state.range(0) + 1);
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_ConvertFullRun)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
