#pragma once
// The avatar's face: which feeling it shows and how strongly, and the shape of its mouth, written
// each frame into integer parameters of the avatar's animator so that a front-end draws them from
// the animator alone (AvatarAnimatorAsset names them):
// - "FaceFeeling" / "FaceWeight": the feeling shown (a ResponseFeeling value) and its weight in
//   thousandths; "FaceFeelingBefore" / "FaceWeightBefore": the one it is blending away from.
// - "MouthShape": a MouthShape value made from the lip-sync opening.
//
// ShowFeeling blends the feeling in over BlendSeconds (a feeling already showing fades out
// meanwhile, so two expressions cross-fade and nothing jumps); it holds while the line is spoken;
// SpeechEnded keeps it HoldSeconds more, then it blends out over BlendSeconds. Times are unscaled:
// a paused game does not freeze a face mid-blend.
//
// Mouth: closed below ClosedBelow, open above OpenAbove, half-open between; a closing mouth that
// is half-open after an open one rounds its lips (the end of a vowel) until it closes or opens.
//
// Main thread only, like every component. The avatar object needs an Animator; LipSync is optional.

#include "conversation/ResponseFeeling.h"
#include "platform/engine/Component.h"

namespace companion {

class Animator;
class LipSync;

enum class MouthShape : int { Closed = 0, HalfOpen = 1, Open = 2, Rounded = 3 };

class AvatarFace : public Component {
public:
    static constexpr float BlendSeconds = 0.35f;
    static constexpr float HoldSeconds = 1.5f;
    static constexpr float ClosedBelow = 0.08f;
    static constexpr float OpenAbove = 0.45f;

    void ShowFeeling(ResponseFeeling feeling);
    void SpeechEnded();

    // What the face shows now (also in the animator's parameters).
    ResponseFeeling Feeling() const { return feeling_; }
    float Weight() const { return weight_; }
    ResponseFeeling FeelingBefore() const { return before_; }
    float WeightBefore() const { return beforeWeight_; }
    companion::MouthShape Mouth() const { return mouth_; }
    // Whether anything on the face is still moving (a blend, a held feeling, a moving mouth).
    bool Changing() const;

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Publish();
    void UpdateMouth();

    // Found once: the avatar's components stay for its life, and a lookup each frame would cost
    // the idle frame a search.
    Animator* animator_ = nullptr;
    LipSync* lipSync_ = nullptr;
    ResponseFeeling feeling_ = ResponseFeeling::Neutral;
    ResponseFeeling before_ = ResponseFeeling::Neutral;
    float weight_ = 0.0f;
    float beforeWeight_ = 0.0f;
    bool speaking_ = false;
    float holdLeft_ = 0.0f;
    bool wasOpen_ = false;
    companion::MouthShape mouth_ = companion::MouthShape::Closed;
};

}  // namespace companion
