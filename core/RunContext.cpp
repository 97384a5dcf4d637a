#include "core/RunContext.h"

#include "core/Limits.h"

#include "text/Files.h"


namespace rs {

RunContext::RunContext(std::u16string outputFolder, Reporter& reporter)
    : folder_(std::move(outputFolder)), reporter_(reporter), batchFiles_(files::BatchFiles()) {}

// A file this run saved no longer needs what a killed save of it left behind.
RunContext::~RunContext() { files::RemoveLeftovers(saved_); }

void RunContext::Message(const std::u16string& text) {
    CommitSaves();
    reporter_.Message(text);
}

std::u16string RunContext::PathOf(std::u16string_view name) const { return files::Join(folder_, name); }

void RunContext::SaveInBatch(OutputWriter& lines) {
    try {
        batch_.push_back(lines.TakeFile());
    } catch (...) {
        CommitSaves();  // the files written before this one stay
        throw;
    }
    if (batch_.size() >= batchFiles_) CommitSaves();
}

void RunContext::CommitSaves() {
    if (batch_.empty()) return;
    const auto batch = std::move(batch_);
    batch_.clear();
    std::vector<files::AtomicFile*> files;
    for (const auto& f : batch) files.push_back(f.get());
    try {
        files::CommitAll(files, [&] {
            for (const auto* f : files) reporter_.Saving(f->Target());
        });
    } catch (...) {
        for (const auto& f : batch)
            if (f->Committed()) Saved(f->Target());
        throw;
    }
    for (const auto& f : batch) Saved(f->Target());
}

void RunContext::Saved(const std::u16string& target) {
    saved_.push_back(target);
    reporter_.Saved(target);
}

OutputWriter& RunContext::Stream(std::u16string_view name, bool onlyWithLines) {
    streams_.push_back({std::make_unique<OutputWriter>(PathOf(name)), onlyWithLines});
    return *streams_.back().writer;
}

OutputWriter& RunContext::StreamNamedBySheet(const std::u16string& name, std::u16string_view fallback) {
    return Stream(IsPlainFileName(name) ? std::u16string_view(name) : fallback);
}

void RunContext::CommitStreams() {
    const auto streams = std::move(streams_);
    streams_.clear();
    // One at a time, as when each was saved after the walk: a file is in place (and reported)
    // before the next one's last lines are written.
    for (const Streamed& s : streams) {
        if (s.onlyWithLines && s.writer->Count() == 0) continue;
        batch_.push_back(s.writer->TakeFile());
        CommitSaves();
    }
}

}  // namespace rs
