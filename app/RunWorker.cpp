/*
 * Runs a generator on a worker thread and hands its boxes to the window's thread. The run talks to
 * the nested Reporter, which stores progress in atomics and passes boxes to Show; Show queues each
 * box and sleeps until it is closed or the run is cancelled. Cancelling makes the next row or box
 * throw RunAborted, which unwinds the run. At the end Body posts the call that joins the thread
 * and emits Finished.
 */
#include "app/RunWorker.h"

#include "app/QtText.h"

#include <stdexcept>

namespace rs {

// RunAborted is caught ahead of the wider handlers, so an abort never becomes an error report.
std::optional<QString> Catching(const std::function<void()>& body) {
    try {
        body();
    } catch (const RunAborted&) {
        // Already shown by the run.
    } catch (const std::exception& e) {
        return ToQString(FailureText(e));
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
    return std::nullopt;
}

// Runs on the worker.
class RunWorker::Reporter : public rs::Reporter {
public:
    explicit Reporter(RunWorker& run) : run_(run) {}
    void Message(const std::u16string& text) override { run_.Show(Box::Message, text); }
    void Error(const std::u16string& text) override { run_.Show(Box::Error, text); }
    void Saved(const std::u16string& path) override {
        if (run_.result_.saved++ == 0) run_.result_.firstSaved = ToQString(path);
    }
    void Progress(long long walked, long long rows) override {
        run_.rows_.store(rows, std::memory_order_relaxed);
        run_.walked_.store(walked, std::memory_order_relaxed);
        if (run_.cancelled_) throw RunAborted{};
    }

private:
    RunWorker& run_;
};

RunWorker::RunWorker(const GeneratorSpec& g, RunRequest request, Sheet& rows, ShowBox showBox, QObject* parent)
    : QObject(parent), showBox_(std::move(showBox)) {
    clock_.start();
    // Only the request is moved into the thread; g and rows are used by reference and must stay
    // alive until it ends.
    thread_ = std::thread([this, &g, request = std::move(request), &rows] { Body(g, request, rows); });
}

RunWorker::~RunWorker() {
    // Cancelling must come before the join: the worker may be waiting for a box that this thread,
    // blocked in the join, could not show.
    Cancel();
    if (thread_.joinable()) thread_.join();
}

void RunWorker::Cancel() {
    {
        // Set under the mutex so that the change cannot fall between Show's test and its sleep,
        // where the wake-up would be lost.
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    answered_.notify_all();
}

void RunWorker::Body(const GeneratorSpec& g, const RunRequest& request, Sheet& rows) {
    Reporter reporter(*this);
    const std::optional<QString> escaped = Catching([&] { result_.status = Run(g, request, rows, reporter); });
    if (escaped) {
        result_.status = RunStatus::Failed;
        // Show itself throws when the run is cancelled, and nothing may escape the thread.
        Catching([&] { Show(Box::Error, FromQString(*escaped)); });
    }
    result_.seconds = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    // A failure in Keep must not stop the Finished call below from being posted.
    Catching([&] { rows.Keep(); });
    QMetaObject::invokeMethod(
        this,
        [this] {
            thread_.join();
            done_ = true;
            emit Finished();
        },
        Qt::QueuedConnection);
}

void RunWorker::Show(Box kind, const std::u16string& text) {
    const QString q = ToQString(text);
    if (result_.failure.isNull()) result_.failure = q;
    std::unique_lock lock(mutex_);
    if (cancelled_) throw RunAborted{};
    // With no box shown yet the ticket is 1, and closing this box raises boxesShown_ to 1. If
    // cancelling wakes the worker first, the count is still 0 and the run aborts.
    const unsigned long long ticket = boxesShown_ + 1;
    QMetaObject::invokeMethod(
        this,
        [this, kind, q] {
            // The mutex is free while the box is open, so Cancel can take it. Catching ensures
            // that the count goes up even if showBox_ throws; otherwise the worker would keep
            // waiting.
            if (!cancelled_) Catching([&] { showBox_(kind, q); });
            {
                const std::lock_guard inner(mutex_);
                ++boxesShown_;
            }
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    answered_.wait(lock, [&] { return boxesShown_ >= ticket || cancelled_; });
    if (boxesShown_ < ticket) throw RunAborted{};
}

}  // namespace rs
