// "Terrains" and "Weather" on large sheets: many key rows, many weathers, a very wide labels line.
#include "generators/Generator.h"
#include "text/Utf.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

// Times the terrain and weather generators on sheets built in memory, each stretching a different
// dimension: key rows, weathers, the width of the labels line, or terrains. A sheet builder and a
// settings object are given the same counts, and RunOn loads the sheet once, then times repeated
// runs of the generator. The counts must agree, since the settings describe the layout of the
// sheet. A reported error is thrown instead of being timed.
struct Reporter : rs::Reporter {
    void Message(const std::u16string&) override {}
    void Error(const std::u16string& text) override { throw std::runtime_error(rs::ToUtf8(text)); }
};

// Turns the null of an unknown name into an exception that names it, so callers can use the result
// without a check.
const rs::GeneratorSpec& Find(const char* name) {
    const rs::GeneratorSpec* g = rs::FindGenerator(name);
    if (!g) throw std::runtime_error(std::string(name) + " is not registered");
    return *g;
}

// Unique keys on lines 1-15, labels on 17, then `keys` weather-dependent rows of `weathers` values.
std::string TerrainSheet(long keys, long weathers, long labelPadding) {
    std::string s = "UID;12\r\nFileName;Forest\r\n";
    // Thirteen lines, 3 to 15; those numbered 4, 8 and 12 hold "NULL".
    for (int i = 3; i <= 15; ++i) s += "Key" + std::to_string(i) + ";" + (i % 4 ? std::to_string(i) : "NULL") + "\r\n";
    s += ";;;;;\r\n" + std::string(static_cast<size_t>(labelPadding), ';');
    for (long w = 1; w <= weathers; ++w) s += ";Weather" + std::to_string(w);
    s += "\r\n";
    for (long k = 0; k < keys; ++k) {
        s += "Key" + std::to_string(k);
        // A value is "NULL" where k + w is a multiple of 7. With five weathers, row 3 reads
        // "Key3;0;3;6;9;NULL".
        for (long w = 0; w < weathers; ++w) s += (k + w) % 7 ? ";" + std::to_string((k * w) % 100) : ";NULL";
        s += "\r\n";
    }
    return s;
}

void RunOn(benchmark::State& state, const char* name, const std::string& bytes, rs::Settings settings) {
    // The sheet is parsed outside the loop and reused by every iteration.
    rs::Sheet sheet;
    sheet.LoadFromBytes(bytes);
    const rs::GeneratorSpec& g = Find(name);
    Reporter reporter;
    rs::RunContext ctx(u"/nowhere", reporter);
    for (auto _ : state) {
        g.run(sheet, settings, ctx);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

rs::Settings TerrainSettings(long keys, long weathers) {
    rs::Settings s(Find("terrain").settings);
    s.Set("edNumberOfMove", u"14");
    // The two counts add up to the sheet's key rows: 69 keys are 14 plus 55. Fewer than 14 keys
    // would make this one negative.
    s.Set("edNumVariousKeys", rs::FromUtf8(std::to_string(keys - 14)));
    s.Set("edNumWeathers", rs::FromUtf8(std::to_string(weathers)));
    return s;
}

// Many key rows, five weathers.
void BM_TerrainManyKeys(benchmark::State& state) {
    const long keys = state.range(0);
    RunOn(state, "terrain", TerrainSheet(keys, 5, 0), TerrainSettings(keys, 5));
}

// Few key rows, many weathers: every row is read once per weather.
void BM_TerrainManyWeathers(benchmark::State& state) {
    const long weathers = state.range(0);
    RunOn(state, "terrain", TerrainSheet(69, weathers, 0), TerrainSettings(69, weathers));
}

// A labels line with a million ";" before the labels.
void BM_TerrainWideLabels(benchmark::State& state) {
    RunOn(state, "terrain", TerrainSheet(69, 5, 1000000), TerrainSettings(69, 5));
}

std::string WeatherSheet(long n, bool named) {
    std::string s = "Weather patterns\r\nFileName;Europe\r\n3\r\n4\r\n5\r\nTerrain";
    for (int m = 1; m <= 12; ++m) s += ";Month" + std::to_string(m) + ";%";
    s += "\r\n";
    // Five rows make one terrain, so n terrains need 5 * n rows. Row 7 belongs to $Terrain1:
    // named, it starts "Weather3;5;Weather4;10", a weather for each month; otherwise it has
    // "Weather2" once, then 5 to 60.
    for (long r = 0; r < 5 * n; ++r) {
        s += "$Terrain" + std::to_string(r / 5);
        if (named)
            for (int m = 1; m <= 12; ++m) s += ";Weather" + std::to_string((r + m) % 5) + ";" + std::to_string(m * 5);
        else {
            s += ";Weather" + std::to_string(r % 5);
            for (int m = 1; m <= 12; ++m) s += ";" + std::to_string(m * 5);
        }
        s += "\r\n";
    }
    return s;
}

void BM_Weather(benchmark::State& state) {
    const long n = state.range(0);
    rs::Settings s(Find("weather").settings);
    // Counts terrains, not rows, and must equal the n given to WeatherSheet.
    s.Set("edTerrainsCat", rs::FromUtf8(std::to_string(n)));
    RunOn(state, "weather", WeatherSheet(n, true), s);
}

void BM_Weather2(benchmark::State& state) {
    const long n = state.range(0);
    rs::Settings s(Find("weather2").settings);
    s.Set("edTerrainsCat2", rs::FromUtf8(std::to_string(n)));
    RunOn(state, "weather2", WeatherSheet(n, false), s);
}

BENCHMARK(BM_TerrainManyKeys)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainManyWeathers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// Takes no argument, as the size of its sheet is fixed in the function.
BENCHMARK(BM_TerrainWideLabels)->Unit(benchmark::kMillisecond);
// 200000 terrains come to a million data rows.
BENCHMARK(BM_Weather)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Weather2)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
