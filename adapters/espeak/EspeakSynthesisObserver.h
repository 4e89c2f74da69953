#pragma once
// Called on the engine's worker thread after each block of audio espeak-ng produces, with the
// number of samples so far. It lets the app show progress and lets tests act while a synthesis is
// provably under way; it must not call back into the synthesizer's engine thread synchronously.

#include <cstddef>
#include <functional>

namespace companion {

using EspeakSynthesisObserver = std::function<void(std::size_t samplesSoFar)>;

}  // namespace companion
