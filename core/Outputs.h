#pragma once
// What a generator gives back: its output files, each a name and its lines.
#include "text/LineList.h"

#include <string>
#include <utility>
#include <vector>

namespace rs {

// One output file of a run: its name in the output folder and its lines.
struct Output {
    std::u16string name;
    LineList lines;
};
using Outputs = std::vector<Output>;

// The outputs of a generator that writes one file.
inline Outputs OneOutput(std::u16string name, LineList lines) {
    Outputs out;
    out.push_back({std::move(name), std::move(lines)});
    return out;
}

}  // namespace rs
