#pragma once
// The on-device speech engines as one: English documents go to flite, in the voice the avatars'
// scene data give its neural voice name; every other language (Romanian, Spanish) to espeak-ng, in
// the variant of the avatar that CurrentAvatarVoice names (espeak-ng's default voice when it names
// none the scene data knows). A document the SSML reader refuses goes to flite, which cancels it
// as a bad request. StopSpeakingAsync stops both engines and completes once both have.
// Registered for the region "local".
//
// Thread rules: Create may be called from any thread; the avatar voice must outlive the factory.

#include <memory>
#include <vector>

#include "adapters/espeak/EspeakSpeechSynthesizerFactory.h"
#include "adapters/flite/FliteSpeechSynthesizerFactory.h"
#include "app/CurrentAvatarVoice.h"
#include "app/SceneAvatar.h"
#include "platform/speech/SpeechSynthesizerFactory.h"

namespace companion {

class LocalSpeechSynthesizerFactory final : public SpeechSynthesizerFactory {
public:
    LocalSpeechSynthesizerFactory(const std::vector<SceneAvatar>& avatars, const CurrentAvatarVoice& avatarVoice);

    std::unique_ptr<SpeechSynthesizer> Create(const SpeechConfig& config) override;

private:
    std::shared_ptr<const std::vector<SceneAvatar>> avatars_;
    const CurrentAvatarVoice& avatarVoice_;
    FliteSpeechSynthesizerFactory flite_;
    EspeakSpeechSynthesizerFactory espeak_;
};

}  // namespace companion
