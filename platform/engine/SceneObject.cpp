/*
 * Keeps the parent and child links and active flags of scene objects in step, and tells the Scene
 * when a change turns a subtree on or off. SetActive and SetParent both compare ActiveInHierarchy
 * before and after the change and call Scene::ActivationChanged when the result differs.
 * Components are owned here, but the Scene is told of each one attached, and messages to them run
 * through Scene::Call.
 */
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/Scene.h"

namespace companion {

namespace {

// An axis the parent has flattened to scale 0 gets local scale 0 instead of an infinity or NaN.
float SafeDivide(float value, float by) { return by == 0.0f ? 0.0f : value / by; }

}  // namespace

SceneObject::SceneObject(Key, Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* object = this; object != nullptr; object = object->parent_) {
        if (!object->activeSelf_) return false;
    }
    return true;
}

// Under an inactive parent just the flag changes: ActiveInHierarchy is false before and after, so
// the Scene hears nothing until an ancestor's change reaches this object.
void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    const bool before = ActiveInHierarchy();
    activeSelf_ = active;
    const bool after = ActiveInHierarchy();
    if (before != after) scene_->ActivationChanged(*this, after);
}

// An object counts as part of its own subtree, so SetParent also refuses to make an object its own
// parent.
bool SceneObject::IsInSubtreeOf(const SceneObject& root) const {
    for (const SceneObject* object = this; object != nullptr; object = object->parent_) {
        if (object == &root) return true;
    }
    return false;
}

void SceneObject::SetParent(SceneObject* parent, ParentMode mode) {
    if (parent == parent_) return;
    if (parent != nullptr && parent->scene_ != scene_) {
        throw std::invalid_argument("cannot parent '" + name_ + "' to an object of another scene");
    }
    if (parent != nullptr && parent->IsInSubtreeOf(*this)) {
        throw std::invalid_argument("cannot parent '" + name_ + "' to an object inside its own subtree");
    }
    if (destroyPending_ || (parent != nullptr && parent->destroyPending_)) {
        throw std::logic_error("cannot reparent '" + name_ + "' while it or its new parent is being destroyed");
    }
    // Read while the old parent is still linked; KeepWorld writes these back under the new one.
    const Vector3 position = transform_.Position();
    const Quaternion rotation = transform_.Rotation();
    const Vector3 scale = transform_.LossyScale();
    const bool before = ActiveInHierarchy();

    if (parent_ != nullptr) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_ != nullptr) parent_->children_.push_back(this);

    if (mode == ParentMode::KeepWorld) {
        transform_.SetPosition(position);
        transform_.SetRotation(rotation);
        // World scale 6 under a parent of world scale 2 gives local scale 3.
        const Vector3 parentScale = parent_ != nullptr ? parent_->transform_.LossyScale() : Vector3::One();
        transform_.SetLocalScale({SafeDivide(scale.x, parentScale.x), SafeDivide(scale.y, parentScale.y),
                                  SafeDivide(scale.z, parentScale.z)});
    }
    // Reported last, so code run by the activation change finds the new parent and the final
    // transform in place.
    const bool after = ActiveInHierarchy();
    if (before != after) scene_->ActivationChanged(*this, after);
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (SceneObject* child : children_) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

SceneObject& SceneObject::CreateChild(std::string name) { return scene_->CreateObject(std::move(name), this); }

std::vector<Component*> SceneObject::Components() const {
    std::vector<Component*> result;
    result.reserve(components_.size());
    for (const auto& component : components_) result.push_back(component.get());
    return result;
}

// The back pointer and the list entry must be set before ComponentAttached, which may run Awake
// and OnEnable at once.
void SceneObject::Attach(std::shared_ptr<Component> component) {
    Component& attached = *component;
    attached.object_ = this;
    components_.push_back(std::move(component));
    scene_->ComponentAttached(attached);
}

std::size_t SceneObject::SendMessage(std::string_view name, const std::any& argument) {
    // Holds off FlushDestroyed, so the raw pointers in the copied list stay valid even if a
    // handler destroys a component.
    Scene::DispatchScope scope(*scene_);
    std::size_t delivered = 0;
    for (Component* component : Components()) {
        // Checked at each turn, so a component that an earlier handler destroyed is skipped.
        if (!component->live_ || component->destroyPending_) continue;
        const Component::MessageHandler* found = component->FindMessageHandler(name);
        if (found == nullptr) continue;
        // A copy, because the handler may replace itself while it runs.
        Component::MessageHandler handler = *found;
        scene_->Call(*component, [&](Component&) { handler(argument); });
        // A handler that threw counts too, since Scene::Call logs the exception and returns.
        ++delivered;
    }
    return delivered;
}

}  // namespace companion
