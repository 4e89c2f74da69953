#pragma once
// LoginScreen is the game-services sign-in panel's own component: when the panel is first enabled
// it shows the Google Play Games icon and title instead of the Apple ones. UserAutheticationService
// shows and hides the panel and binds its button.
//
// Threads: main thread only.

#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class RichTextLabel;
class SceneObject;

class LoginScreen : public Component {
public:
    SceneRef<SceneObject> AppleIcon;
    SceneRef<SceneObject> GooglePlayIcon;
    SceneRef<RichTextLabel> PlatformTitle;
    SceneRef<RichTextLabel> Title;

protected:
    void OnEnable() override;

private:
    bool firstEnableDone_ = false;
};

}  // namespace companion
