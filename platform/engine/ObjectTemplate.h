#pragma once
// ObjectTemplate: a recipe for an object tree, held as scene data, from which any number of objects
// are made (the entries of an option list, the buttons of the animation panel). The recipe is a
// builder that adds the components and children of a fresh root object; Instantiate makes the root
// inactive, runs the builder, names the root and only then activates it, so every component the
// builder added is wired before its lifecycle starts and runs Awake, OnEnable and Start once each,
// exactly as an object built by the composition root.
//
// Threads: main thread only.

#include <functional>
#include <string>
#include <utility>

namespace companion {

class Scene;
class SceneObject;

class ObjectTemplate {
public:
    using Builder = std::function<void(SceneObject& root)>;

    ObjectTemplate() = default;
    ObjectTemplate(std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}

    // A new object made from the recipe under parent (a root object when null), active unless
    // `active` is false. Throws std::logic_error for an empty template; an exception from the
    // builder destroys the half-built object and reaches the caller.
    SceneObject& Instantiate(Scene& scene, SceneObject* parent = nullptr, bool active = true) const;

    bool IsEmpty() const { return !builder_; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    Builder builder_;
};

}  // namespace companion
