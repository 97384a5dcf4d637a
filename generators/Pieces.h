#pragma once
// A long sheet walked in pieces. From any row on, what a walk writes depends only on the rows and
// on where the walk stands there (what it selected last, the lines it may still change). So side
// threads walk the pieces of a long sheet ahead into memory, each from a few rows before its
// start, where the walk most often comes to stand as it does; the walk that saves takes them in
// order, uses a piece's lines where the piece started as the walk stands at its start, and walks
// it again in place where it did not. A failure in a piece walked ahead is dropped: walked again
// in place, the failure is the run's own, at its own row.
#include "core/RunContext.h"
#include "text/OutputWriter.h"
#include "text/Parts.h"
#include "text/Sheet.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace rs::pieces {

// What a piece walked ahead handed on to one output.
struct Lines {
    std::string bytes;
    long long lines = 0;
};

struct Piece {
    int from = 0, to = 0;
    // As walked ahead:
    bool made = false;           // to its end, without a failure
    int stop = -1;               // the row in it that ended the sheet
    std::vector<Lines> outputs;  // in the order of the walk's outputs
};

// How a long sheet is cut: a sheet of at least `least` pieces of `rows` rows (none for 0) is walked
// in those pieces, each walked ahead from `overlap` rows before its start. Pieces small enough that
// those in memory at once cost little beside the sheet.
struct Shape {
    int rows = 2048, overlap = 64, least = 4;
};
// For tests; Set({}) puts the shape back.
void Set(const Shape& shape);
// Where a piece is walked ahead from.
int WalkFrom(const Piece& p, int first);
// What became of the pieces of the last walk in pieces.
struct Counts {
    int used = 0, walkedAgain = 0;
};
Counts Last();
void Counted(bool used);

// The rows from `first` on, cut into pieces, where the sheet is long enough and there are cores
// to walk them ahead; else none.
std::vector<std::pair<int, int>> Cuts(const Sheet& rows, int first);
template <class P = Piece>
std::vector<P> Cut(const Sheet& rows, int first) {
    std::vector<P> pieces;
    for (const auto& [from, to] : Cuts(rows, first)) {
        P& p = pieces.emplace_back();
        p.from = from;
        p.to = to;
    }
    return pieces;
}
// The threads that walk pieces ahead, beside the walk that saves.
unsigned Threads();

// Writers in memory, one for each output of a walk, for the pieces one side thread walks: the
// memory is used again from piece to piece, since fresh memory costs more than the walk.
class Memory {
public:
    explicit Memory(size_t outputs);
    OutputWriter& operator[](size_t k) { return *out_[k]; }
    std::vector<OutputWriter*> Writers();
    // A walk begins: every writer as if new, counting from 0.
    void Begin();
    // The piece begins: what was added until now is dropped (the rows before it) and stays
    // counted.
    void Skip();
    // What was added since Skip goes to p, in memory that `spare` held.
    void End(Piece& p, std::vector<std::string>& spare);

private:
    std::vector<std::unique_ptr<OutputWriter>> out_;
    std::vector<long long> start_;  // each one's count at Skip
};

// The side threads, which walk pieces ahead, at most a few beyond the one the walk is at.
template <class P>
class Ahead {
public:
    // How one thread walks a piece: into memory that the strings of `spare` held, as many as
    // there are outputs, or fewer.
    using Make = std::function<void(P&, std::vector<std::string>& spare)>;
    // maker() gives each thread its own Make, with a walk and memory of its own.
    Ahead(std::vector<P> pieces, size_t outputs, std::function<Make()> maker)
        : pieces_(std::move(pieces)), ready_(pieces_.size(), 0), outputs_(outputs) {
        const unsigned threads = Threads();
        window_ = 2 * threads;
        for (unsigned t = 0; t < threads; ++t) try {
                threads_.push_back(SideThread([this, make = maker()] { Work(make); }));
            } catch (const std::system_error&) {
                break;  // fewer threads
            }
    }
    ~Ahead() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    size_t Count() const { return pieces_.size(); }
    // Piece k, once walked ahead (not made where no thread could start).
    const P& Wait(size_t k) {
        std::unique_lock lock(m_);
        changed_.wait(lock, [&] { return threads_.empty() || ready_[k]; });
        return pieces_[k];
    }
    // The walk is past piece k; its memory is used again.
    void Done(size_t k) {
        {
            std::lock_guard lock(m_);
            held_ -= Bytes(pieces_[k]);
            for (Lines& l : pieces_[k].outputs) spare_.push_back(std::move(l.bytes));
            pieces_[k].outputs.clear();
            done_ = k + 1;
        }
        changed_.notify_all();
    }

private:
    void Work(const Make& make) {
        for (;;) {
            size_t k;
            std::vector<std::string> reuse;
            {
                std::unique_lock lock(m_);
                // Where saving is slower than walking, pieces would pile up: a few wait at most.
                changed_.wait(lock, [&] {
                    return stop_ || next_ >= pieces_.size() || (next_ < done_ + window_ && held_ < kHeldBytes);
                });
                if (stop_ || next_ >= pieces_.size()) return;
                k = next_++;
                while (reuse.size() < outputs_ && !spare_.empty()) {
                    reuse.push_back(std::move(spare_.back()));
                    spare_.pop_back();
                }
            }
            try {
                make(pieces_[k], reuse);
            } catch (...) {
                pieces_[k].made = false;  // walked again in place
            }
            {
                std::lock_guard lock(m_);
                ready_[k] = 1;
                held_ += Bytes(pieces_[k]);
            }
            changed_.notify_all();
        }
    }
    static size_t Bytes(const P& p) {
        size_t n = 0;
        for (const Lines& l : p.outputs) n += l.bytes.size();
        return n;
    }

    static constexpr size_t kHeldBytes = size_t(2) << 20;

    std::vector<P> pieces_;
    std::mutex m_;
    std::condition_variable changed_;
    std::vector<char> ready_;
    std::vector<std::string> spare_;
    const size_t outputs_;
    size_t next_ = 0, done_ = 0;  // the next piece to walk ahead; the pieces the walk is past
    size_t window_ = 0;
    size_t held_ = 0;  // bytes of the pieces walked ahead that the walk is not past
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// Adds a piece's lines to the walk's outputs, where every one takes them within its cap; false,
// nothing added, otherwise.
bool AddLines(const Piece& p, const std::vector<OutputWriter*>& outs);

// The walk that saves, through the pieces in order: use(p) takes a piece's lines where it goes
// on as the walk would, and says whether it did; where not, again(p) walks the piece here. Either
// way the row that ended the sheet, or -1.
template <class P, class Use, class Again>
int WalkAll(Ahead<P>& ahead, Use&& use, Again&& again) {
    for (size_t k = 0; k < ahead.Count(); ++k) {
        const P& p = ahead.Wait(k);
        const bool used = use(p);
        Counted(used);
        int stop;
        if (used) {
            WalkedRows(p.to - 1);
            stop = p.stop;
        } else {
            stop = again(p);
        }
        ahead.Done(k);
        if (stop >= 0) return stop;
    }
    return -1;
}

// A walk whose rows depend on none before them.
struct NoState {
    struct State {
        bool operator==(const State&) const = default;
    };
    State Where() const { return {}; }
    void From(const State&) {}
};

// A walk of rows into outputs, which InPieces may walk in pieces:
//   W(const std::vector<OutputWriter*>& outs, const Args&...);
//   int Rows(const Sheet&, int from, int to, bool walked);  // the row that ended the sheet, or -1
//   W::State Where() const; void From(const W::State&);      // equal states go on alike (NoState)
//   void Send();                                              // every line that waits goes

template <class W, class... Args>
class InPieces {
public:
    // Begins to walk a long sheet's pieces ahead, from row `first` on.
    InPieces(const Sheet& rows, int first, size_t outputs, Args... args)
        : rows_(rows), first_(first), args_(std::move(args)...) {
        std::vector<Made> cut = Cut<Made>(rows, first);
        if (cut.empty()) return;
        ahead_.emplace(std::move(cut), outputs, [this, outputs] {
            auto memory = std::make_shared<Memory>(outputs);
            return [this, memory](Made& p, std::vector<std::string>& spare) {
                memory->Begin();
                W walk = Make(memory->Writers());
                // A walk that keeps nothing from row to row begins where the piece does.
                constexpr bool keeps = !std::is_empty_v<typename W::State>;
                if (keeps && walk.Rows(rows_, WalkFrom(p, first_), p.from, false) >= 0) return;  // it ended before
                walk.Send();
                memory->Skip();
                p.start = walk.Where();
                p.stop = walk.Rows(rows_, p.from, p.to, false);
                walk.Send();
                p.end = walk.Where();
                memory->End(p, spare);
                p.made = true;
            };
        });
    }
    // Walks the rows into outs; the row that ended the sheet, or -1.
    int Walk(const std::vector<OutputWriter*>& outs) {
        W w = Make(outs);
        int stop;
        if (!ahead_) {
            stop = w.Rows(rows_, first_, rows_.Count(), true);
        } else {
            stop = WalkAll(
                *ahead_,
                [&](const Made& p) {
                    w.Send();
                    if (!p.made || !(p.start == w.Where()) || !AddLines(p, outs)) return false;
                    w.From(p.end);
                    return true;
                },
                [&](const Made& p) { return w.Rows(rows_, p.from, p.to, true); });
        }
        w.Send();
        return stop;
    }
    // In how many parts to look at the sheet meanwhile: as many as there are threads, where it
    // is walked in pieces.
    size_t Parts() const { return ahead_ ? Threads() : 1; }

private:
    struct Made : Piece {
        typename W::State start, end;
    };
    W Make(const std::vector<OutputWriter*>& outs) const {
        return std::apply([&](const Args&... a) { return W(outs, a...); }, args_);
    }

    const Sheet& rows_;
    const int first_;
    const std::tuple<Args...> args_;
    std::optional<Ahead<Made>> ahead_;
};

// The last name that rows of some kind give before the row that ends the sheet, found in parts of
// the rows at once: scan(from, to) tells what the rows from `from` to before `to` give.
struct NameScan {
    bool named = false, ended = false;
    std::u16string name;
};
template <class Scan>
std::optional<std::u16string> LastName(const Sheet& rows, int first, size_t parts, Scan&& scan) {
    const long long count = rows.Count(), size = count - first;
    if (first < 0 || size < static_cast<long long>(parts)) parts = 1;
    const auto bound = [&](size_t k) {
        return static_cast<int>(first + size * static_cast<long long>(k) / static_cast<long long>(parts));
    };
    std::vector<NameScan> scans(parts);
    InParts(parts, [&](size_t k) { scans[k] = scan(bound(k), bound(k + 1)); });
    std::optional<std::u16string> name;
    for (NameScan& s : scans) {
        if (s.named) name = std::move(s.name);
        if (s.ended) break;
    }
    return name;
}

}  // namespace rs::pieces
