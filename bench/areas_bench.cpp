// "Make Areas" on large sheets: many areas, one area with every element, and sheets crafted
// to collide in the fixed hash the area tables once used.
#include "generators/Generator.h"
#include "text/CaseFold.h"
#include "text/Files.h"
#include "text/Utf.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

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

// The walk and the output lines of each iteration, from the loaded rows.
void TimeRuns(benchmark::State& state, const rs::Sheet& sheet) {
    const rs::GeneratorSpec& g = Areas();
    const rs::Settings settings(g.settings);
    Reporter reporter;
    for (auto _ : state) {
        rs::RunContext ctx(u"/nowhere", reporter);  // a run's streams end with its context
        g.run(sheet, settings, ctx);
    }
}

// A generated sheet of that many areas (0: a tenth of the rows).
void Walk(benchmark::State& state, long areas) {
    const long rows = state.range(0);
    const std::string bytes = Sheet(rows, areas ? areas : rows / 10);
    rs::Sheet sheet;
    sheet.LoadFromBytes(bytes);
    TimeRuns(state, sheet);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_AreasManyAreas(benchmark::State& state) { Walk(state, 0); }
void BM_AreasOneArea(benchmark::State& state) { Walk(state, 1); }

// The whole press: input check, load, walk, both saves.
void BM_AreasFullRun(benchmark::State& state) {
    const long rows = state.range(0);
    const std::string bytes = Sheet(rows, rows / 10);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("rowsmith-areas-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const std::u16string input = rs::FromUtf8((dir / "sheet.csv").string());
    rs::files::WriteAtomic(input, bytes);
    const rs::GeneratorSpec& g = Areas();
    const rs::RunRequest request{input, rs::FromUtf8(dir.string()), rs::Settings(g.settings)};
    Reporter reporter;
    for (auto _ : state) {
        rs::Sheet slCSVFile;
        if (rs::Run(g, request, slCSVFile, reporter) != rs::RunStatus::Ok) state.SkipWithError("run failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    std::filesystem::remove_all(dir);
}

// The fixed hash of the old tables: UTF-16 units in 64-bit words, each xored in, multiplied
// and rotated, then a final mix; the table slot came from the two halves xored. Every step is
// invertible, so a text of one word can be made for any hash.
namespace fixed {

constexpr uint64_t kStart = 0x243F6A8885A308D3ULL, kMul = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t kMix1 = 0xff51afd7ed558ccdULL, kMix2 = 0xc4ceb9fe1a85ec53ULL;

uint64_t Inverse(uint64_t a) {  // of an odd number, modulo 2^64 (Newton's iteration)
    uint64_t x = a;
    for (int i = 0; i < 6; ++i) x *= 2 - a * x;
    return x;
}

uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= kMix1;
    h ^= h >> 33;
    h *= kMix2;
    h ^= h >> 33;
    return h;
}

uint64_t Unmix(uint64_t h) {  // x ^= x >> 33 is its own inverse
    h ^= h >> 33;
    h *= Inverse(kMix2);
    h ^= h >> 33;
    h *= Inverse(kMix1);
    h ^= h >> 33;
    return h;
}

uint64_t Hash4(uint64_t word) {  // of a text of four units
    uint64_t h = (kStart ^ word) * kMul;
    return Mix(((h << 29) | (h >> 35)) ^ 4);
}

uint64_t WordOf(uint64_t hash) {  // the four units whose Hash4 is hash
    const uint64_t h = Unmix(hash) ^ 4;
    return (((h >> 29) | (h << 35)) * Inverse(kMul)) ^ kStart;
}

// Units that a sheet cell keeps as they are and that case folding leaves alone.
bool Plain(char16_t c) {
    return c >= 0x20 && c != u';' && (c < 0xD800 || c > 0xDFFF) && c < 0xFFFE && rs::FoldCase(c) == c;
}

std::u16string Text(uint64_t word) {
    std::u16string t;
    for (int k = 0; k < 4; ++k) t.push_back(static_cast<char16_t>(word >> (16 * k)));
    return t;
}

}  // namespace fixed

enum class Crafted { Elements, Names };

// n texts of four plain units; colliding: every one lands in the same slot of the old tables
// (the area "Area" for elements), otherwise random texts of the same shape.
std::vector<std::u16string> Texts(long n, Crafted what, bool colliding) {
    std::mt19937_64 rng(42);
    const uint64_t area = fixed::Hash4(0x0061006500720041ULL);  // of "Area"
    std::vector<std::u16string> out;
    while (static_cast<long>(out.size()) < n) {
        uint64_t word = rng();
        if (colliding) {
            const uint64_t high = rng() >> 32, target = 0x5EED5EEDULL;
            const uint64_t slot = high << 32 | (target ^ high);  // both halves xored: the target
            word = fixed::WordOf(what == Crafted::Names ? slot : fixed::Unmix(slot) ^ area);
        }
        const std::u16string t = fixed::Text(word);
        bool plain = true;
        for (char16_t c : t) plain = plain && fixed::Plain(c);
        if (plain) out.push_back(t);
    }
    return out;
}

// Elements in column 2, areas in column 5, as the page's defaults read them.
rs::Sheet CraftedSheet(long n, Crafted what, bool colliding) {
    std::u16string s = u"UID;Element;Owner;Climate;Area\r\n";
    long i = 0;
    for (const std::u16string& t : Texts(n, what, colliding)) {
        const std::u16string id = rs::FromUtf8(std::to_string(++i));
        if (what == Crafted::Elements) s += id + u";" + t + u";FRA;Temperate;Area\r\n";
        else s += id + u";e" + id + u";FRA;Temperate;" + t + u"\r\n";
    }
    rs::Sheet sheet;
    sheet.LoadFromBytes("\xEF\xBB\xBF" + rs::ToUtf8(s));
    return sheet;
}

void RunCrafted(benchmark::State& state, Crafted what, bool colliding) {
    const rs::Sheet sheet = CraftedSheet(state.range(0), what, colliding);
    TimeRuns(state, sheet);
}

void BM_AreasCollidingElements(benchmark::State& state) { RunCrafted(state, Crafted::Elements, true); }
void BM_AreasRandomElements(benchmark::State& state) { RunCrafted(state, Crafted::Elements, false); }
void BM_AreasCollidingNames(benchmark::State& state) { RunCrafted(state, Crafted::Names, true); }
void BM_AreasRandomNames(benchmark::State& state) { RunCrafted(state, Crafted::Names, false); }

BENCHMARK(BM_AreasCollidingElements)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AreasRandomElements)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreasCollidingNames)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AreasRandomNames)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AreasManyAreas)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreasOneArea)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreasFullRun)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
