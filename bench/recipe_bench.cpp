// Building the examples recipe with every core against one step at a time (-j 1), and a
// recipe ten times its size (each step ten times, into folders of their own).
#include "recipe/Build.h"
#include "text/Utf.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct Quiet : rs::recipe::BuildObserver {
    void Finished(const rs::recipe::Step&, const rs::recipe::StepResult&) override {}
};

// A copy of examples/ in a fresh folder, its recipe repeated `copies` times.
fs::path Examples(int copies) {
    const fs::path dir = fs::temp_directory_path() / ("rowsmith-bench-recipe-" + std::to_string(copies) + "-" +
                                                      std::to_string(std::random_device{}()));
    fs::copy(ROWSMITH_SOURCE_DIR "/examples", dir, fs::copy_options::recursive);
    if (copies > 1) {
        std::ifstream in(dir / "rowsmith.toml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string recipe = text.str();
        const size_t first = recipe.find("[[run]]");
        std::string out = recipe.substr(0, first);
        const std::string steps = recipe.substr(first);
        for (int i = 0; i < copies; ++i) {
            // Each copy writes into out/<i>/ what the original writes anywhere.
            const std::string folder = "out/" + std::to_string(i);
            fs::create_directories(dir / folder);
            std::string copy = std::regex_replace(steps, std::regex("\noutput = \"[^\"]*\""), "");
            out += std::regex_replace(copy, std::regex("\\[\\[run\\]\\]\n"), "[[run]]\noutput = \"" + folder + "\"\n");
        }
        std::ofstream(dir / "rowsmith.toml", std::ios::binary) << out;
    }
    return dir;
}

void BuildExamples(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    const unsigned jobs = static_cast<unsigned>(state.range(1));
    const fs::path dir = Examples(copies);
    const auto recipe = rs::recipe::Load(rs::FromUtf8((dir / "rowsmith.toml").string()));
    Quiet quiet;
    for (auto _ : state) {
        const auto sum = rs::recipe::Build(recipe, {jobs, true}, quiet);
        if (sum.failed) state.SkipWithError("a step failed");
    }
    state.counters["steps"] = static_cast<double>(recipe.steps.size());
    state.counters["jobs"] = jobs ? jobs : std::thread::hardware_concurrency();
    fs::remove_all(dir);
}
// jobs 0: one per core.
BENCHMARK(BuildExamples)
    ->ArgNames({"copies", "jobs"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
