#pragma once
// A hook attached to a state of an animator asset: the animator calls OnStateEnter in the update in
// which it enters the state, OnStateUpdate in every later update while the state runs, and
// OnStateExit in the update in which it leaves it. One instance serves every animator that uses the
// asset, so a hook keeps no state of its own between calls. Main thread only.

namespace companion {

class Animator;
struct AnimatorStateInfo;

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;

    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/, int /*layerIndex*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/, int /*layerIndex*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/, int /*layerIndex*/) {}
};

}  // namespace companion
