// Sheets that once cost far more than their size: a line of a million empty cells, a line
// of 50 MB, a million CR characters. Each is loaded, split and run through every
// registered generator at a quarter, half and all of its size; the fitted complexity
// (the _BigO line) should be N, and bytes_per_second stays flat across the sizes.
#include "generators/Generator.h"
#include "text/CodePage.h"
#include "text/Fields.h"
#include "text/Sheet.h"
#include "text/Utf.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Shape {
    const char* name;
    long long full;  // bytes at full size
    std::string (*make)(long long size);
};

// Two rows of empty cells: generators that skip a header still meet one.
std::string EmptyCells(long long n) {
    const std::string row(static_cast<size_t>(n / 2 - 2), ';');
    return row + "\r\n" + row + "\r\n";
}

// One line of short cells, with the odd "NULL".
std::string LongLine(long long n) {
    std::string s;
    s.reserve(static_cast<size_t>(n));
    const char* cells[] = {"12;", "rgParis;", "NULL;", "facFRA;", "100;", "Forest;"};
    for (size_t i = 0; static_cast<long long>(s.size()) < n - 8; ++i) s += cells[i % 6];
    return s;
}

std::string Crs(long long n) { return std::string(static_cast<size_t>(n), '\r'); }

const Shape kShapes[] = {
    {"empty_cells", 1000000, EmptyCells},
    {"line_50MB", 50LL << 20, LongLine},
    {"million_CR", 1000000, Crs},
};

const fs::path& Root() {
    static const fs::path root = [] {
        std::random_device rd;
        fs::path p = fs::temp_directory_path() / ("rowsmith-hostile-bench-" + std::to_string(rd()));
        fs::create_directories(p / "out");
        return p;
    }();
    return root;
}

// The sheet of a shape at a size, written once.
std::u16string Sheet(const Shape& s, long long size) {
    static std::map<std::pair<std::string, long long>, std::u16string> made;
    auto& path = made[{s.name, size}];
    if (path.empty()) {
        const fs::path p = Root() / (std::string(s.name) + "-" + std::to_string(size) + ".csv");
        std::ofstream(p, std::ios::binary) << s.make(size);
        path = rs::FromUtf8(p.string());
    }
    return path;
}

void Load(benchmark::State& state, const Shape* s) {
    const std::u16string sheet = Sheet(*s, state.range(0));
    for (auto _ : state) {
        rs::Sheet l;
        l.LoadFromFile(sheet);
        benchmark::DoNotOptimize(l.Count());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

void Split(benchmark::State& state, const Shape* s) {
    rs::Sheet l;
    l.LoadFromFile(Sheet(*s, state.range(0)));
    for (auto _ : state) {
        long long fields = 0;
        rs::Fields f;
        for (int i = 0; i < l.Count(); ++i) {
            f.Read(l, i);
            fields += f.Count();
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

struct Quiet : rs::Reporter {
    void Message(const std::u16string&) override {}
    void Error(const std::u16string&) override {}
};

// The whole press of a button: load, walk, save. A run that fails on such a sheet (a
// layout line beyond its end) still has to get there in linear time.
void Generate(benchmark::State& state, const rs::GeneratorSpec* g, const Shape* s) {
    rs::RunRequest req{Sheet(*s, state.range(0)), rs::FromUtf8((Root() / "out").string()), rs::Settings(g->settings)};
    Quiet quiet;
    for (auto _ : state) {
        rs::Sheet slCSVFile;
        benchmark::DoNotOptimize(rs::Run(*g, req, slCSVFile, quiet));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

void Register(benchmark::internal::Benchmark* b, long long full) {
    b->Arg(full / 4)->Arg(full / 2)->Arg(full)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

}  // namespace

int main(int argc, char** argv) {
    rs::codepage::SetAnsi("windows-1252");
    for (const Shape& s : kShapes) {
        Register(benchmark::RegisterBenchmark((std::string("Load/") + s.name).c_str(), Load, &s), s.full);
        Register(benchmark::RegisterBenchmark((std::string("Split/") + s.name).c_str(), Split, &s), s.full);
        for (const rs::GeneratorSpec* g : rs::Generators())
            Register(benchmark::RegisterBenchmark((g->name + "/" + s.name).c_str(), Generate, g, &s), s.full);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return 0;
}
