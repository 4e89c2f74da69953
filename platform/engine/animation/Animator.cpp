/*
 * Runs a layered state machine over a shared, read-only asset. Enabling binds the asset and
 * registers a scene callback that calls Step with the frame's delta; disabling removes the
 * callback. Step walks the layers in order, picks a state from the parameter values, then either
 * switches state with exit and enter hooks, or advances the clip time, applies root motion and
 * calls update hooks. Parameter values and layer states are stored by index in the bound asset's
 * order, so Rebind rebuilds both together, and Step stops once a hook has bound another asset.
 */
#include "platform/engine/animation/Animator.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/log/Log.h"

namespace companion {

namespace {

// The index returned is also the index into values_, because Rebind fills that list in the same
// order. With duplicate names the first one wins; a null asset gives -1, like an unknown name.
int FindParameter(const AnimatorController* asset, std::string_view name) {
    if (asset == nullptr) return -1;
    for (std::size_t i = 0; i < asset->parameters.size(); ++i) {
        if (asset->parameters[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Only stores the value; a layer reacts when Step next reaches it, so a value set by a hook on
// layer 0 can already decide the state of layer 1 in the same step. Names are looked up in the
// bound asset, so before the first enable or Rebind every set is refused.
void Animator::SetInteger(std::string_view name, int value) {
    const int index = FindParameter(bound_.get(), name);
    if (index < 0) {
        Log::Warning("Parameter '" + std::string(name) + "' does not exist.");
        return;
    }
    values_[static_cast<std::size_t>(index)] = value;
}

int Animator::GetInteger(std::string_view name) const {
    const int index = FindParameter(bound_.get(), name);
    return index < 0 ? 0 : values_[static_cast<std::size_t>(index)];
}

bool Animator::HasParameter(std::string_view name) const { return FindParameter(bound_.get(), name) >= 0; }

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layerIndex) const {
    if (layerIndex < 0 || static_cast<std::size_t>(layerIndex) >= layers_.size()) return {};
    return Info(static_cast<std::size_t>(layerIndex));
}

bool Animator::IsInState(int layerIndex, std::string_view stateName) const {
    if (layerIndex < 0 || static_cast<std::size_t>(layerIndex) >= layers_.size()) return false;
    const int state = layers_[static_cast<std::size_t>(layerIndex)].state;
    if (!bound_ || state < 0) return false;
    return bound_->layers[static_cast<std::size_t>(layerIndex)].states[static_cast<std::size_t>(state)].name ==
           stateName;
}

// Checked against the assigned asset, not the bound one, so hooks can be attached before the
// animator is first enabled. The state is kept by name rather than index, which lets the hook find
// its state again after a rebind to an asset with another state order.
void Animator::AddStateBehaviour(std::size_t layer, const std::string& stateName,
                                 std::shared_ptr<StateMachineBehaviour> behaviour) {
    if (!runtimeAnimatorController) throw std::logic_error("The animator has no asset to attach a hook to.");
    if (!behaviour) throw std::invalid_argument("A state hook must not be null.");
    if (runtimeAnimatorController->FindState(layer, stateName) < 0) {
        throw std::invalid_argument("The animator has no state '" + stateName + "' on layer " + std::to_string(layer) +
                                    " to attach a hook to.");
    }
    ownHooks_.push_back({layer, stateName, std::move(behaviour)});
}

std::vector<std::shared_ptr<StateMachineBehaviour>> Animator::HooksOf(const AnimatorController& asset,
                                                                      std::size_t layer, int state) const {
    std::vector<std::shared_ptr<StateMachineBehaviour>> hooks;
    CollectHooks(asset, layer, state, hooks);
    return hooks;
}

// Replaces whatever the list held. The list holds its own shared pointers, so a hook that attaches
// another hook while the list is being walked does not disturb the walk; the new one is picked up
// at the next collection.
void Animator::CollectHooks(const AnimatorController& asset, std::size_t layer, int state,
                            std::vector<std::shared_ptr<StateMachineBehaviour>>& hooks) const {
    const auto& definition = asset.layers[layer].states[static_cast<std::size_t>(state)];
    hooks.assign(definition.behaviours.begin(), definition.behaviours.end());
    for (const OwnHook& own : ownHooks_) {
        if (own.layer == layer && own.state == definition.name) hooks.push_back(own.behaviour);
    }
}

bool Animator::HasHooks(const AnimatorController& asset, std::size_t layer, int state) const {
    const auto& definition = asset.layers[layer].states[static_cast<std::size_t>(state)];
    if (!definition.behaviours.empty()) return true;
    return std::any_of(ownHooks_.begin(), ownHooks_.end(),
                       [&](const OwnHook& own) { return own.layer == layer && own.state == definition.name; });
}

// With speed 2 and a delta of 0.5, a drift of 3 per second moves the object by 3. The move comes
// before the turn, so it follows the heading the object had at the start of the step.
void Animator::ApplyRootMotion(const AnimatorController::State& state, double deltaSeconds) {
    const auto seconds = static_cast<float>(deltaSeconds * speed);
    if (state.driftPerSecond != Vector3{}) GetTransform().Translate(state.driftPerSecond * seconds, Space::Self);
    if (state.turnDegreesPerSecond != 0.0f) {
        GetTransform().Rotate({0.0f, state.turnDegreesPerSecond * seconds, 0.0f}, Space::World);
    }
}

// Every layer restarts at state -1, so the next step enters a state without calling exit hooks for
// the one that was dropped. The animator's own hooks are left in place.
void Animator::Rebind() {
    bound_ = runtimeAnimatorController;
    values_.clear();
    layers_.clear();
    if (!bound_) return;
    for (const auto& parameter : bound_->parameters) values_.push_back(parameter.defaultValue);
    layers_.resize(bound_->layers.size());
}

void Animator::OnEnable() {
    // Assets are compared by pointer: the same asset keeps its parameter values, a different one
    // is bound afresh with its defaults.
    if (bound_ != runtimeAnimatorController || layers_.size() != (bound_ ? bound_->layers.size() : 0)) {
        Rebind();
    } else {
        // Parameters survive a disable; the states are entered anew.
        for (auto& layer : layers_) layer = LayerState{};
    }
    if (!hookRegistered_) {
        // The callback holds only a weak reference, so the scene's list does not keep the animator
        // alive, and a call after its destruction does nothing.
        hook_ = GetScene().AddAnimationHook([weak = WeakSelf<Animator>()] {
            if (auto self = weak.lock()) self->Step(self->GetTime().DeltaTime());
        });
        hookRegistered_ = true;
    }
}

void Animator::OnDisable() {
    if (hookRegistered_) {
        GetScene().RemoveAnimationHook(hook_);
        hookRegistered_ = false;
    }
}

// All conditions must match exactly, and an undeclared parameter makes the state unreachable by
// choice. An empty condition list holds.
bool Animator::Holds(const AnimatorController::State& state) const {
    for (const auto& condition : state.conditions) {
        const int index = FindParameter(bound_.get(), condition.parameter);
        if (index < 0 || values_[static_cast<std::size_t>(index)] != condition.value) return false;
    }
    return true;
}

// The scan starts from the first state every time, so an earlier match wins even over a current
// state that still holds: if states 1 and 3 both hold while 3 is current, the result is 1. The
// default state is used only when the layer has no current state; an index out of range gives -1.
int Animator::ChooseState(std::size_t layer, int current) const {
    const auto& states = bound_->layers[layer].states;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (Holds(states[i])) return static_cast<int>(i);
    }
    if (current >= 0) return current;
    const std::size_t fallback = bound_->layers[layer].defaultState;
    return fallback < states.size() ? static_cast<int>(fallback) : -1;
}

AnimatorStateInfo Animator::Info(std::size_t layer) const {
    AnimatorStateInfo info;
    FillInfo(layer, info);
    return info;
}

void Animator::FillInfo(std::size_t layer, AnimatorStateInfo& info) const {
    info = AnimatorStateInfo{};
    const int state = layers_[layer].state;
    if (!bound_ || state < 0) return;
    const auto& definition = bound_->layers[layer].states[static_cast<std::size_t>(state)];
    // Assigned into the existing string: a reused info keeps its storage.
    info.name.assign(definition.name);
    info.length = definition.length;
    info.loop = definition.loop;
    info.normalizedTime = static_cast<float>(layers_[layer].normalizedTime);
}

// A layer that changes state in this step does not advance its time; the new state starts at 0 and
// first moves in the next step.
void Animator::Step(double deltaSeconds) {
    // Held for the whole step: a hook may rebind this animator to another asset.
    const std::shared_ptr<const AnimatorController> asset = bound_;
    if (!asset) return;
    for (std::size_t layer = 0; layer < asset->layers.size(); ++layer) {
        // A hook of an earlier layer may have rebound the animator.
        if (bound_ != asset) return;
        const auto& states = asset->layers[layer].states;
        const int current = layers_[layer].state;
        const int next = ChooseState(layer, current);
        if (next != current) {
            if (current >= 0) {
                // Taken before the layer is overwritten, so exit hooks see the old state's name
                // and final time.
                const AnimatorStateInfo leaving = Info(layer);
                for (const auto& hook : HooksOf(*asset, layer, current)) {
                    hook->OnStateExit(*this, leaving, static_cast<int>(layer));
                }
                // After a rebind, next would index the wrong asset and layers_ may be shorter, so
                // nothing more may be written.
                if (bound_ != asset) return;
            }
            // Stored before the enter hooks run, so a hook that queries the animator already finds
            // the new state.
            layers_[layer] = LayerState{next, 0.0};
            if (next < 0) continue;
            const AnimatorStateInfo entered = Info(layer);
            for (const auto& hook : HooksOf(*asset, layer, next)) {
                hook->OnStateEnter(*this, entered, static_cast<int>(layer));
            }
        } else if (current >= 0) {
            const auto& state = states[static_cast<std::size_t>(current)];
            auto& time = layers_[layer].normalizedTime;
            if (state.length > 0.0f) {
                // A delta of 0.5 at speed 2 on a clip of 4 seconds adds 0.25. The time is not
                // wrapped, so looping clips count their passes.
                time += deltaSeconds * speed / state.length;
            } else {
                time = 1.0;
            }
            ApplyRootMotion(state, deltaSeconds);
            // Nobody listens: no state info, no list of hooks.
            if (!HasHooks(*asset, layer, current)) continue;
            std::vector<std::shared_ptr<StateMachineBehaviour>> ownHooks;
            AnimatorStateInfo ownInfo;
            // The outer step may still be walking the shared list when a hook calls Step;
            // refilling it then would invalidate that loop, so the nested step works on local
            // ones.
            const bool reuse = !updateScratchInUse_;
            auto& hooks = reuse ? updateHooks_ : ownHooks;
            AnimatorStateInfo& running = reuse ? updateInfo_ : ownInfo;
            FillInfo(layer, running);
            CollectHooks(*asset, layer, current, hooks);
            // The list keeps its storage but lets go of the hooks, also when one throws.
            struct Release {
                Animator& self;
                std::vector<std::shared_ptr<StateMachineBehaviour>>& hooks;
                bool reused;
                ~Release() {
                    hooks.clear();
                    if (reused) self.updateScratchInUse_ = false;
                }
            } release{*this, hooks, reuse};
            if (reuse) updateScratchInUse_ = true;
            bool rebound = false;
            for (const auto& hook : hooks) {
                hook->OnStateUpdate(*this, running, static_cast<int>(layer));
                if (bound_ != asset) {
                    rebound = true;
                    break;
                }
            }
            if (rebound) return;
        }
    }
}

}  // namespace companion
