/*
 * Runs one generator on one sheet and turns a std::exception into an error report and a Failed
 * status. Run publishes a Walk for the current thread, so that WalkedRows, called from inside the
 * generator, reaches the reporter without being handed it. The final commits follow the sheet's
 * check, streams first and then the batch.
 */
#include "core/Frame.h"

#include "core/RunContext.h"
#include "text/Failure.h"
#include "text/Files.h"
#include "text/Utf.h"

#include <new>

namespace rs {

namespace {
// The walk of the run on this thread: where its progress goes.
struct Walk {
    Reporter& reporter;
    long long rows;
    long long next = 0;
};
thread_local Walk* gWalk = nullptr;
constexpr long long kWalkStep = 4096;  // rows between two reports

class WalkScope {
public:
    explicit WalkScope(Walk& w) : outer_(gWalk) { gWalk = &w; }
    // Putting back the outer walk, also when the generator throws, lets a run nested in another on
    // this thread end without cutting off the outer one's progress.
    ~WalkScope() { gWalk = outer_; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    Walk* outer_;
};
}  // namespace

void WalkedRows(long long index) {
    Walk* w = gWalk;
    // next starts at 0, so index 0 is reported and moves it to 4096; 1 to 4095 then return here,
    // and 5000 would be reported and move it to 9096.
    if (!w || index < w->next) return;
    w->next = index + kWalkStep;
    w->reporter.Progress(index, w->rows);
}

RunStatus Run(const GeneratorSpec& g, const RunRequest& request, Sheet& slCSVFile, Reporter& reporter) {
    if (!files::FileExists(request.inputFile)) {
        reporter.Message(u"The file " + request.inputFile + u" was not found");
        return RunStatus::Failed;
    }
    if (request.outputPath.empty()) {
        reporter.Message(u"No output folder is set");
        return RunStatus::Failed;
    }
    Sheet own;
    Sheet& rows = g.ownInputList ? own : slCSVFile;
    try {
        rows.LoadFromFile(request.inputFile);
        RunContext ctx(request.outputPath, reporter);
        Walk walk{reporter, rows.Count()};
        {
            const WalkScope scope(walk);
            reporter.Progress(0, walk.rows);
            g.run(rows, request.settings, ctx);
        }
        reporter.Progress(walk.rows, walk.rows);
        // Must precede the commits: a throw here leaves the streamed outputs uncommitted, though
        // batches committed during the walk stay.
        rows.Check();
        ctx.CommitStreams();
        ctx.CommitSaves();
        return RunStatus::Ok;
    } catch (const RunAborted&) {
    } catch (const RunRestart&) {
        throw;
    } catch (const std::exception& e) {
        // A sheet that could not be read tells why the run went wrong better than what it led to.
        try {
            rows.Check();
            reporter.Error(FailureText(e));
        } catch (const std::exception& unread) {
            reporter.Error(FailureText(unread));
        }
    }
    return RunStatus::Failed;
}

std::u16string FailureText(const std::exception& e) {
    // Failure is tried first because it carries its own UTF-16 text; the what() of other
    // exceptions is read as UTF-8.
    if (const auto* f = dynamic_cast<const Failure*>(&e)) return f->text();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return u"Out of memory";
    return FromUtf8(e.what());
}

}  // namespace rs
