#pragma once
// Finds an object by its path of names from a root object, "BotConfigurationMenu/Page3/NextButton",
// so that names repeated elsewhere in the scene are still found exactly. Each step takes the first
// child of that name (creation order) that is not destroyed; inactive objects are found too. Empty
// steps ("a//b", a leading or trailing "/") match nothing.
//
// Threads: main thread only.

#include <string>
#include <string_view>

namespace companion {

class Scene;
class SceneObject;

SceneObject* FindObjectByPath(const Scene& scene, std::string_view path);
// The same, from below `from` (the path's first step is a child of `from`).
SceneObject* FindObjectByPath(const SceneObject& from, std::string_view path);
// The path of names from the root object to `object`, the inverse of FindObjectByPath.
std::string ObjectPathOf(const SceneObject& object);

}  // namespace companion
