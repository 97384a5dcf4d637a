// Loading, splitting and saving a large sheet: the path every generator takes.
#include "text/CodePage.h"
#include "text/Fields.h"
#include "text/OutputWriter.h"
#include "text/Sheet.h"
#include "text/Utf.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

// The file is made once per row count and reused by later benchmarks and runs, so a change to the
// row layout shows only after the old file is deleted.
std::filesystem::path Sheet(int rows) {
    const auto path = std::filesystem::temp_directory_path() / ("rowsmith-bench-" + std::to_string(rows) + ".csv");
    if (std::filesystem::exists(path)) return path;
    // Binary mode keeps each \r\n as written; text mode on Windows would make it \r\r\n.
    std::ofstream f(path, std::ios::binary);
    f << "UID;Name;Class;Alias;Cost;Speed;Attack;Defense\r\n";
    for (int i = 0; i < rows; ++i) f << 1000 + i << ";L\xE9gion " << i << ";Infantry;legion_" << i << ";120;3;6;7\r\n";
    return path;
}

// Runs `work` on the loaded sheet of state.range(0) rows, counting the sheet's bytes.
template <typename Work>
void OnSheet(benchmark::State& state, Work work) {
    // The 0xE9 byte in the sheet's names is é in windows-1252 and not valid UTF-8 there, so the
    // code page is set before the first load.
    rs::codepage::SetAnsi("windows-1252");
    const auto in = Sheet(static_cast<int>(state.range(0)));
    const std::u16string input = rs::FromUtf8(in.string());
    // The sheet is made before this loop, so its creation is not timed.
    for (auto _ : state) {
        rs::Sheet rows;
        rows.LoadFromFile(input);
        work(rows, in.parent_path());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(in)));
}

void LoadSplitSave(benchmark::State& state) {
    OnSheet(state, [](const rs::Sheet& rows, const std::filesystem::path& folder) {
        rs::OutputWriter out(rs::FromUtf8((folder / "rowsmith-bench-out.ini").string()));
        rs::Fields f;
        std::u16string line;
        // Row 0 is the header, so data starts at 1; fields also count from 1. The first data row
        // becomes "1000|Légion 0|Infantry|legion_0|120|3|6|7|", with a bar after the last field
        // too.
        for (int i = 1; i < rows.Count(); ++i) {
            f.Read(rows, i);
            line.clear();
            for (int j = 1; j <= f.Count(); ++j) line.append(f[j]).push_back(u'|');
            out.Add(line);
        }
        out.TakeFile()->Commit();
        benchmark::DoNotOptimize(out.Count());
    });
}
BENCHMARK(LoadSplitSave)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The reading path of every generator: load, then split each row once and visit its fields.
void LoadAndSplit(benchmark::State& state) {
    OnSheet(state, [](const rs::Sheet& rows, const std::filesystem::path&) {
        rs::Fields f;
        size_t chars = 0;
        for (int i = 1; i < rows.Count(); ++i) {
            f.Read(rows, i);
            for (int j = 1; j <= f.Count(); ++j) chars += f[j].size();
        }
        // Using the sum keeps the compiler from dropping the loop that reads the fields.
        benchmark::DoNotOptimize(chars);
    });
}
BENCHMARK(LoadAndSplit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// At 1,000,000 rows, the difference from LoadAndSplit is the cost of splitting and visiting the
// fields.
void LoadOnly(benchmark::State& state) {
    OnSheet(state, [](const rs::Sheet& rows, const std::filesystem::path&) { benchmark::DoNotOptimize(rows.Count()); });
}
BENCHMARK(LoadOnly)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
