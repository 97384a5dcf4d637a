#pragma once
// Every line of a Sheet, copied out: for comparing with the lines expected.
// Header-only, so the fuzz targets use it too.
#include <string>
#include <vector>

namespace rs::test {

template <class Lines>
std::vector<std::u16string> AllLines(const Lines& list) {
    std::vector<std::u16string> out;
    out.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Get(i));
    return out;
}

}  // namespace rs::test
