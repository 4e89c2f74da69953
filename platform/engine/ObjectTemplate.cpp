#include "platform/engine/ObjectTemplate.h"

#include <stdexcept>

#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"

namespace companion {

SceneObject& ObjectTemplate::Instantiate(Scene& scene, SceneObject* parent, bool active) const {
    if (!builder_) throw std::logic_error("ObjectTemplate::Instantiate needs a template with a builder.");
    SceneObject& root = scene.CreateObject(name_, parent);
    // Inactive while it is built, so no component wakes before the builder has wired it.
    root.SetActive(false);
    try {
        builder_(root);
    } catch (...) {
        scene.Destroy(root);
        throw;
    }
    if (active) root.SetActive(true);
    return root;
}

}  // namespace companion
