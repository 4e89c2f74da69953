#pragma once
// Names one animation hook registered with Scene::AddAnimationHook, so it can be removed again.
// A plain value type.

#include <cstdint>

namespace companion {

struct AnimationHookHandle {
    std::uint64_t id = 0;
};

}  // namespace companion
