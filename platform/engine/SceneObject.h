#pragma once
// A named object of the scene: an active flag, a place in the object hierarchy (parent and
// children), a Transform and a list of components.
//
// Active flags: ActiveSelf() is the object's own flag; ActiveInHierarchy() is true when it and all
// its ancestors are active. Only components of objects active in the hierarchy run; changing a flag
// (or the parent) enables or disables them at once (see Component.h).
// Objects are made and destroyed through their Scene, which owns them; a pointer or reference to an
// object stays valid until the end of the frame in which it was destroyed. Code that keeps one
// longer holds WeakSelf() and checks it. Main thread only.

#include <any>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace companion {

class Scene;

// Whether an object keeps its place in the scene when it moves to another parent (its local values
// change) or keeps its local values (it moves with the new parent).
enum class ParentMode { KeepWorld, KeepLocal };

class SceneObject : public std::enable_shared_from_this<SceneObject> {
    struct Key {
        explicit Key() = default;
    };

public:
    // Made only by Scene::CreateObject.
    SceneObject(Key, Scene& scene, std::string name);
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    SceneObject* Parent() const { return parent_; }
    const std::vector<SceneObject*>& Children() const { return children_; }
    // A null parent makes it a root object. Refused with std::invalid_argument for a parent of
    // another scene or one inside this object's own subtree, and with std::logic_error while either
    // object is being destroyed.
    void SetParent(SceneObject* parent, ParentMode mode = ParentMode::KeepWorld);
    // The first direct child with that name, or null.
    SceneObject* FindChild(std::string_view name) const;
    SceneObject& CreateChild(std::string name);

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }
    Scene& GetScene() const { return *scene_; }
    // Destroy was requested; the object goes away at the end of the frame. Readable from any thread
    // (scene references ask it there).
    bool IsDestroyed() const { return destroyPending_.load(std::memory_order_acquire); }
    std::weak_ptr<SceneObject> WeakSelf() { return weak_from_this(); }

    // Constructs a T with the given arguments and attaches it. In a loaded scene, on an object
    // active in the hierarchy, its Awake and OnEnable run before this returns; to wire a new
    // component before it wakes, add it to an inactive object and activate the object afterwards.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component");
        auto component = std::make_shared<T>(std::forward<Args>(args)...);
        T& result = *component;
        Attach(std::move(component));
        return result;
    }

    // The first component of type T (or derived from it), enabled or not; null if none.
    template <class T>
    T* GetComponent() const {
        for (const auto& component : components_) {
            if (auto* match = dynamic_cast<T*>(component.get())) return match;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> matches;
        for (const auto& component : components_) {
            if (auto* match = dynamic_cast<T*>(component.get())) matches.push_back(match);
        }
        return matches;
    }
    // The first T on this object or its descendants, depth first, active or not; null if none.
    template <class T>
    T* GetComponentInChildren() const {
        if (T* own = GetComponent<T>()) return own;
        for (const SceneObject* child : children_) {
            if (T* found = child->GetComponentInChildren<T>()) return found;
        }
        return nullptr;
    }
    std::vector<Component*> Components() const;

    // Runs the handler registered under name by each active and enabled component of this object,
    // in component order, and returns how many ran. No receiver is no error. Exceptions escaping a
    // handler are logged as unhandled errors; the others still run.
    std::size_t SendMessage(std::string_view name, const std::any& argument = {});

private:
    friend class Scene;

    void Attach(std::shared_ptr<Component> component);
    bool IsInSubtreeOf(const SceneObject& root) const;

    Scene* scene_;
    std::string name_;
    bool activeSelf_ = true;
    // Written on the main thread; read from any thread through IsDestroyed.
    std::atomic<bool> destroyPending_{false};
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Transform transform_{this};
    std::vector<std::shared_ptr<Component>> components_;
};

}  // namespace companion
