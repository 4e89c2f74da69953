#pragma once
// The scene: owns every SceneObject and, through them, every Component, and runs their lifecycle.
// It also owns the state a frame shares: the frame clock (Time), Input, Screen, the routines of its
// components and the animation hooks. A FrameLoop drives it frame by frame.
//
// Lifecycle across the whole scene. The composition root builds the objects and components and
// wires their references; then Load() (or the frame loop's first frame) runs Awake on every
// component of an active object, in the order the components were added, then OnEnable on every
// one of them that is enabled, and each component's Start comes before its first Update. Components
// and objects added or activated later follow the same rules: an activation wakes every component
// it reaches before it enables any. Objects that stay inactive are not woken until activated.
//
// Destruction is deferred: Destroy() marks the object (with its subtree) or component at once, so
// it receives no further steps, and the frame loop removes it after LateUpdate of the same frame,
// before the front-end draws; OnDisable and OnDestroy run then. Destroying the Scene disables and
// destroys everything that remains.
//
// Animation hooks are per-frame callbacks that the animation system registers; they run after the
// routine step and before LateUpdate. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/AnimationHookHandle.h"
#include "platform/engine/Input.h"
#include "platform/engine/RoutineScheduler.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/log/Log.h"

namespace companion {

class Scene {
public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    // A new active object, a root object when parent is null. Refused with std::invalid_argument for
    // a parent of another scene.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    void Destroy(SceneObject& object);
    void Destroy(Component& component);
    // The first object with that name, in creation order, among those not destroyed; null if none.
    SceneObject* FindObject(std::string_view name) const;
    std::vector<SceneObject*> RootObjects() const;
    std::size_t ObjectCount() const { return objects_.size(); }

    // Wakes and enables the scene (see above); later calls do nothing.
    void Load();
    bool IsLoaded() const { return loaded_; }
    // Removes what was destroyed. The frame loop calls it at the end of each frame; code outside a
    // frame (a test, the composition root) may call it too. Inside a lifecycle step it does nothing,
    // so nothing is freed while it may still be in use.
    void FlushDestroyed();

    Time& GetTime() { return time_; }
    Input& GetInput() { return input_; }
    Screen& GetScreen() { return screen_; }
    RoutineScheduler& Routines() { return routines_; }

    AnimationHookHandle AddAnimationHook(std::function<void()> hook);
    void RemoveAnimationHook(AnimationHookHandle handle);

private:
    friend class Component;
    friend class FrameLoop;
    friend class SceneObject;

    // Counts lifecycle dispatch in progress; FlushDestroyed waits for it to drop to zero.
    class DispatchScope {
    public:
        explicit DispatchScope(Scene& scene) : scene_(scene) { ++scene_.dispatchDepth_; }
        ~DispatchScope() { --scene_.dispatchDepth_; }
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        Scene& scene_;
    };

    // The components an activation reaches: all are woken before any is enabled. Components the
    // wake-up itself adds or activates join the same batch.
    struct ActivationBatch {
        std::vector<Component*> members;
        bool waking = true;
    };

    template <class Step>
    void Call(Component& component, Step step);
    // Calls the step on every running component that has one (`none` names the flag its empty
    // default sets).
    template <class Step>
    void ForEachRunning(Step step, bool Component::*none, std::vector<Component*>& candidates);

    // Frame phases, in the frame loop's order.
    void RunPendingStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunAnimationHooks();
    void RunLateUpdate();
    void DispatchPause(bool paused);
    void DispatchFocus(bool focused);
    void DispatchQuit();

    // Hierarchy and component events.
    void ComponentAttached(Component& component);
    void ActivationChanged(SceneObject& root, bool active);
    void EnabledChanged(Component& component);
    void Activate(std::vector<Component*> components);
    void GoDormant(Component& component);
    bool CanWake(const Component& component) const;
    bool ShouldRun(const Component& component) const;
    static void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& objects);
    void TearDown(std::vector<SceneObject*> objects, std::vector<Component*> components);
    void Release(Component& component);

    Time time_;
    Input input_;
    Screen screen_;
    RoutineScheduler routines_{time_};

    std::vector<std::shared_ptr<SceneObject>> objects_;
    std::vector<Component*> components_;  // every attached component, in the order added
    // Per step, the components that may still have it (components_'s order): one found to keep
    // the empty default is dropped, so an idle frame reads the few components that work, not
    // every widget of the scene.
    std::vector<Component*> fixedUpdaters_;
    std::vector<Component*> updaters_;
    std::vector<Component*> lateUpdaters_;
    // The frame steps' copy of components_, kept between frames so that a step allocates nothing;
    // a step dispatched from inside another one makes its own.
    std::vector<Component*> stepSnapshot_;
    bool stepSnapshotInUse_ = false;
    // The animation hooks' copy, likewise.
    std::vector<std::uint64_t> hookSnapshot_;
    bool hookSnapshotInUse_ = false;
    std::vector<std::weak_ptr<Component>> pendingStarts_;
    std::vector<std::weak_ptr<SceneObject>> destroyedObjects_;
    std::vector<std::weak_ptr<Component>> destroyedComponents_;
    struct Hook {
        std::uint64_t id;
        // Shared, so a running hook stays alive when it removes itself.
        std::shared_ptr<std::function<void()>> run;
    };
    std::vector<Hook> animationHooks_;
    std::uint64_t nextHookId_ = 1;

    ActivationBatch* batch_ = nullptr;
    int dispatchDepth_ = 0;
    bool loaded_ = false;
    bool flushing_ = false;
    bool tearingDown_ = false;
};

template <class Step>
void Scene::Call(Component& component, Step step) {
    DispatchScope scope(*this);
    try {
        step(component);
    } catch (...) {
        Log::UnhandledError(std::current_exception());
    }
}

}  // namespace companion
