#pragma once
// Where one layer of an animator is: the name of its current state, the state's clip length in
// seconds, whether the clip loops, and the normalized time: 0 when the state is entered, 1 at the
// end of the clip's first pass, growing on beyond 1 (also for a clip that does not loop, which then
// holds its last pose). A plain value.

#include <string>
#include <string_view>

namespace companion {

struct AnimatorStateInfo {
    std::string name;
    float length = 0.0f;
    bool loop = false;
    float normalizedTime = 0.0f;

    // A view, so that asking with a literal makes no string.
    bool IsName(std::string_view stateName) const { return name == stateName; }
};

}  // namespace companion
