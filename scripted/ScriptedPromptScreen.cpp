/*
 * Connects two buttons to showing and hiding one panel root.
 */
#include "scripted/ScriptedPromptScreen.h"

#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"

namespace companion {

// Each reference may be null: a missing button is just not connected, and without a root Show and
// Close do nothing. Buttons must be assigned before this runs.
void ScriptedPromptScreen::Awake() {
    if (ShowButton != nullptr) showClicked_ = ShowButton->onClick.Subscribe(Bind(this, &ScriptedPromptScreen::Show));
    if (CloseButton != nullptr)
        closeClicked_ = CloseButton->onClick.Subscribe(Bind(this, &ScriptedPromptScreen::Close));
}

void ScriptedPromptScreen::Show() {
    if (SceenRoot != nullptr) SceenRoot->SetActive(true);
}

void ScriptedPromptScreen::Close() {
    if (SceenRoot != nullptr) SceenRoot->SetActive(false);
}

}  // namespace companion
