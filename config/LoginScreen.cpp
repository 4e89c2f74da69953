/*
 * Puts the sign-in panel into its Google Play form on the first enable only, leaving out whichever
 * parts are null; later enables return at once.
 */
#include "config/LoginScreen.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/RichTextLabel.h"

namespace companion {

void LoginScreen::OnEnable() {
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    if (AppleIcon != nullptr) AppleIcon->SetActive(false);
    if (GooglePlayIcon != nullptr) GooglePlayIcon->SetActive(true);
    if (PlatformTitle != nullptr) PlatformTitle->text = "Google Play Games";
    if (Title != nullptr) Title->GetObject().SetActive(true);
}

}  // namespace companion
