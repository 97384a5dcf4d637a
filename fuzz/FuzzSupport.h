#pragma once
// Shared by the fuzz targets: a scratch folder in memory where the system has one.
#include <filesystem>
#include <string>
#include <string_view>

namespace rs::fuzz {

// The process's own scratch folder: $ROWSMITH_FUZZ_SCRATCH, else /dev/shm, else the
// temporary folder; a fresh subfolder per process, removed at exit.
const std::filesystem::path& Scratch();

// Empties a folder (creating it when missing).
void Reset(const std::filesystem::path& folder);

void WriteFile(const std::filesystem::path& p, std::string_view bytes);

// Reports a broken rule and aborts, so that the fuzzer keeps the input.
[[noreturn]] void Fault(const std::string& what);

}  // namespace rs::fuzz
