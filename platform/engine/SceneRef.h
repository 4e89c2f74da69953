#pragma once
// SceneRef<T>: a reference that one component holds to another component, to a scene object or to
// an object's transform (set by the composition root, as a scene's references are). It reads as absent once its target has
// been destroyed: from the moment Scene::Destroy is asked for the target (or its object), not only
// once the memory is gone, so a component that no longer runs is never reached through it. In the
// manner of Chromium's base::WeakPtr and Godot's ObjectID lookups; the scene's own shared ownership
// of objects and components is what it watches.
//
//   SceneRef<ConfigurationManager> ConfigurationManager;        // a member, set by the wiring:
//   speech.ConfigurationManager = &configuration;
//   if (ConfigurationManager != nullptr) ConfigurationManager->PlayerBotConfiguration();
//
// `ref->Member(...)` keeps the target alive for the whole expression, so a call made on a worker
// thread never runs on a freed component; reaching an absent target that way throws
// MissingSceneReferenceError (as a game engine's missing-reference error), which a component's step
// logs like any other. Get() (and the conversion to T*) gives the raw pointer, or null when absent,
// for main-thread code (the scene frees nothing before the end of the frame) and for passing on;
// code on another thread that uses the target across statements holds Lock() instead.
//
// A target that is neither a component nor an object of a scene (a test's double behind an
// interface, a component made outside any scene) has nothing to watch: the reference then behaves
// as the plain pointer it was given.
//
// Threads: read (Get, ->, comparisons) from any thread; assign on the main thread, before other
// threads read it, as the composition root does.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace companion {

class MissingSceneReferenceError : public std::logic_error {
public:
    MissingSceneReferenceError() : std::logic_error("a scene reference was used after its object was destroyed") {}
};

template <class T>
class SceneRef {
public:
    SceneRef() = default;
    SceneRef(std::nullptr_t) {}
    SceneRef(T* target) { Reset(target); }
    template <class U>
    requires std::is_convertible_v<U*, T*> SceneRef(const SceneRef<U>& other)
        : target_(other.target_), component_(other.component_), object_(other.object_), watched_(other.watched_) {}

    SceneRef& operator=(T* target) {
        Reset(target);
        return *this;
    }
    SceneRef& operator=(std::nullptr_t) {
        Reset(nullptr);
        return *this;
    }

    // The target, or null when there is none or it has been destroyed.
    T* Get() const { return Lock().get(); }

    // The target held alive, or null. What `->` uses; hold it to keep using the target across
    // statements on another thread.
    std::shared_ptr<T> Lock() const {
        if (target_ == nullptr) return nullptr;
        if (!watched_) return std::shared_ptr<T>(std::shared_ptr<T>(), target_);
        if (auto component = component_.lock()) {
            if (component->IsDestroyed()) return nullptr;
            return std::shared_ptr<T>(std::move(component), target_);
        }
        if (auto object = object_.lock()) {
            if (object->IsDestroyed()) return nullptr;
            return std::shared_ptr<T>(std::move(object), target_);
        }
        return nullptr;
    }

    // Keeps the target alive until the end of the full expression.
    class Pinned {
    public:
        T* operator->() const { return target_.get(); }

    private:
        friend class SceneRef;
        explicit Pinned(std::shared_ptr<T> target) : target_(std::move(target)) {}
        std::shared_ptr<T> target_;
    };
    Pinned operator->() const {
        auto target = Lock();
        if (!target) throw MissingSceneReferenceError();
        return Pinned(std::move(target));
    }
    T& operator*() const {
        T* target = Get();
        if (target == nullptr) throw MissingSceneReferenceError();
        return *target;
    }

    // The raw pointer, null when absent: what a pointer member gave, so that passing the reference
    // on and testing it (`if (ref)`) read as before.
    operator T*() const { return Get(); }
    friend bool operator==(const SceneRef& ref, std::nullptr_t) { return ref.Get() == nullptr; }
    friend bool operator==(const SceneRef& ref, const T* target) { return ref.Get() == target; }
    template <class U>
    friend bool operator==(const SceneRef& ref, const SceneRef<U>& other) {
        return ref.Get() == other.Get();
    }

private:
    template <class U>
    friend class SceneRef;

    void Reset(T* target) {
        target_ = target;
        component_.reset();
        object_.reset();
        watched_ = false;
        if (target == nullptr) return;
        // The scene's objects and components are shared and never const; a const target only
        // limits what the reference lets its holder do.
        if constexpr (std::is_base_of_v<SceneObject, std::remove_cv_t<T>>) {
            object_ = const_cast<SceneObject*>(static_cast<const SceneObject*>(target))->weak_from_this();
            watched_ = !object_.expired();
        } else if constexpr (std::is_same_v<std::remove_cv_t<T>, Transform>) {
            // A transform lives and goes with its object.
            if (SceneObject* object = target->Object()) {
                object_ = object->weak_from_this();
                watched_ = !object_.expired();
            }
        } else if constexpr (std::is_polymorphic_v<T>) {
            if (const auto* component = dynamic_cast<const Component*>(target)) {
                component_ = const_cast<Component*>(component)->weak_from_this();
                watched_ = !component_.expired();
            }
        }
    }

    T* target_ = nullptr;
    std::weak_ptr<Component> component_;
    std::weak_ptr<SceneObject> object_;
    // The target belongs to a scene, which decides when it is gone.
    bool watched_ = false;
};

}  // namespace companion
