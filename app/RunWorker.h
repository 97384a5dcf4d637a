#pragma once
// A run of the frame on a worker thread, so that the window keeps answering. The boxes the
// run raises are shown on the window's thread, in the order raised, while the run waits.
#include "core/Frame.h"
#include "core/Registry.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace rs {

// The one place that turns a failure escaping a handler into the text of its error report
// (nothing when the failure was already shown). Every handler's body runs through it.
std::optional<QString> Catching(const std::function<void()>& body);

class RunWorker : public QObject {
    Q_OBJECT
public:
    enum class Box { Message, Error };
    // Shows a box modally; called on the thread of `parent`.
    using ShowBox = std::function<void(Box, const QString&)>;

    struct Result {
        RunStatus status = RunStatus::Failed;
        int saved = 0;       // files saved (the dump is none of them)
        QString firstSaved;  // path of the first
        QString failure;     // the first box of the run
        double seconds = 0;
    };

    // Starts at once; `rows` must outlive the run. Finished() follows on the parent's thread.
    RunWorker(const GeneratorSpec& g, RunRequest request, Sheet& rows, ShowBox showBox, QObject* parent);
    // Stops the run at its next row or box and waits for its thread.
    ~RunWorker() override;

    void Cancel();
    bool Done() const { return done_; }
    qint64 ElapsedMs() const { return clock_.elapsed(); }
    long long Walked() const { return walked_.load(std::memory_order_relaxed); }
    long long Rows() const { return rows_.load(std::memory_order_relaxed); }
    // After Finished().
    const Result& Outcome() const { return result_; }

signals:
    void Finished();

private:
    class Reporter;
    void Body(const GeneratorSpec& g, const RunRequest& request, Sheet& rows);
    // On the worker: has the box shown on the window's thread and waits until it is closed.
    void Show(Box kind, const std::u16string& text);

    ShowBox showBox_;
    QElapsedTimer clock_;
    std::atomic<long long> walked_{0}, rows_{-1};
    std::atomic<bool> cancelled_{false};
    bool done_ = false;
    Result result_;  // written by the worker until it posts Finished
    std::mutex mutex_;
    std::condition_variable answered_;
    unsigned long long boxesShown_ = 0;  // under mutex_
    std::thread thread_;
};

}  // namespace rs
