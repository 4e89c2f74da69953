#pragma once
// The animation state machine of one character, driven by an AnimatorController asset: it holds
// the asset's integer parameters, keeps the current state of each layer with its normalized time,
// and calls the states' hooks (StateMachineBehaviour) as it enters, runs and leaves them.
//
// Each frame's animation step (the scene's animation hooks, after Update and the routines, before
// LateUpdate) updates every enabled animator: per layer, first the state is chosen anew from the
// parameters (see AnimatorController); a change leaves the old state (OnStateExit) and enters the
// new one at normalized time 0 (OnStateEnter); otherwise the state's time advances by the frame's
// scaled delta times `speed` over the clip length and OnStateUpdate runs. Hooks may set parameters;
// the change is seen by the next update. A newly enabled animator enters, in its first update, the
// state of each layer that the parameters call for (the layer's default state when none does).
//
// Hooks come from the asset (shared by every animator that uses it) and from AddStateBehaviour
// (this animator only, so a scene can attach hooks to one character's states without rebuilding
// the shared asset); the asset's run first. A state with root motion moves and turns the
// animator's object by its amounts per second in each update that advances its time.
//
// Parameters that the asset does not declare are refused: setting one logs a warning and changes
// nothing, reading one gives 0. Without an asset, the animator has no parameters and no layers.
// Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AnimationHookHandle.h"
#include "platform/engine/Component.h"
#include "platform/engine/animation/AnimatorController.h"
#include "platform/engine/animation/AnimatorStateInfo.h"

namespace companion {

class Animator : public Component {
public:
    // Set before the animator is first enabled; assigning another asset takes effect at the next
    // enable or Rebind().
    std::shared_ptr<const AnimatorController> runtimeAnimatorController;
    float speed = 1.0f;

    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    int LayerCount() const { return static_cast<int>(layers_.size()); }
    // The current state of a layer; an empty info for a layer that does not exist.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex) const;
    // Whether the layer's current state has that name; makes no copy of it (per-frame checks).
    bool IsInState(int layerIndex, std::string_view stateName) const;

    // Attaches a hook to the named state of a layer of `runtimeAnimatorController`, for this
    // animator only; it stays across Rebind while the asset has that state. Throws
    // std::invalid_argument for a null hook or a layer or state the asset does not have, and
    // std::logic_error when no asset is set.
    void AddStateBehaviour(std::size_t layer, const std::string& stateName,
                           std::shared_ptr<StateMachineBehaviour> behaviour);

    // Takes the asset afresh: parameters back to their defaults, and every layer enters its state
    // anew in the next update.
    void Rebind();
    // Runs one animation step now with the given delta; the frame's hook calls it with the frame's
    // scaled delta.
    void Step(double deltaSeconds);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct LayerState {
        int state = -1;               // index into the asset's layer; -1 before the first update
        double normalizedTime = 0.0;  // accumulated in double so exact deltas stay exact
    };

    struct OwnHook {
        std::size_t layer;
        std::string state;
        std::shared_ptr<StateMachineBehaviour> behaviour;
    };

    bool Holds(const AnimatorController::State& state) const;
    // The asset's hooks of a state followed by this animator's own.
    std::vector<std::shared_ptr<StateMachineBehaviour>> HooksOf(const AnimatorController& asset, std::size_t layer,
                                                                int state) const;
    // The same into a caller's list, reusing its storage.
    void CollectHooks(const AnimatorController& asset, std::size_t layer, int state,
                      std::vector<std::shared_ptr<StateMachineBehaviour>>& hooks) const;
    bool HasHooks(const AnimatorController& asset, std::size_t layer, int state) const;
    void ApplyRootMotion(const AnimatorController::State& state, double deltaSeconds);
    int ChooseState(std::size_t layer, int current) const;
    AnimatorStateInfo Info(std::size_t layer) const;
    void FillInfo(std::size_t layer, AnimatorStateInfo& info) const;

    std::shared_ptr<const AnimatorController> bound_;
    std::vector<int> values_;  // by the asset's parameter order
    std::vector<LayerState> layers_;
    std::vector<OwnHook> ownHooks_;
    AnimationHookHandle hook_;
    bool hookRegistered_ = false;
    // What a running state's hooks are given each frame, kept so that a frame allocates nothing;
    // a step run from inside a hook uses its own.
    std::vector<std::shared_ptr<StateMachineBehaviour>> updateHooks_;
    AnimatorStateInfo updateInfo_;
    bool updateScratchInUse_ = false;
};

}  // namespace companion
