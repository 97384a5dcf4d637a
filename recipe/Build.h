#pragma once
// Building a recipe: its steps through the frame, in parallel, with the files on disk as a
// run of the steps one after another would leave them; steps that are up to date are skipped.
#include "recipe/Recipe.h"

#include <atomic>
#include <string>
#include <vector>

namespace rs::recipe {

enum class Outcome { Ran, UpToDate, Failed };

struct StepResult {
    Outcome outcome = Outcome::Failed;
    std::vector<std::u16string> written;   // saved paths, in save order
    std::vector<std::u16string> messages;  // the run's messages, as the window shows them, in order
    double seconds = 0;                    // time of the step's own work

    // "ran, 1 file written, 0.02 s"
    std::string Text() const;
};

class BuildObserver {
public:
    virtual ~BuildObserver() = default;
    // Called for each step in recipe order, one call at a time, from the building threads.
    virtual void Finished(const Step& step, const StepResult& result) = 0;
};

struct BuildOptions {
    unsigned jobs = 0;  // 0: one per core
    bool force = false;
};

struct BuildSummary {
    size_t steps = 0, ran = 0, upToDate = 0, failed = 0, files = 0;
    double seconds = 0;

    // "14 steps: 12 ran, 1 up to date, 1 failed; 23 files written in 0.41 s"
    std::string Text() const;
};

// The state file beside the recipe that tells which steps are up to date.
std::u16string StatePath(const Recipe& recipe);

// Runs with the recipe's code page (if it names one) as the ANSI page.
BuildSummary Build(const Recipe& recipe, const BuildOptions& options, BuildObserver& observer);

// Waits for a change of the steps' sheets (appearing, vanishing, a new size or time).
class SheetWatch {
public:
    explicit SheetWatch(const Recipe& recipe);
    // Returns once a change has settled (two looks alike), or false as soon as `stop` is set.
    bool Wait(const std::atomic<bool>& stop);

private:
    std::vector<std::u16string> sheets_;
    std::vector<std::string> Looks() const;
    std::vector<std::string> last_;
};

}  // namespace rs::recipe
