/*
 * Compares one walk over a sheet with walks in pieces of 7 rows, and draws the random sheets used
 * for it. RunWith sets the cap and the piece sizes around a single run, so no run inherits those
 * of the one before. Piece counts add up across calls, to be checked once at the end.
 */
#include "InPieces.h"

#include "core/Limits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace rs::test {

namespace {

// The cap, and the pieces, hold for one run.
SheetRun RunWith(const std::string& generator, const std::string& sheet, long long cap, int pieceRows, int overlap,
                 const SettingList& settings) {
    pieces::Set({pieceRows, overlap, 1});
    SetMaxOutputLines(cap);
    SheetRun r = RunOnSheet(generator, sheet, settings);
    SetMaxOutputLines(50000000);
    pieces::Set({});
    return r;
}

}  // namespace

void ExpectPiecesMakeOneWalk(const std::string& generator, const std::string& sheet, long long cap,
                             pieces::Counts& seen, const SettingList& settings) {
    for (const long long c : {50000000LL, cap}) {
        // A cap of 0 leaves just the round with the normal limit.
        if (c <= 0) continue;
        const SheetRun whole = RunWith(generator, sheet, c, 0, 0, settings);
        for (const int overlap : {0, 3, 20}) {
            SCOPED_TRACE("cap " + std::to_string(c) + ", overlap " + std::to_string(overlap));
            const SheetRun inPieces = RunWith(generator, sheet, c, 7, overlap, settings);
            EXPECT_EQ(inPieces.status, whole.status);
            EXPECT_EQ(inPieces.report.errors, whole.report.errors);
            EXPECT_EQ(inPieces.report.messages, whole.report.messages);
            EXPECT_EQ(inPieces.files, whole.files);
            // RunWith has already reset the piece settings by now, so the counts must outlast that
            // reset.
            seen.used += pieces::Last().used;
            seen.walkedAgain += pieces::Last().walkedAgain;
        }
    }
}

std::vector<std::string> DrawRows(const std::vector<std::string>& palette, std::mt19937& random, size_t draws) {
    std::vector<std::string> rows;
    for (; draws > 0; --draws) {
        // The palette must not be empty, as its size is the divisor.
        const std::string& row = palette[random() % palette.size()];
        // Draws of 8 and then 34 push the row 5 times: 8 % 4 is 0, and 1 + 34 % 30 is 5.
        for (size_t n = random() % 4 == 0 ? 1 + random() % 30 : 1; n > 0; --n) rows.push_back(row);
    }
    return rows;
}

void ExpectBothKindsOfPieces(const pieces::Counts& seen) {
    std::printf("pieces used %d, walked again %d\n", seen.used, seen.walkedAgain);
    if (std::thread::hardware_concurrency() < 2) return;  // no piece is walked ahead
    EXPECT_GT(seen.used, 0);
    EXPECT_GT(seen.walkedAgain, 0);
}

}  // namespace rs::test
