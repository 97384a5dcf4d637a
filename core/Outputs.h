#pragma once
// What a generator's run gives back: nothing, its outputs are streamed (RunContext::Stream).

namespace rs {

struct Outputs {};

}  // namespace rs
