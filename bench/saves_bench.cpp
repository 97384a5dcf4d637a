// The runs that save the most files, whole: the splitter's one file per row; and the path every
// output and every sheet row takes (a line joined and written, a row split).
#include "generators/Generator.h"
#include "text/Fields.h"
#include "text/Files.h"
#include "text/OutputWriter.h"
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

// Lines as the generators write them: a key and a short value, a fixed line, a name in a frame.
void BM_WriterLines(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("rowsmith-writer-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const std::u16string path = rs::FromUtf8((dir / "out.txt").string());
    const std::u16string values[] = {u"0", u"12", u"1200000", u"Area123456", u"relOrthodox|95|relOther|5"};
    for (auto _ : state) {
        rs::OutputWriter w(path);  // dropped uncommitted: nothing stays
        for (int i = 0; i < 250000; ++i) {
            const std::u16string_view v = values[i % 5];
            w.AddJoined({u"SetPopTotalRaw = ", v});
            w.Add(u"CachePriority = 1");
            w.AddJoined({u"MedOutlineImg = Med_", v, u".png"});
            w.AddJoined({u"$", v, u"|", values[(i + 1) % 5]});
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriterLines)->Unit(benchmark::kMillisecond);

// A row of the advanced regions' sheet: seventy short fields.
void BM_SplitRow(benchmark::State& state) {
    const std::string row =
        "123;rgRegion123;3;4;arArea15;Plains;City123;5;0;Fort123;3;2;0;10;facF15;Temperate;1200000;10;65;3;6;15;22;"
        "52;2;20;3;18;relOrthodox|95|relOther|5;ethRussian|92|ethTatar|8;facF15;95;100;0;NULL;NULL;0;0;0;NULL;NULL;0;"
        "0;0;-;2;0;0;0;3;1;0;0;0;0;0;0;0;0;0;0;0;1;0;0;0;0;0;0;1;1";
    const std::u16string line(row.begin(), row.end());
    rs::Fields f;
    for (auto _ : state) {
        f.Split(line);
        benchmark::DoNotOptimize(f[70]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SplitRow);

}  // namespace
