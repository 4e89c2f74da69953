#pragma once
// A label of the app's own whose text follows the profile's language: it takes the text of its
// table (ScreenTexts) for the current profile when it starts and whenever the profile changes, so a
// hint under a field reads in the language the rest of the screen speaks.
//
// Threads: main thread only.

#include "conversation/ScreenTexts.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class ConfigurationManager;
class RichTextLabel;

class LocalizedLabel : public Component {
public:
    // Scene references.
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<RichTextLabel> Label;
    // The label's text by language name.
    ScreenTexts::Messages Texts;

    // Sets the label's text for the current profile.
    void Refresh();

protected:
    void Awake() override;
    void Start() override { Refresh(); }

private:
    Subscription profileChanged_;
};

}  // namespace companion
