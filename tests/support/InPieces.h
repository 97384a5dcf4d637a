#pragma once
// Checks of a walk in pieces: whatever rows meet at a seam, the pieces make what one walk makes.
#include "generators/Pieces.h"
#include "support/TestSupport.h"

#include <random>
#include <string>
#include <vector>

namespace rs::test {

// Runs a sheet (the input file's bytes) through the generator in one walk, then in pieces of 7
// rows, each walked ahead from 0, 3 and 20 rows before its start; and all of that again with
// at most `cap` lines an output, unless it is 0. The pieces must give what the one walk gives: the status, the
// errors and messages, every file's name and bytes. Adds what became of the pieces to `seen`.
void ExpectPiecesMakeOneWalk(const std::string& generator, const std::string& sheet, long long cap,
                             pieces::Counts& seen, const SettingList& settings = {});
// Rows drawn from the palette `draws` times, one in four times a run of up to 30 of the row drawn,
// so that pieces begin within runs, and whole pieces repeat one row.
std::vector<std::string> DrawRows(const std::vector<std::string>& palette, std::mt19937& random, size_t draws);

// After the sheets of a test: pieces were used, and walked again, where threads could walk them
// ahead.
void ExpectBothKindsOfPieces(const pieces::Counts& seen);

}  // namespace rs::test
