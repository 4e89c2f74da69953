/*
 * Sorts a copy of the scene's root list by overlay rank, leaving the scene's own order alone.
 */
#include "desktop/DrawOrder.h"

#include <algorithm>

#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"

namespace companion {

std::vector<SceneObject*> DrawOrder::Roots(const Scene& scene) {
    std::vector<SceneObject*> roots = scene.RootObjects();
    // Ordinary objects rank 0, overlays 1 to 4, so LoginScreen is 3. The stable sort keeps
    // creation order within a rank.
    const auto rank = [](const SceneObject* object) {
        const auto found = std::find(Overlays.begin(), Overlays.end(), object->Name());
        return found == Overlays.end() ? 0 : 1 + static_cast<int>(found - Overlays.begin());
    };
    std::stable_sort(roots.begin(), roots.end(),
                     [&](const SceneObject* a, const SceneObject* b) { return rank(a) < rank(b); });
    return roots;
}

}  // namespace companion
