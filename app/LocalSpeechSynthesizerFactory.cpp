/*
 * Picks, for each spoken document, which of two on-device engines says it. The factory copies the
 * avatar list once and builds flite's voice book from it; each Create then pairs a new flite
 * synthesizer with a new espeak-ng one. The pair reads the voice name out of the SSML to choose
 * the engine, and looks up the current avatar only when espeak-ng is chosen.
 */
#include "app/LocalSpeechSynthesizerFactory.h"

#include <string>
#include <utility>

#include "adapters/espeak/EspeakSpeechSynthesizer.h"
#include "adapters/flite/FliteSpeechSynthesizer.h"
#include "platform/speech/ssml/SsmlError.h"
#include "platform/speech/ssml/SsmlReader.h"

namespace companion {

namespace {

// Keeps the avatars' order and merges nothing: two avatars with the same voice name give two
// entries.
FliteVoiceBook BookOf(const std::vector<SceneAvatar>& avatars) {
    FliteVoiceBook book;
    for (const SceneAvatar& avatar : avatars) book.emplace_back(avatar.voiceName, avatar.englishVoice);
    return book;
}

// Completes on whichever engine's thread finishes last, never waiting for the main thread's queue.
Task<void> BothStopped(Task<void> first, Task<void> second) {
    // The order of the two waits does not matter, since the task ends only after both stops have
    // completed.
    co_await std::move(first).ResumeAnywhere();
    co_await std::move(second).ResumeAnywhere();
}

class LocalSpeechSynthesizer final : public SpeechSynthesizer {
public:
    LocalSpeechSynthesizer(std::unique_ptr<SpeechSynthesizer> flite, std::unique_ptr<EspeakSpeechSynthesizer> espeak,
                           std::shared_ptr<const std::vector<SceneAvatar>> avatars,
                           const CurrentAvatarVoice& avatarVoice, std::string language)
        : flite_(std::move(flite)),
          espeak_(std::move(espeak)),
          avatars_(std::move(avatars)),
          avatarVoice_(avatarVoice),
          language_(std::move(language)) {}

    Task<SpeechSynthesisResult> SpeakSsmlAsync(std::string ssml) override {
        return SpeakSsmlStreamingAsync(std::move(ssml), {});
    }

    // onAudio reaches flite only. On the espeak-ng path it is dropped, so a caller must not count
    // on it being called.
    Task<SpeechSynthesisResult> SpeakSsmlStreamingAsync(std::string ssml, SynthesizedAudioObserver onAudio) override {
        std::string voiceName;
        try {
            // Only the voice name is taken from the parsed document; the engine gets the full
            // text, so ssml must stay unmoved until an engine is chosen.
            voiceName = SsmlReader::Read(ssml).voiceName;
        } catch (const SsmlError&) {
            return flite_->SpeakSsmlStreamingAsync(std::move(ssml), std::move(onAudio));
        }
        if (FliteSpeechSynthesizer::SpeaksEnglish(voiceName, language_)) {
            return flite_->SpeakSsmlStreamingAsync(std::move(ssml), std::move(onAudio));
        }
        // espeak-ng makes a whole answer in a few milliseconds; its lines are played whole.
        return espeak_->SpeakSsmlAsync(std::move(ssml), VariantOfTheAvatar());
    }

    Task<void> StopSpeakingAsync() override {
        // Both are asked at once; each completes once its own engine has stopped.
        return BothStopped(flite_->StopSpeakingAsync(), espeak_->StopSpeakingAsync());
    }

private:
    EspeakVariant VariantOfTheAvatar() const {
        // Read anew for each document, so a change of avatar takes effect from the next one
        // spoken.
        const std::string voice = avatarVoice_.Get();
        for (const SceneAvatar& avatar : *avatars_) {
            if (avatar.voiceName == voice) return avatar.otherLanguages;
        }
        return {};
    }

    std::unique_ptr<SpeechSynthesizer> flite_;
    // Held by its concrete type because the call that takes a variant is made on it.
    std::unique_ptr<EspeakSpeechSynthesizer> espeak_;
    // Shared with the factory, so the list stays alive even if the factory goes first.
    std::shared_ptr<const std::vector<SceneAvatar>> avatars_;
    // Not owned: it must outlive this synthesizer as well as the factory.
    const CurrentAvatarVoice& avatarVoice_;
    std::string language_;
};

}  // namespace

LocalSpeechSynthesizerFactory::LocalSpeechSynthesizerFactory(const std::vector<SceneAvatar>& avatars,
                                                             const CurrentAvatarVoice& avatarVoice)
    : avatars_(std::make_shared<const std::vector<SceneAvatar>>(avatars)),
      avatarVoice_(avatarVoice),
      flite_(BookOf(avatars)) {}

// Both engines are made whatever the configured language, as the choice falls per document.
std::unique_ptr<SpeechSynthesizer> LocalSpeechSynthesizerFactory::Create(const SpeechConfig& config) {
    return std::make_unique<LocalSpeechSynthesizer>(flite_.Create(config), espeak_.CreateEspeak(config), avatars_,
                                                    avatarVoice_, config.SpeechSynthesisLanguage);
}

}  // namespace companion
