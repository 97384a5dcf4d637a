/*
 * Runs a recipe's steps on several threads while keeping the results of a sequential run. Workers
 * claim steps in recipe order and may compute side by side, but a step has to take its turn before
 * it saves, and it hands the turn on when it is done. A step whose sheet or recorded outputs were
 * written earlier in the same build is run again during its turn. Digests kept in a state file let
 * later builds skip unchanged steps, and that file is written after the workers have joined. The
 * watcher at the end polls the sheets on its own and shares nothing with the builder.
 */
#include "Build.h"

#include "text/CodePage.h"
#include "text/Failure.h"
#include "text/Files.h"
#include "text/Sheet.h"
#include "text/Utf.h"

#include "core/Frame.h"
#include "recipe/Toml.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#ifndef ROWSMITH_VERSION
// Stored with each record and compared by UpToDate, so a program with another version string runs
// the steps again.
#define ROWSMITH_VERSION "0"
#endif

namespace rs::recipe {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string Seconds(double s) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, s, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr) + " s";
}

std::string Files(size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

// Size and FNV-1a of a file's bytes; nullopt when it cannot be read.
std::optional<std::string> Digest(std::u16string_view path) {
    // The result reads "size:hash", the hash in hex without leading zeros. It therefore has a
    // colon in it and can't equal the empty string that stands for "no digest" in a record.
    if (!files::FileExists(path)) return std::nullopt;
    try {
        files::FileReader r(path);
        uint64_t h = 14695981039346656037ull;
        unsigned long long size = 0;
        char buf[1 << 16];
        while (const size_t n = r.Read(buf, sizeof buf)) {
            // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the
            // upper bits of the hash where char is signed.
            for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(buf[i])) * 1099511628211ull;
            size += n;
        }
        char hex[17];
        const auto e = std::to_chars(hex, hex + 16, h, 16);
        return std::to_string(size) + ":" + std::string(hex, e.ptr);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// One file whatever the spelling of its path, for "written earlier in this build". Only the
// folder is resolved, once per folder and build: a link at the target is replaced, never followed.
class Canon {
public:
    std::u16string operator()(std::u16string_view path) {
#ifdef _WIN32
        // The colon counts as a separator too, so "C:a.csv" splits into the folder "C:" and the
        // name "a.csv".
        const size_t cut = path.find_last_of(u"\\/:");
#else
        const size_t cut = path.rfind(u'/');
#endif
        // The separator stays with the folder: "out/a.csv" gives "out/" and "a.csv", and "/a.csv"
        // gives "/" rather than an empty folder. A bare name belongs to ".".
        const std::u16string folder(cut == std::u16string_view::npos ? u"." : path.substr(0, cut + 1));
        const std::u16string_view name = cut == std::u16string_view::npos ? path : path.substr(cut + 1);
        // Workers call this at the same time, so the lock covers both the lookup and the
        // insertion.
        std::lock_guard lock(mutex_);
        auto it = folders_.find(folder);
        if (it == folders_.end()) {
            std::error_code ec;
            // The weak form accepts a folder that doesn't exist yet, as an output folder may not
            // before the first build. On an error the spelling as given is used.
            const auto p = std::filesystem::weakly_canonical(files::ToPath(folder), ec);
            std::u16string text = ec ? folder : files::FromPath(p);
            if (!text.empty() && text.back() != files::kSeparator) text += files::kSeparator;
            it = folders_.emplace(folder, std::move(text)).first;
        }
        return it->second + std::u16string(name);
    }

private:
    std::mutex mutex_;
    std::map<std::u16string, std::u16string, std::less<>> folders_;
};

// What a step's last successful build saw.
struct Record {
    std::string program, codepage, sheet, settings;
    // The paths are in Canon's form, so they can be looked up in Turns::written directly. An empty
    // digest means not yet taken, or that the file could not be read.
    std::vector<std::pair<std::u16string, std::string>> outputs;  // path, digest
};

std::string SettingsText(const Step& s) {
    std::string out;
    // Goes through the generator's whole list and not just what the recipe gives, so a changed
    // default or an added setting also makes the step out of date.
    for (const auto& spec : s.generator->settings) out += spec.name + "=" + ToUtf8(s.settings.Text(spec.name)) + "\n";
    return out;
}

// Steps are known by generator, sheet and folder (wherever the build starts from); a
// repeat of all three by its count.
std::vector<std::string> Keys(const Recipe& r, Canon& canon) {
    std::vector<std::string> keys;
    std::map<std::string, int> seen;
    for (const auto& s : r.steps) {
        std::string k = s.generator->name + "\n" + ToUtf8(canon(s.input)) + "\n" + ToUtf8(canon(s.output));
        // The first step with a given key gets "0", an identical second one "1", so the two keep
        // separate records.
        const int n = seen[k]++;
        keys.push_back(k + "\n" + std::to_string(n));
    }
    return keys;
}

std::map<std::string, Record> ReadState(std::u16string_view path) {
    std::map<std::string, Record> state;
    if (!files::FileExists(path)) return state;
    try {
        const toml::table root = toml::parse(files::ReadAll(path));
        const toml::array* steps = root["step"].as_array();
        if (!steps) return state;
        for (const auto& n : *steps) {
            const toml::table* t = n.as_table();
            if (!t) continue;
            Record r;
            r.program = (*t)["program"].value_or(std::string());
            r.codepage = (*t)["codepage"].value_or(std::string());
            r.sheet = (*t)["sheet"].value_or(std::string());
            r.settings = (*t)["settings"].value_or(std::string());
            if (const toml::array* outs = (*t)["outputs"].as_array())
                for (const auto& o : *outs)
                    if (const toml::table* ot = o.as_table())
                        r.outputs.emplace_back(FromUtf8((*ot)["path"].value_or(std::string())),
                                               (*ot)["digest"].value_or(std::string()));
            // Missing fields have become empty strings by now. That is harmless: an empty sheet or
            // output digest matches no file, so such a step simply runs.
            state[(*t)["key"].value_or(std::string())] = std::move(r);
        }
    } catch (const std::exception&) {
        state.clear();  // a damaged state only costs a full build
    }
    return state;
}

std::string StateText(const std::vector<std::string>& keys, const std::vector<std::optional<Record>>& records) {
    toml::array steps;
    for (size_t i = 0; i < keys.size(); ++i) {
        // A failed step has no record and so drops out of the state, which makes the next build
        // run it again.
        if (!records[i]) continue;
        const Record& r = *records[i];
        toml::array outs;
        for (const auto& [path, digest] : r.outputs) {
            toml::table o{{"path", ToUtf8(path)}, {"digest", digest}};
            o.is_inline(true);
            outs.push_back(std::move(o));
        }
        steps.push_back(toml::table{{"key", keys[i]},
                                    {"program", r.program},
                                    {"codepage", r.codepage},
                                    {"sheet", r.sheet},
                                    {"settings", r.settings},
                                    {"outputs", std::move(outs)}});
    }
    std::ostringstream text;
    text << "# Which steps of the recipe are up to date. Deleting this file makes the next build run every step.\n"
         << toml::toml_formatter(toml::table{{"step", std::move(steps)}}, toml::format_flags::none) << "\n";
    return text.str();
}

// The turns of the steps: step i saves only after steps 0..i-1 have finished.
class Turns {
public:
    void Wait(size_t i) {
        std::unique_lock lock(mutex_);
        // Steps wait on one condition variable with different indexes, which is why Pass wakes all
        // of them: a single wake-up could reach a step whose turn it isn't.
        cv_.wait(lock, [&] { return next_ == i; });
    }
    void Pass(size_t i) {
        {
            std::lock_guard lock(mutex_);
            next_ = i + 1;
        }
        cv_.notify_all();
    }
    // Paths saved by the steps that have had their turn.
    std::set<std::u16string> written;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    size_t next_ = 0;
};

// Collects a run's messages and saved paths and holds the run back at its first save. The input
// must come in Canon's form to be comparable with the written paths.
class StepReporter : public Reporter {
public:
    StepReporter(Turns& turns, size_t index, std::u16string input)
        : turns_(turns), index_(index), input_(std::move(input)) {}
    void Message(const std::u16string& text) override { result.messages.push_back(text); }
    void Error(const std::u16string& text) override { result.messages.push_back(text); }
    void Saved(const std::u16string& path) override { result.written.push_back(path); }
    void Saving(const std::u16string& path) override {
        (void)path;
        // Only the first save waits and checks. A run repeated after RunRestart already holds the
        // turn, so it goes straight through and can't be restarted again.
        if (holding) return;
        TakeTurn();
        // An earlier step has written this step's sheet, so what was read before the turn may be
        // stale. The exception leaves the run, and DoStep starts it anew.
        if (InputWritten()) throw RunRestart{};
    }

    void TakeTurn() {
        if (holding) return;
        const auto t = Clock::now();
        turns_.Wait(index_);
        // Time spent queueing is kept apart so that DoStep can take it off the step's own time.
        waited += Since(t);
        holding = true;
    }
    bool InputWritten() const { return turns_.written.count(input_) > 0; }
    // Drops what an abandoned run reported. The turn and the waiting time stay, since they belong
    // to the step and not to the run.
    void Clear() {
        result.messages.clear();
        result.written.clear();
    }

    StepResult result;
    bool holding = false;
    double waited = 0;

private:
    Turns& turns_;
    size_t index_;
    std::u16string input_;
};

class Builder {
public:
    Builder(const Recipe& recipe, const BuildOptions& options, BuildObserver& observer)
        : recipe_(recipe),
          options_(options),
          observer_(observer),
          keys_(Keys(recipe, canon_)),
          state_(ReadState(StatePath(recipe))),
          records_(recipe.steps.size()),
          results_(recipe.steps.size()) {}

    BuildSummary Run() {
        const auto start = Clock::now();
        const size_t n = recipe_.steps.size();
        unsigned jobs = options_.jobs ? options_.jobs : std::max(1u, std::thread::hardware_concurrency());
        // No more threads than steps, and at least one: with 8 jobs and 3 steps, two threads are
        // started and the calling thread is the third.
        jobs = static_cast<unsigned>(std::min<size_t>(jobs, std::max<size_t>(n, 1)));
        std::vector<std::thread> workers;
        for (unsigned j = 1; j < jobs; ++j) workers.emplace_back([this] { Work(); });
        Work();
        for (auto& w : workers) w.join();
        // Has to follow the joins, because it reads the records and written paths of all steps.
        SaveState();

        BuildSummary sum;
        sum.steps = n;
        for (const auto& r : results_) {
            (r.outcome == Outcome::Ran ? sum.ran : r.outcome == Outcome::UpToDate ? sum.upToDate : sum.failed)++;
            // Counts saves, so a path saved by two steps counts twice.
            sum.files += r.written.size();
        }
        sum.seconds = Since(start);
        return sum;
    }

private:
    void Work() {
        // Indexes are claimed in rising order. A step waiting for its turn thus waits only for
        // steps that some thread has already taken up, and the build can't lock up even with a
        // single job.
        for (size_t i; (i = next_++) < recipe_.steps.size();) DoStep(i);
    }

    // Up to date: the same sheet bytes, settings, program and page as the last successful
    // build, and every output as that build left it.
    bool UpToDate(size_t i, const std::optional<std::string>& sheet) const {
        if (options_.force || !sheet) return false;
        const auto it = state_.find(keys_[i]);
        if (it == state_.end()) return false;
        const Record& r = it->second;
        if (r.program != ROWSMITH_VERSION || r.codepage != codepage::Ansi() || r.sheet != *sheet ||
            r.settings != SettingsText(recipe_.steps[i]))
            return false;
        // A step that recorded no outputs passes this loop and is up to date on the other checks
        // alone.
        for (const auto& [path, digest] : r.outputs)
            if (Digest(path) != digest) return false;
        return true;
    }

    RunStatus RunStep(const Step& s, StepReporter& rep) {
        // A new sheet for every run, so a repeated run gets nothing from the abandoned one.
        Sheet slCSVFile;
        return rs::Run(*s.generator, RunRequest{s.input, s.output, s.settings}, slCSVFile, rep);
    }

    void DoStep(size_t i) {
        const Step& s = recipe_.steps[i];
        const auto start = Clock::now();
        StepReporter rep(turns_, i, canon_(s.input));
        try {
            // Taken before the run: if the sheet changes meanwhile, the recorded digest is the
            // older one and the next build sees a difference.
            std::optional<std::string> sheet = Digest(s.input);
            bool upToDate = UpToDate(i, sheet);
            std::optional<RunStatus> status;
            if (!upToDate) {
                try {
                    status = RunStep(s, rep);
                } catch (const RunRestart&) {
                    status.reset();
                }
            }
            // Steps that are up to date or saved nothing haven't taken their turn yet. From here
            // to Pass, no other step saves or changes the written set.
            rep.TakeTurn();
            // Sequential order: an earlier step may have written this step's sheet or its files.
            bool again = rep.InputWritten();
            if (upToDate)
                for (const auto& [path, digest] : state_.at(keys_[i]).outputs)
                    again = again || turns_.written.count(path);
            if (again || (!upToDate && !status)) {
                rep.Clear();
                // The sheet may have been rewritten since the first digest, and the record must
                // describe the bytes this run reads.
                sheet = Digest(s.input);
                upToDate = false;
                status = RunStep(s, rep);
            }
            rep.result.outcome = upToDate                   ? Outcome::UpToDate
                                 : *status == RunStatus::Ok ? Outcome::Ran
                                                            : Outcome::Failed;
            if (rep.result.outcome == Outcome::Ran) {
                Record r{ROWSMITH_VERSION, codepage::Ansi(), sheet.value_or(""), SettingsText(s), {}};
                // The digest stays empty for now because a later step may still overwrite the
                // file; SaveState fills it in.
                for (const auto& p : rep.result.written) r.outputs.emplace_back(canon_(p), "");
                records_[i] = std::move(r);
            } else if (upToDate) {
                records_[i] = state_.at(keys_[i]);
            }
        } catch (const std::exception& e) {
            // A failure can come before the turn was taken. Without taking it here, the step would
            // report and pass out of order.
            rep.TakeTurn();
            rep.result.outcome = Outcome::Failed;
            rep.result.messages.push_back(FailureText(e));
        }
        // Added after the checks above, so a step that writes its own sheet doesn't set off its
        // own rerun. Files saved before a failure count as well.
        for (const auto& p : rep.result.written) turns_.written.insert(canon_(p));
        rep.result.seconds = std::max(0.0, Since(start) - rep.waited);
        results_[i] = rep.result;
        try {
            // Called before the turn is passed on, which gives the observer its calls in recipe
            // order and one at a time.
            observer_.Finished(s, results_[i]);
        } catch (...) {
            // Without this, the later steps would wait forever for a turn that never comes.
            turns_.Pass(i);
            throw;
        }
        turns_.Pass(i);
    }

    // Outputs get the digests of the files as the whole build left them.
    void SaveState() {
        std::map<std::u16string, std::optional<std::string>> digests;
        for (auto& r : records_)
            if (r)
                for (auto& [path, digest] : r->outputs) {
                    // A digest carried over from the old state still holds if this build didn't
                    // write the path. New records have empty digests and are filled in below.
                    if (!digest.empty() && !turns_.written.count(path)) continue;
                    auto it = digests.find(path);
                    if (it == digests.end()) it = digests.emplace(path, Digest(path)).first;
                    digest = it->second.value_or("");
                }
        const std::u16string path = StatePath(recipe_);
        const std::string text = StateText(keys_, records_);
        try {
            // An unchanged state is left alone, so a build with nothing to do doesn't touch the
            // file.
            if (files::FileExists(path) && files::ReadAll(path) == text) return;
            files::WriteAtomic(path, text);
        } catch (const Failure&) {
            // Without a state the next build runs every step again; this one's files stand.
        }
    }

    Canon canon_;  // first: the keys need it
    const Recipe& recipe_;
    const BuildOptions& options_;
    BuildObserver& observer_;
    std::vector<std::string> keys_;
    std::map<std::string, Record> state_;
    std::vector<std::optional<Record>> records_;
    std::vector<StepResult> results_;
    std::atomic<size_t> next_{0};
    Turns turns_;
};

// Puts the ANSI page back when the build ends.
class PageScope {
public:
    // The old page is read before the new one is set; an empty name leaves the page as it is.
    explicit PageScope(const std::string& page) : old_(codepage::Ansi()) {
        if (!page.empty()) codepage::SetAnsi(page);
    }
    ~PageScope() { codepage::SetAnsi(old_); }
    PageScope(const PageScope&) = delete;
    PageScope& operator=(const PageScope&) = delete;

private:
    std::string old_;
};

}  // namespace

std::string StepResult::Text() const {
    const char* what = outcome == Outcome::Ran ? "ran" : outcome == Outcome::UpToDate ? "up to date" : "failed";
    return std::string(what) + ", " + Files(written.size()) + " written, " + Seconds(seconds);
}

std::string BuildSummary::Text() const {
    return std::to_string(steps) + (steps == 1 ? " step: " : " steps: ") + std::to_string(ran) + " ran, " +
           std::to_string(upToDate) + " up to date, " + std::to_string(failed) + " failed; " + Files(files) +
           " written in " + Seconds(seconds);
}

std::u16string StatePath(const Recipe& recipe) { return recipe.path + u".state"; }

BuildSummary Build(const Recipe& recipe, const BuildOptions& options, BuildObserver& observer) {
    // Must be set before the Builder works and outlive it, since UpToDate and the new records both
    // ask for the current ANSI page.
    const PageScope page(recipe.codepage);
    return Builder(recipe, options, observer).Run();
}

SheetWatch::SheetWatch(const Recipe& recipe) {
    for (const auto& s : recipe.steps) sheets_.push_back(s.input);
    // The first look is taken here, so a change between construction and the first Wait is noticed
    // too.
    last_ = Looks();
}

std::vector<std::string> SheetWatch::Looks() const {
    std::vector<std::string> looks;
    for (const auto& sheet : sheets_) {
        std::error_code ec;
        const auto p = files::ToPath(sheet);
        const auto size = std::filesystem::file_size(p, ec);
        // Skipped after an error, because a successful call would clear ec and hide that the size
        // could not be read.
        const auto time = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(p, ec);
        looks.push_back(ec ? std::string("-")
                           : std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count()));
    }
    return looks;
}

bool SheetWatch::Wait(const std::atomic<bool>& stop) {
    using namespace std::chrono_literals;
    for (;;) {
        // The stop flag is looked at after each pause, so it can take about 200 ms to be noticed.
        std::this_thread::sleep_for(200ms);
        if (stop) return false;
        auto now = Looks();
        if (now == last_) continue;
        // An editor may save in pieces: wait until two looks agree.
        for (;;) {
            std::this_thread::sleep_for(200ms);
            if (stop) return false;
            auto again = Looks();
            if (again == now) break;
            now = std::move(again);
        }
        // The settled look becomes the new base. A change made while the caller is busy between
        // two calls still differs from it and ends the next Wait.
        last_ = std::move(now);
        return true;
    }
}

}  // namespace rs::recipe
