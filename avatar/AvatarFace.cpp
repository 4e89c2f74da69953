/*
 * Cross-fades the avatar's expression, chooses its mouth shape and hands both to the animator as
 * integers. ShowFeeling and SpeechEnded set the feeling, the speaking flag and the hold time;
 * LateUpdate then moves the two weights and reads the lip-sync. Publish does the writing to the
 * animator, and frames in which nothing changes skip it.
 */
#include "avatar/AvatarFace.h"

#include <algorithm>
#include <cmath>

#include "avatar/AvatarAnimatorAsset.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/audio/LipSync.h"

namespace companion {

namespace {

int Thousandths(float weight) { return static_cast<int>(std::lround(std::clamp(weight, 0.0f, 1.0f) * 1000.0f)); }

}  // namespace

void AvatarFace::OnEnable() {
    animator_ = GetObject().GetComponent<Animator>();
    lipSync_ = GetObject().GetComponent<LipSync>();
}

// Repeating a feeling that is still visible keeps its weight and renews the hold; a different one
// starts again from 0. With the current weight at 0.3 and the earlier one at 0.7, the earlier
// feeling stays the one fading out.
void AvatarFace::ShowFeeling(ResponseFeeling feeling) {
    if (feeling != feeling_ || weight_ <= 0.0f) {
        // The face blends away from whichever of the two it shows more.
        if (weight_ >= beforeWeight_) {
            before_ = feeling_;
            beforeWeight_ = weight_;
        }
        feeling_ = feeling;
        weight_ = 0.0f;
    }
    speaking_ = true;
    holdLeft_ = HoldSeconds;
    Publish();
}

void AvatarFace::SpeechEnded() {
    if (!speaking_) return;
    speaking_ = false;
    holdLeft_ = HoldSeconds;
}

bool AvatarFace::Changing() const {
    return weight_ > 0.0f || beforeWeight_ > 0.0f || mouth_ != companion::MouthShape::Closed;
}

void AvatarFace::LateUpdate() {
    const auto dt = static_cast<float>(GetScene().GetTime().UnscaledDeltaTime());
    const float step = dt / BlendSeconds;
    // Taken before the weights move, so the frame in which the last weight reaches 0 is still
    // published and no small remainder stays in the animator.
    const bool wasChanging = Changing();
    beforeWeight_ = std::max(0.0f, beforeWeight_ - step);
    if (!speaking_ && holdLeft_ <= 0.0f) {
        weight_ = std::max(0.0f, weight_ - step);
    } else {
        weight_ = std::min(1.0f, weight_ + step);
        if (!speaking_) holdLeft_ -= dt;
    }
    UpdateMouth();
    if (wasChanging || Changing()) Publish();
}

// Between the two limits wasOpen_ decides: openings of 0.5 then 0.3 give Open then Rounded, while
// 0.05 then 0.3 give Closed then HalfOpen.
void AvatarFace::UpdateMouth() {
    const float opening = lipSync_ != nullptr ? lipSync_->MouthOpening() : 0.0f;
    if (opening < ClosedBelow) {
        mouth_ = companion::MouthShape::Closed;
        wasOpen_ = false;
    } else if (opening > OpenAbove) {
        mouth_ = companion::MouthShape::Open;
        wasOpen_ = true;
    } else {
        mouth_ = wasOpen_ ? companion::MouthShape::Rounded : companion::MouthShape::HalfOpen;
    }
}

void AvatarFace::Publish() {
    if (animator_ == nullptr) animator_ = GetObject().GetComponent<Animator>();
    Animator* animator = animator_;
    // Checking one parameter stands for all five, so an animator asset needs either the whole set
    // or none.
    if (animator == nullptr || !animator->HasParameter(AvatarAnimatorAsset::FaceFeelingParameter)) return;
    animator->SetInteger(AvatarAnimatorAsset::FaceFeelingParameter, static_cast<int>(feeling_));
    animator->SetInteger(AvatarAnimatorAsset::FaceWeightParameter, Thousandths(weight_));
    animator->SetInteger(AvatarAnimatorAsset::FaceFeelingBeforeParameter, static_cast<int>(before_));
    animator->SetInteger(AvatarAnimatorAsset::FaceWeightBeforeParameter, Thousandths(beforeWeight_));
    animator->SetInteger(AvatarAnimatorAsset::MouthShapeParameter, static_cast<int>(mouth_));
}

}  // namespace companion
