#include "Build.h"

#include "Console.h"
#include "recipe/Build.h"
#include "text/Utf.h"

#include <atomic>

namespace rs::cli {

namespace {

// One line per step on standard output; a failed step's messages on standard error,
// each as the window shows it, after the step's name.
class Printer : public recipe::BuildObserver {
public:
    bool quietWhenUpToDate = false;
    void Finished(const recipe::Step& step, const recipe::StepResult& result) override {
        if (quietWhenUpToDate && result.outcome == recipe::Outcome::UpToDate) return;
        for (const auto& m : result.messages) Err(step.Label() + ": " + ToUtf8(m) + "\n");
        Out(step.Label() + ": " + result.Text() + "\n");
    }
};

}  // namespace

BuildCommand::BuildCommand(CLI::App& app) {
    sub_ = app.add_subcommand("build", "Every step of a recipe (rowsmith.toml)");
    sub_->set_help_flag("--help", "This command's options");
    sub_->add_option("RECIPE", recipe_, "Recipe file (default rowsmith.toml)");
    sub_->add_option("-j,--jobs", jobs_, "Steps at once (default: one per core)")->check(CLI::PositiveNumber);
    sub_->add_flag("--force", force_, "Run every step, also those that are up to date");
    sub_->add_flag("--watch", watch_, "After the build, run each step again when its sheet changes");
}

int BuildCommand::Run() const {
    recipe::Recipe r;
    try {
        r = recipe::Load(FromPathBytes(recipe_));
    } catch (const recipe::RecipeError& e) {
        Err(std::string(e.what()) + "\n");
        return 2;
    }
    Printer printer;
    // Looked at before the build: a sheet saved during it counts as a change.
    recipe::SheetWatch watch(r);
    recipe::BuildSummary sum = recipe::Build(r, {jobs_, force_}, printer);
    Out(sum.Text() + "\n");
    if (!watch_) return sum.failed ? 1 : 0;
    // Until interrupted: only the steps that run again are shown.
    printer.quietWhenUpToDate = true;
    const std::atomic<bool> stop{false};
    while (watch.Wait(stop)) {
        sum = recipe::Build(r, {jobs_, false}, printer);
        Out(sum.Text() + "\n");
    }
    return sum.failed ? 1 : 0;
}

}  // namespace rs::cli
