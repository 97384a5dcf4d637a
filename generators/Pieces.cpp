/*
 * Cuts long sheets into pieces and carries lines from writers in memory to the writers that save.
 * Cuts sets the counters to zero and decides whether cutting pays; a side thread then takes its
 * Memory through Begin, Skip and End for each piece, and AddLines passes the result on. Shape and
 * counters are shared by the whole process.
 */
#include "Pieces.h"

#include <atomic>

namespace rs::pieces {

namespace {
std::atomic<int> gRows{Shape{}.rows}, gOverlap{Shape{}.overlap}, gLeast{Shape{}.least};
std::atomic<int> gUsed{0}, gAgain{0};

void Reset() {
    gUsed = 0;
    gAgain = 0;
}
}  // namespace

void Set(const Shape& shape) {
    gRows = shape.rows;
    gOverlap = shape.overlap;
    gLeast = shape.least;
}

// With the default overlap of 64, a piece from 2049 starts at 1985, and the first piece at `first`
// itself.
int WalkFrom(const Piece& p, int first) { return std::max(first, p.from - gOverlap); }

Counts Last() { return {gUsed, gAgain}; }

void Counted(bool used) { ++(used ? gUsed : gAgain); }

std::vector<std::pair<int, int>> Cuts(const Sheet& rows, int first) {
    Reset();
    const long long size = gRows, count = rows.Count();
    // By default this takes 4 * 2048 = 8192 rows: from row 1, a count of 8193 gives four pieces
    // and 8192 gives none.
    if (first < 0 || size <= 0 || std::thread::hardware_concurrency() < 2 || count - first < size * gLeast) return {};
    std::vector<std::pair<int, int>> cuts;
    for (long long from = first; from < count; from += size)
        cuts.emplace_back(static_cast<int>(from), static_cast<int>(std::min(count, from + size)));
    return cuts;
}

// One to four threads, with a core left for the saving walk: 8 cores give 4.
unsigned Threads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1; }

Memory::Memory(size_t outputs) {
    for (size_t k = 0; k < outputs; ++k) out_.push_back(std::make_unique<OutputWriter>(OutputWriter::InMemory{}));
}

std::vector<OutputWriter*> Memory::Writers() {
    std::vector<OutputWriter*> writers;
    for (const auto& w : out_) writers.push_back(w.get());
    return writers;
}

void Memory::Begin() {
    for (const auto& w : out_) w->Empty();
    start_.assign(out_.size(), 0);
}

void Memory::Skip() {
    for (size_t k = 0; k < out_.size(); ++k) {
        out_[k]->DropBytes();
        start_[k] = out_[k]->Count();
    }
}

void Memory::End(Piece& p, std::vector<std::string>& spare) {
    p.outputs.resize(out_.size());
    for (size_t k = 0; k < out_.size(); ++k) {
        std::string reuse;
        if (!spare.empty()) {
            reuse = std::move(spare.back());
            spare.pop_back();
        }
        // If the rows before the piece made 10 lines and the count is now 50, the piece has 40.
        p.outputs[k].lines = out_[k]->Count() - start_[k];
        p.outputs[k].bytes = out_[k]->TakeBytes(std::move(reuse));
    }
}

bool AddLines(const Piece& p, const std::vector<OutputWriter*>& outs) {
    // All outputs are checked before any is written, so a refused piece can be walked again
    // without doubled lines.
    for (size_t k = 0; k < outs.size(); ++k)
        if (!outs[k]->Fits(p.outputs[k].lines)) return false;
    for (size_t k = 0; k < outs.size(); ++k) outs[k]->AddEncoded(p.outputs[k].bytes, p.outputs[k].lines);
    return true;
}

}  // namespace rs::pieces
