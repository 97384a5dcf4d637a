/*
 * Gives the fuzz targets a scratch folder, file helpers and a way to stop on a broken rule.
 * Scratch creates the folder on its first call and returns the same path afterwards.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace rs::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path Base() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("ROWSMITH_FUZZ_SCRATCH"); env && *env) return env;
#ifndef _WIN32
    if (fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
#endif
    return fs::temp_directory_path();
}

fs::path gScratch;

void RemoveScratch() {
    // The error code keeps a failed removal from throwing out of an exit handler.
    std::error_code ec;
    if (!gScratch.empty()) fs::remove_all(gScratch, ec);
}

}  // namespace

const fs::path& Scratch() {
    if (gScratch.empty()) {
        std::random_device rd;
        const fs::path base = Base();
        fs::create_directories(base);
        fs::path p;
        // create_directory returns false for a folder that already exists, so new names are drawn
        // until one is created here; the removal at exit thus hits no other process's folder.
        do p = base / ("rowsmith-fuzz-" + std::to_string(rd()) + std::to_string(rd()));
        while (!fs::create_directory(p));
        gScratch = p;
        std::atexit(RemoveScratch);
    }
    return gScratch;
}

void Reset(const fs::path& folder) {
    std::error_code ec;
    // A failed removal is ignored, while create_directories throws if the folder cannot be made.
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
}

void WriteFile(const fs::path& p, std::string_view bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) Fault("cannot write the scratch file " + p.string());
}

void Fault(const std::string& what) {
    std::fprintf(stderr, "\n==FUZZ FAULT== %s\n", what.c_str());
    std::fflush(stderr);
    // abort skips the atexit handlers, so the scratch folder stays behind with its last contents.
    std::abort();
}

}  // namespace rs::fuzz
