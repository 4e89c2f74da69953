/*
 * ResetRotationToInitial starts two independent routines that move gr a little each frame, one for
 * rotation and one for position. Each routine sets its flag when it begins and clears it at its
 * end, and the flags decide whether a new request may start it. The targets are taken on the first
 * enable, so a request relies on that having run.
 */
#include "avatar/ResetRotationToInitialScript.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace companion {

void ResetRotationToInitialScript::OnEnable() {
    // Later enables keep the first recorded position, even if gr has been moved since.
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    if (gr != nullptr) referencePosition = gr->GetTransform().Position();
    referenceRotation = {0.0f, 180.0f, 0.0f};
}

void ResetRotationToInitialScript::OnDisable() {
    // Disabling stops the routines mid-glide; their flags must not stay set for ever.
    rotating = false;
    translating = false;
}

void ResetRotationToInitialScript::ResetRotationToInitial() {
    if (gr == nullptr) return;
    if (!rotating) StartRoutine(RotateTo(referenceRotation, RotationSeconds));
    if (!translating) StartRoutine(TranslateTo(referencePosition, TranslationSeconds));
}

Routine ResetRotationToInitialScript::RotateTo(Vector3 eulerDegrees, float duration) {
    rotating = true;
    Transform& transform = gr->GetTransform();
    // Start and end are fixed before the loop, so t is the share of the whole turn, not of what
    // remains.
    const Quaternion start = transform.Rotation();
    const Quaternion end = Quaternion::Euler(eulerDegrees);
    double t = 0.0;
    while (t < 1.0) {
        transform.SetRotation(Quaternion::Slerp(start, end, static_cast<float>(t)));
        // With a duration of 0.5 and frames of 0.125 seconds, t takes 0, 0.25, 0.5 and 0.75, then
        // reaches 1 and the loop ends.
        t += GetTime().DeltaTime() / duration;
        co_await NextFrame{};
    }
    // The loop ends without applying t = 1, so this line makes the landing exact.
    transform.SetRotation(end);
    rotating = false;
}

Routine ResetRotationToInitialScript::TranslateTo(Vector3 target, float duration) {
    translating = true;
    Transform& transform = gr->GetTransform();
    const Vector3 start = transform.Position();
    // A duration of zero or less skips the glide and places the object at once.
    if (duration > 0.0f) {
        double elapsed = 0.0;
        while (elapsed < duration) {
            const double t = std::clamp(elapsed / duration, 0.0, 1.0);
            transform.SetPosition(Vector3::Lerp(start, target, static_cast<float>(t)));
            elapsed += GetTime().DeltaTime();
            co_await NextFrame{};
        }
    }
    transform.SetPosition(target);
    translating = false;
}

}  // namespace companion
