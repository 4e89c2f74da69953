#pragma once
// An animator asset (scene data): the integer parameters an animator holds and its layers of
// states. Each state names a clip length, whether it loops, the parameter values it stands for and
// the hooks attached to it.
//
// How states are chosen: in every update, each layer is in the first of its states, in asset order,
// whose conditions all hold; when none does, it stays where it is. A state without conditions is
// therefore a catch-all when listed last.
// A layer starts in the first state whose conditions hold, or in its default state when none does.
// Changes are immediate (no blending): the asset describes
// which pose the parameters call for, and the front-end draws it.
//
// A state may carry root motion: while it runs, the animated body drifts and turns by the given
// amounts per second (scaled time), moving the animator's object as a clip's root motion would.
//
// Built once by the composition root and shared, immutable, by every animator that uses it
// (std::shared_ptr<const AnimatorController>); hooks are shared along with it. Safe to read from
// any thread once built; the animators that use it run on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Vector3.h"
#include "platform/engine/animation/StateMachineBehaviour.h"

namespace companion {

struct AnimatorController {
    struct Parameter {
        std::string name;
        int defaultValue = 0;
    };
    // The state stands for parameter `parameter` holding `value`.
    struct Condition {
        std::string parameter;
        int value = 0;
    };
    struct State {
        std::string name;
        float length = 1.0f;  // seconds; a state of length 0 is at normalized time 1 at once
        bool loop = false;
        std::vector<Condition> conditions;
        std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;
        // Root motion per second: a move in the object's own axes and a turn about the scene's
        // up axis, in degrees.
        Vector3 driftPerSecond{};
        float turnDegreesPerSecond = 0.0f;
    };
    struct Layer {
        std::string name;
        std::vector<State> states;
        std::size_t defaultState = 0;
    };

    std::vector<Parameter> parameters;
    std::vector<Layer> layers;

    // The index of the layer's state of that name, or -1.
    int FindState(std::size_t layer, const std::string& stateName) const {
        if (layer >= layers.size()) return -1;
        const auto& states = layers[layer].states;
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (states[i].name == stateName) return static_cast<int>(i);
        }
        return -1;
    }
};

}  // namespace companion
