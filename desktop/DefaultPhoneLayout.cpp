/*
 * Walks the scene tree from each root, parents before children, and gives a RectTransform from a
 * fixed table to objects that are named there and have none. Visit does the work on one subtree
 * and AddMissing sums its counts.
 */
#include "desktop/DefaultPhoneLayout.h"

#include <string_view>

#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace companion {
namespace {

// With the pivot in the middle, y is the centre of the object: the speak button at 260 with height
// 300 covers 110 to 410, and the recording label starts at 420.
struct Placement {
    std::string_view path;  // object name, or parent/child
    float anchorY;
    float y;
    float width;
    float height;
    bool stretch;
};

// Reference pixels of the 1080 x 1920 screen, anchored to the bottom centre unless stretched.
constexpr Placement kPlacements[] = {
    {"Canvas", 0.0f, 0.0f, 0.0f, 0.0f, true},
    {"SpeakButton", 0.0f, 260.0f, 300.0f, 300.0f, false},
    {"RecordingLabel", 0.0f, 460.0f, 900.0f, 80.0f, false},
    {"ProcessingLabel", 0.0f, 460.0f, 900.0f, 80.0f, false},
    {"SpeechButtonNotification", 0.0f, 600.0f, 960.0f, 220.0f, false},
    {"NoInternetConnectionScreen", 0.0f, 0.0f, 0.0f, 0.0f, true},
    {"RetryButton", 0.0f, 500.0f, 500.0f, 140.0f, false},
    {"LoginScreen", 0.0f, 0.0f, 0.0f, 0.0f, true},
    {"LoginButton", 0.0f, 500.0f, 500.0f, 140.0f, false},
};

// Children are visited even when their parent already has a layout or is not in the table.
int Visit(SceneObject& object) {
    int added = 0;
    if (object.GetComponent<RectTransform>() == nullptr) {
        for (const Placement& placement : kPlacements) {
            if (object.Name() != placement.path) continue;
            auto& rect = object.AddComponent<RectTransform>();
            rect.stretch = placement.stretch;
            rect.anchor = {0.5f, placement.anchorY};
            rect.pivot = {0.5f, 0.5f};
            rect.anchoredPosition = {0.0f, placement.y};
            rect.size = {placement.width, placement.height};
            ++added;
            break;
        }
    }
    for (SceneObject* child : object.Children()) added += Visit(*child);
    return added;
}

}  // namespace

int DefaultPhoneLayout::AddMissing(Scene& scene) {
    int added = 0;
    for (SceneObject* root : scene.RootObjects()) added += Visit(*root);
    return added;
}

}  // namespace companion
