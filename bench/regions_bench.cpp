// Region scripts on large sheets: the walk and the output lines, from rows already loaded.
#include "generators/Generator.h"
#include "text/Files.h"
#include "text/Utf.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Times the region generators on synthetic sheets built in memory. AdvSheet and BasicSheet derive
// every cell from the row number, so the same row count gives the same bytes on each call. Walk
// loads those bytes once and times only the generator's run, while the full-run benchmark writes
// them to a temporary file first and times rs::Run on it. Each benchmark picks a sheet shape and
// the settings that go with it, and the two have to agree.
std::string N(long v) { return std::to_string(v); }

// The separator goes before each cell but the first, so a row has no trailing ";" and an empty
// list gives an empty string. Cells are not quoted or escaped: a ";" inside one would shift the
// columns after it.
std::string Join(const std::vector<std::string>& cells) {
    std::string row;
    for (size_t i = 0; i < cells.size(); ++i) row += (i ? ";" : "") + cells[i];
    return row;
}

// An advanced sheet as designers keep it: most regions held by a faction, some with a second
// and third faction, a few sea regions, resources in both discovery modes.
std::string AdvSheet(long rows, bool x5) {
    static const char* const factions[] = {"facRUS", "facAUS", "facPOL", "facGBR", "facFRA", "facBEL", "facPRU"};
    std::string s = "UID;Region;Transport;Development;...\r\n";
    // An estimate of 360 bytes a row spares regrowing the string; a million rows reserve 360 MB at
    // once. It is no limit, and longer rows still fit.
    s.reserve(static_cast<size_t>(rows) * 360);
    for (long i = 0; i < rows; ++i) {
        // k repeats every ten rows and picks most variants, so any ten consecutive rows hold the
        // full mix of them.
        const long k = i % 10;
        // Seven consecutive rows share a faction: rows 0 to 6 get facRUS, rows 7 to 13 facAUS. Row
        // 9 falls in the second group but has k == 9, so it is a sea region held by "NULL".
        const std::string f1 = k == 9 ? "NULL" : factions[(i / 7) % 7];
        std::vector<std::string> c = {N(1000 + i),
                                      "rgRegion" + N(i),
                                      N(k % 4),
                                      N(k % 5),
                                      "arArea" + N(i / 4),
                                      k == 9 ? "Sea" : "Plains",
                                      "City" + N(i),
                                      N(k % 6),
                                      N(k % 3),
                                      "Fort" + N(i),
                                      N(k % 2),
                                      N(k % 5 - 1),
                                      k == 9 ? "2" : "0",
                                      N(k)};
        // The five extra cells sit between the 14 leading cells and the rest, moving everything
        // after them five places right. A row then has 76 cells instead of 71, so the generator's
        // settings must match this flag.
        if (x5)
            for (const char* a : {"2", "0", "1", "0", "3"}) c.push_back(a);
        const std::vector<std::string> rest = {k % 3 ? f1 : "NULL",
                                               "Temperate",
                                               N(100000 + i % 900000),
                                               N(10 + k * 15),
                                               N(40 + k),
                                               "3",
                                               "6",
                                               "15",
                                               "22",
                                               "52",
                                               "2",
                                               "20",
                                               "3",
                                               N(5 + k),
                                               "relOrthodox|90|relJewish|10",
                                               "ethUkrainian|80|ethRussian|20",
                                               f1,
                                               N(50 + k * 5),
                                               N(100 - k),
                                               k % 4 ? "0" : "5",
                                               k % 4 ? "NULL" : "2",
                                               k % 3 ? "NULL" : "facPOL",
                                               "25",
                                               "15",
                                               "0",
                                               k % 3 ? "NULL" : "1",
                                               k % 5 ? "NULL" : "facGBR",
                                               "5",
                                               "10",
                                               "2",
                                               "-"};
        c.insert(c.end(), rest.begin(), rest.end());
        const bool perMer = k % 2 == 0;
        // Only every third column (m = 0, 3, ... 21) can be non-zero, and then only if v is not 0.
        // Rows with an even k write a pair, the others a single number: row 2 has "0|2" at m = 0,
        // row 1 has "1" there and "4" at m = 3.
        for (int m = 0; m < 24; ++m) {
            const long v = (i + m) % 5;
            c.push_back(v == 0 || m % 3 ? "0" : perMer ? N(v % 2) + "|" + N(v) : N(v));
        }
        // This cell follows the row's form: "-1" goes with the paired cells above. Among the odd
        // rows, k = 3 and k = 9 get "NULL" and the others "1".
        c.push_back(perMer ? "-1" : k % 3 ? "1" : "NULL");
        c.push_back(N(k % 3));
        s += Join(c) + "\r\n";
    }
    return s;
}

// Makes rows of 25 cells, with the same ten-row cycle as AdvSheet. The main faction changes every
// five rows, and a second one, facPRU, appears where k is 0, 3, 6 or 9; at k == 9 it stands beside
// a "NULL" main faction.
std::string BasicSheet(long rows) {
    static const char* const factions[] = {"facFRA", "facAUS", "facGBR", "facPRU"};
    std::string s = "UID;Region;...\r\n";
    s.reserve(static_cast<size_t>(rows) * 140);
    for (long i = 0; i < rows; ++i) {
        const long k = i % 10;
        s += Join({N(100 + i),
                   "rgRegion" + N(i),
                   N(k % 4),
                   N(k % 5),
                   "arArea" + N(i / 4),
                   "Plains",
                   k == 9 ? "NULL" : factions[(i / 5) % 4],
                   "100",
                   N(50 + k * 5),
                   k % 3 ? "NULL" : "facPRU",
                   "20",
                   "City" + N(i),
                   N(k % 5 - 1),
                   N(k % 2),
                   N(k),
                   N(k % 3),
                   "1",
                   "0",
                   "0",
                   N(k % 2),
                   "0",
                   "1",
                   "Fort" + N(i),
                   N(k % 3),
                   N(k % 4 - 1)}) +
             "\r\n";
    }
    return s;
}

// Messages are dropped, but an error is thrown, so that a run which reports one is not quietly
// timed as if it had done the whole sheet.
struct Reporter : rs::Reporter {
    void Message(const std::u16string&) override {}
    void Error(const std::u16string& text) override { throw std::runtime_error(rs::ToUtf8(text)); }
};

void Walk(benchmark::State& state, const char* generator, const std::string& bytes,
          const std::vector<std::pair<std::string, std::u16string>>& set) {
    // Loading happens before the loop, so the time covers the generator alone.
    rs::Sheet sheet;
    sheet.LoadFromBytes(bytes);
    const rs::GeneratorSpec* g = rs::FindGenerator(generator);
    if (!g) throw std::runtime_error(std::string(generator) + " is not registered");
    rs::Settings settings(g->settings);
    // Overrides go on top of the generator's own settings; a name not listed in the set keeps what
    // it had.
    for (const auto& [name, value] : set) settings.Set(name, value);
    Reporter reporter;
    for (auto _ : state) {
        rs::RunContext ctx(u"/nowhere", reporter);  // a run's streams end with its context
        g->run(sheet, settings, ctx);
    }
    // The rate counts bytes of the input sheet, not of the generated text, so it can be compared
    // between sheets of different width.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_RegionsAdv(benchmark::State& state) {
    Walk(state, "regions-adv", AdvSheet(state.range(0), false), {{"cbExplo", u"1"}});
}

void BM_RegionsAdvX5(benchmark::State& state) {
    // The true flag and cbResources5 belong together: one widens the rows, the other is the
    // matching setting. Change both or neither.
    Walk(state, "regions-adv", AdvSheet(state.range(0), true), {{"cbResources5", u"1"}, {"cbExplo", u"1"}});
}

void BM_RegionsBasic(benchmark::State& state) { Walk(state, "regions", BasicSheet(state.range(0)), {}); }

// The whole press on a file: input check, load, walk, save.
void BM_RegionsAdvFullRun(benchmark::State& state) {
    const std::string bytes = AdvSheet(state.range(0), false);
    // The random suffix keeps runs at the same time out of each other's folder. The sheet and the
    // generated files share it, so one remove_all at the end clears both.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("rowsmith-regions-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const std::u16string input = rs::FromUtf8((dir / "sheet.csv").string());
    // Written once, ahead of the loop, so making the input file is not part of the time.
    rs::files::WriteAtomic(input, bytes);
    const rs::GeneratorSpec* g = rs::FindGenerator("regions-adv");
    rs::RunRequest request{input, rs::FromUtf8(dir.string()), rs::Settings(g->settings)};
    request.settings.Set("cbExplo", u"1");
    Reporter reporter;
    for (auto _ : state) {
        // A fresh sheet for each iteration makes every run load the file again.
        rs::Sheet slCSVFile;
        if (rs::Run(*g, request, slCSVFile, reporter) != rs::RunStatus::Ok) state.SkipWithError("run failed");
    }
    // Measures Cities.inc alone, as the last iteration left it, in units of a million bytes. It
    // has to come before the folder is removed below.
    state.counters["output_MB"] = static_cast<double>(std::filesystem::file_size(dir / "Cities.inc")) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    std::filesystem::remove_all(dir);
}

// Wall-clock time is used here because this run reads and saves files, and waiting for the disk
// does not show up in CPU time. The benchmarks below work on loaded rows and keep the default CPU
// time.
BENCHMARK(BM_RegionsAdvFullRun)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Two sizes a factor of ten apart show whether the time grows in step with the rows.
BENCHMARK(BM_RegionsAdv)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionsAdvX5)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionsBasic)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
