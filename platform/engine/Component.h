#pragma once
// The base of every behaviour in the scene. A component sits on one SceneObject (added with
// SceneObject::AddComponent<T>()) and is driven by the scene through the lifecycle below; it
// overrides the steps it needs.
//
// Lifecycle (the Scene runs it; see Scene.h for the order across a whole scene):
// - Awake: once, when the component first exists on an active object of a loaded scene, even if it
//   is disabled. Scene references are wired before the scene loads, so Awake may use them.
// - OnEnable / OnDisable: each time it becomes active and enabled (its object active in the
//   hierarchy and `enabled`) or stops being so. Disabling stops its routines.
// - Start: once, before its first Update (or FixedUpdate), in the frame after it was first enabled
//   at the latest.
// - FixedUpdate (per fixed step), Update (per frame), LateUpdate (per frame, after the animation
//   update): only while active and enabled.
// - OnDestroy: once, at the end of the frame in which it or its object was destroyed, after
//   OnDisable; only if Awake ran.
// - OnApplicationPause(paused), OnApplicationFocus(focused), OnApplicationQuit: on every component
//   that has woken and is not destroyed.
// An exception escaping any of these is logged as an unhandled error; the scene goes on.
//
// Threads: everything here runs on the main thread. Work done elsewhere reaches a component through
// MainThread::Post(Bind(this, ...)) (platform/engine/Bind.h), which does nothing once the component
// is gone.

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Routine.h"
#include "platform/engine/RoutineHandle.h"

namespace companion {

class Input;
class Scene;
class SceneObject;
class Screen;
class Time;
class Transform;

class Component : public std::enable_shared_from_this<Component> {
public:
    using MessageHandler = std::function<void(const std::any& argument)>;

    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // The object, transform and scene this component belongs to. Not available in the
    // constructor: they throw std::logic_error until AddComponent has attached the component.
    SceneObject& GetObject() const;
    Transform& GetTransform() const;
    Scene& GetScene() const;
    Time& GetTime() const;
    Input& GetInput() const;
    Screen& GetScreen() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Active in the hierarchy, enabled, woken and not destroyed: it receives the per-frame steps.
    bool IsActiveAndEnabled() const { return live_; }
    // Destroy was requested for it or its object; it goes away at the end of the frame. Readable
    // from any thread (scene references ask it there).
    bool IsDestroyed() const { return destroyPending_.load(std::memory_order_acquire); }

    // Starts a routine owned by this component. Only an active and enabled component (or one in its
    // Awake on an active object) can start one; otherwise the routine is dropped, an error is logged
    // and the handle is invalid.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const;

    // Registers (or replaces) this component's handler for a named message sent to its object with
    // SceneObject::SendMessage. The argument form receives the message's argument, empty if none.
    void OnMessage(std::string name, std::function<void()> handler);
    void OnMessage(std::string name, MessageHandler handler);

    // A weak reference for work that comes back later; empty when T is not this component's type.
    template <class T>
    std::weak_ptr<T> WeakSelf() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The empty steps mark the component as having none of its own, so the scene stops calling
    // them: an idle frame does no work for components with nothing to do. An override therefore
    // never calls these (there is nothing in them to call).
    virtual void FixedUpdate() { noFixedUpdate_ = true; }
    virtual void Update() { noUpdate_ = true; }
    virtual void LateUpdate() { noLateUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class Scene;
    friend class SceneObject;

    const MessageHandler* FindMessageHandler(std::string_view name) const;
    bool CanRunRoutines() const;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool inAwake_ = false;
    bool live_ = false;
    bool started_ = false;
    // Written on the main thread; read from any thread through IsDestroyed.
    std::atomic<bool> destroyPending_{false};
    bool noFixedUpdate_ = false;
    bool noUpdate_ = false;
    bool noLateUpdate_ = false;
    std::vector<std::pair<std::string, MessageHandler>> messageHandlers_;
};

}  // namespace companion
