#pragma once
// What a run may save: plain file names, and at most so many lines a file.
#include <string_view>

namespace rs {

// Sheet-given output names must be plain file names: "Invalid output file name: " + name.
bool IsPlainFileName(std::u16string_view name);
void RequirePlainFileName(std::u16string_view name);

// Most lines an output may have (the writers' cap, OutputWriter::MaxLines).
void SetMaxOutputLines(long long n);
long long MaxOutputLines();
// For a generator that knows its line count before it builds: "Output too large (...)" early.
void RequireOutputLines(long long lines);

}  // namespace rs
