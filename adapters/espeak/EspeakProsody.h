#pragma once
// How the local engine renders one speaking style: espeak-ng's rate (words per minute), pitch and
// pitch range (0 ... 100, 50 normal), volume (100 normal) and whether the whisper variant speaks.
// A plain value.

namespace companion {

struct EspeakProsody {
    int rate = 175;
    int pitch = 50;
    int range = 50;
    int volume = 100;
    bool whisper = false;

    friend constexpr bool operator==(const EspeakProsody&, const EspeakProsody&) = default;
};

}  // namespace companion
