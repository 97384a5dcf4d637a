#pragma once
// How a run reaches the user; the window shows modal boxes, the command line writes to stderr.
#include <string>

namespace rs {

class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void Message(const std::u16string& text) = 0;  // modal message box
    virtual void Error(const std::u16string& text) = 0;    // default error report
    virtual void Saved(const std::u16string& path) { (void)path; }
    // Rows walked of the sheet's rows, now and then during a run; may throw RunAborted to stop the run.
    virtual void Progress(long long walked, long long rows) { (void)walked, (void)rows; }
    // Just before a save replaces its target: a recipe build waits here for the step's turn,
    // and may throw RunRestart.
    virtual void Saving(const std::u16string& path) { (void)path; }
};

// Thrown by a generator that has shown its own message and ends the run as failed.
struct RunAborted {};
// Thrown by Reporter::Saving to abandon a run that must start again; the frame lets it through.
struct RunRestart {};

}  // namespace rs
