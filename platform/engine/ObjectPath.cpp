/*
 * Finds objects by splitting a path into names and going down one level per name, and builds paths
 * by climbing the parents. A search settles on the first live match at each level and never goes
 * back to try a later one of the same name.
 */
#include "platform/engine/ObjectPath.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"

namespace companion {
namespace {

// Splits at '/', keeping empty steps so that they match nothing.
std::vector<std::string_view> Steps(std::string_view path) {
    // "a//b" gives "a", "", "b", and "a/" gives "a", "". The views point into the caller's text,
    // which must outlive them.
    std::vector<std::string_view> steps;
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        steps.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return steps;
}

SceneObject* FirstLiveChild(const SceneObject& parent, std::string_view name) {
    for (SceneObject* child : parent.Children())
        if (!child->IsDestroyed() && child->Name() == name) return child;
    return nullptr;
}

SceneObject* Descend(SceneObject* current, const std::vector<std::string_view>& steps, std::size_t first) {
    for (std::size_t i = first; current != nullptr && i < steps.size(); ++i) {
        // Without this test an empty step would match a child whose name is empty.
        if (steps[i].empty()) return nullptr;
        current = FirstLiveChild(*current, steps[i]);
    }
    return current;
}

}  // namespace

SceneObject* FindObjectByPath(const Scene& scene, std::string_view path) {
    if (path.empty()) return nullptr;
    const auto steps = Steps(path);
    if (steps.front().empty()) return nullptr;
    for (SceneObject* root : scene.RootObjects()) {
        if (root->IsDestroyed() || root->Name() != steps.front()) continue;
        // Returns even when the rest is not found: with two roots named "A" of which only the
        // second has a child "B", "A/B" gives null.
        return Descend(root, steps, 1);
    }
    return nullptr;
}

SceneObject* FindObjectByPath(const SceneObject& from, std::string_view path) {
    if (path.empty()) return nullptr;
    // Steps returns at least one entry, so the result is a descendant or null, never `from`
    // itself.
    return Descend(const_cast<SceneObject*>(&from), Steps(path), 0);
}

// The path leads back to this object only if, at each level, it is the first live one of its name.
std::string ObjectPathOf(const SceneObject& object) {
    std::vector<const SceneObject*> chain;
    for (const SceneObject* at = &object; at != nullptr; at = at->Parent()) chain.push_back(at);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->Name();
    }
    return path;
}

}  // namespace companion
