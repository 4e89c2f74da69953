#pragma once
// The order in which the front-end draws and hit-tests the scene's root objects: creation order,
// except that the full-screen overlays come last, in this order, above the main screen: the setup
// wizard, its loading screen, the sign-in panel and the no-connection panel. A phone's UI would
// put these on canvases of higher sorting order; the scene builds them early (their components
// wake first), so the front-end lifts them here. Drawing and hit tests share this one order, so
// what is seen on top is what takes the pointer.
//
// Threads: main thread only.

#include <array>
#include <string_view>
#include <vector>

namespace companion {

class Scene;
class SceneObject;

class DrawOrder {
public:
    static constexpr std::array<std::string_view, 4> Overlays{"BotConfigurationMenu", "LoadingScreen", "LoginScreen",
                                                              "NoInternetConnectionScreen"};

    static std::vector<SceneObject*> Roots(const Scene& scene);
};

}  // namespace companion
