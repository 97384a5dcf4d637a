/*
 * Runs one generator over a sheet and puts its output files in place. Run loads the sheet and
 * calls the generator with a RunContext, while WalkedRows reports progress through a Walk that
 * belongs to the thread. Files take one of two ways: saved ones wait in a batch until CommitSaves,
 * and streamed ones are finished one by one after the generator returns. A message commits the
 * batch first, so the user reads it with the earlier files already in place.
 */
#include "Generator.h"

#include "text/Failure.h"
#include "text/Files.h"
#include "text/QMProcUtils.h"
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
// Points at a local of Run and is set only while a WalkScope lives. Other threads see null, and
// WalkedRows does nothing there.
thread_local Walk* gWalk = nullptr;
constexpr long long kWalkStep = 4096;  // rows between two reports

// Puts the former walk back on any exit, exceptions included, so a run nested on the same thread
// does not cut off the outer one's progress.
class WalkScope {
public:
    explicit WalkScope(Walk& w) : outer_(gWalk) { gWalk = &w; }
    ~WalkScope() { gWalk = outer_; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    Walk* outer_;
};
}  // namespace

void WalkedRows(long long index) {
    Walk* w = gWalk;
    if (!w || index < w->next) return;
    // A threshold rather than a multiple, since calls may skip rows: after a report at 2048 the
    // next comes at the first index from 6144 on.
    w->next = index + kWalkStep;
    w->reporter.Progress(index, w->rows);
}

void SetMaxOutputLines(long long n) { LineList::SetMaxLines(n); }
long long MaxOutputLines() { return LineList::MaxLines(); }

void RequireOutputLines(long long lines) {
    // Exactly the cap still passes: with a cap of 100, 101 lines throw.
    if (lines > MaxOutputLines()) ThrowOutputTooLarge(MaxOutputLines());
}

RunContext::RunContext(std::u16string outputFolder, Reporter& reporter)
    : folder_(std::move(outputFolder)), reporter_(reporter), batchFiles_(files::BatchFiles()) {}

// A file this run saved no longer needs what a killed save of it left behind.
RunContext::~RunContext() { files::RemoveLeftovers(saved_); }

void RunContext::Message(const std::u16string& text) {
    CommitSaves();
    reporter_.Message(text);
}

void RunContext::Save(std::u16string_view name, const LineList& lines) {
    SaveInBatch(name, lines);
    CommitSaves();
}

void RunContext::SaveInBatch(std::u16string_view name, const LineList& lines) {
    try {
        RequireOutputLines(lines.Count());
        auto f = std::make_unique<files::AtomicFile>(files::Join(folder_, name));
        lines.WriteTo(*f);
        // Joins the batch only once fully written, so a failed write is never committed.
        batch_.push_back(std::move(f));
    } catch (...) {
        CommitSaves();  // the files written before this one stay
        throw;
    }
    if (batch_.size() >= batchFiles_) CommitSaves();
}

void RunContext::CommitSaves() {
    if (batch_.empty()) return;
    // Taken out before the commit, so that after a failure a later Message does not try the same
    // files again.
    const auto batch = std::move(batch_);
    batch_.clear();
    std::vector<files::AtomicFile*> files;
    for (const auto& f : batch) files.push_back(f.get());
    try {
        files::CommitAll(files, [&] {
            for (const auto* f : files) reporter_.Saving(f->Target());
        });
    } catch (...) {
        // A commit can fail halfway; the files already in place are still recorded and reported.
        for (const auto& f : batch)
            if (f->Committed()) Saved(f->Target());
        throw;
    }
    for (const auto& f : batch) Saved(f->Target());
}

void RunContext::Saved(const std::u16string& target) {
    // Recorded before the report, so the destructor cleans up after this file even if the reporter
    // throws.
    saved_.push_back(target);
    reporter_.Saved(target);
}

OutputWriter& RunContext::Stream(std::u16string_view name, bool onlyWithLines) {
    // Held by pointer, so the reference returned stays valid when more streams are added, until
    // CommitStreams.
    streams_.push_back({std::make_unique<OutputWriter>(files::Join(folder_, name)), onlyWithLines});
    return *streams_.back().writer;
}

void RunContext::CommitStreams() {
    const auto streams = std::move(streams_);
    streams_.clear();
    // One at a time, as when each was saved after the walk: a file is in place (and reported)
    // before the next one's last lines are written.
    for (const Streamed& s : streams) {
        if (s.onlyWithLines && s.writer->Count() == 0) continue;
        batch_.push_back(s.writer->Finish());
        CommitSaves();
    }
}

std::u16string RunContext::SaveTempFile(std::u16string_view stem, const LineList& lines) {
    return files::WriteNewTempFile(stem, u".txt", lines.ToBytes());
}

bool IsPlainFileName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    // The limit is in UTF-8 bytes, not characters: 200 letters of two bytes each are too long.
    if (ToUtf8(name).size() > 255) return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'/' || c == u'\\') return false;
#ifdef _WIN32
    for (char16_t c : name)
        if (c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*') return false;
    // Windows drops a trailing dot or space, so the file would get another name.
    if (name.back() == u'.' || name.back() == u' ') return false;
    // Device names are reserved with an extension too: nul.txt has the stem NUL and is refused.
    const std::u16string stem = UpperCase(name.substr(0, name.find(u'.')));
    for (const char16_t* dev : {u"CON", u"PRN", u"AUX", u"NUL"})
        if (stem == dev) return false;
    if (stem.size() == 4 && (StartsWith(stem, u"COM") || StartsWith(stem, u"LPT")) && stem[3] >= u'1' && stem[3] <= u'9')
        return false;
#endif
    return true;
}

void RequirePlainFileName(std::u16string_view name) {
    if (!IsPlainFileName(name)) throw Failure(u"Invalid output file name: " + std::u16string(name));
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
    try {
        Sheet own;
        Sheet& rows = g.ownInputList ? own : slCSVFile;
        rows.LoadFromFile(request.inputFile);
        RunContext ctx(request.outputPath, reporter);
        Walk walk{reporter, rows.Count()};
        const Outputs outputs = [&] {
            // Ends with the lambda, so progress is tied to the generator's walk and not to the
            // commits after it.
            const WalkScope scope(walk);
            reporter.Progress(0, walk.rows);
            return g.run(rows, request.settings, ctx);
        }();
        reporter.Progress(walk.rows, walk.rows);
        // Streams go first, then the returned lists; the last commit catches files still waiting
        // when there were neither.
        ctx.CommitStreams();
        for (const auto& o : outputs) ctx.Save(o.name, o.lines);
        ctx.CommitSaves();
        return RunStatus::Ok;
    } catch (const RunAborted&) {
    } catch (const RunRestart&) {
        throw;
    } catch (const std::exception& e) {
        reporter.Error(FailureText(e));
    }
    return RunStatus::Failed;
}

std::u16string FailureText(const std::exception& e) {
    // Failure comes first because it carries its own UTF-16 text; other messages are read as
    // UTF-8.
    if (const auto* f = dynamic_cast<const Failure*>(&e)) return f->text();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return u"Out of memory";
    return FromUtf8(e.what());
}

}  // namespace rs
