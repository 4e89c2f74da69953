/*
 * Builds the engines a deployment calls for and maps speech regions to them. The constructor makes
 * the two on-device factories, adds the cloud or OpenAI-compatible pair when that engine is
 * chosen, and registers a synthesizer and a recognizer factory for "local" and for the other
 * regions. CloudOptions and OpenAiOptions turn deployment settings into adapter options and touch
 * no object state. Callers get just the two regional factories, which this object owns.
 */
#include "app/SpeechEngines.h"

#include "adapters/cloudspeech/CloudSpeechRecognizerFactory.h"
#include "adapters/cloudspeech/CloudSpeechSynthesizerFactory.h"
#include "adapters/openaispeech/OpenAiSpeechRecognizerFactory.h"
#include "adapters/openaispeech/OpenAiSpeechSynthesizerFactory.h"
#include "adapters/pocketsphinx/PocketsphinxRecognizerFactory.h"
#include "app/CurrentAvatarVoice.h"
#include "app/LocalSpeechSynthesizerFactory.h"
#include "platform/speech/RegionalSpeechSynthesizerFactory.h"
#include "platform/speech/recognition/RegionalSpeechRecognizerFactory.h"

namespace companion {
namespace {

// The speech region the backend names for the on-device engines.
constexpr const char* kLocalSpeechRegion = "local";

}  // namespace

CloudSpeechOptions SpeechEngines::CloudOptions(const DeploymentSettings& deployment) {
    CloudSpeechOptions options;
    options.BaseUrl = deployment.CloudSpeechUrl.value_or("");
    return options;
}

// With no transcription server set, recognition copies the speech server's address and key, and a
// TranscriptionServerKey given alone is ignored. Model names are overwritten only when the
// deployment sets them, so the adapter's defaults stand otherwise.
OpenAiSpeechOptions SpeechEngines::OpenAiOptions(const DeploymentSettings& deployment,
                                                 const std::vector<SceneAvatar>& avatars) {
    OpenAiSpeechOptions options;
    options.Speech = {deployment.SpeechServerUrl.value_or(""), deployment.SpeechServerKey.value_or("")};
    // A transcription server of its own has a key of its own: the speech server's key never goes to it.
    options.Transcription = deployment.TranscriptionServerUrl
                                ? OpenAiSpeechOptions::Server{*deployment.TranscriptionServerUrl,
                                                              deployment.TranscriptionServerKey.value_or("")}
                                : options.Speech;
    if (deployment.SpeechModel) options.SpeechModel = *deployment.SpeechModel;
    if (deployment.TranscriptionModel) options.TranscriptionModel = *deployment.TranscriptionModel;
    for (const SceneAvatar& avatar : avatars) {
        // Keyed by the voice name, not the avatar's name: Ava's entry maps "en-US-AvaNeural" to
        // "nova". An avatar without a server voice adds no entry.
        if (!avatar.serverVoice.empty()) options.Voices[avatar.voiceName] = avatar.serverVoice;
    }
    return options;
}

// The on-device factories are made for every choice, even OpenAi, which registers neither. The
// cloud and OpenAI pointers stay null unless their case runs. The regional factories are declared
// last in the class, so they are destroyed before the engines registered with them.
SpeechEngines::SpeechEngines(const DeploymentSettings& deployment, const std::vector<SceneAvatar>& avatars,
                             const CurrentAvatarVoice& avatarVoice)
    : local_(std::make_unique<LocalSpeechSynthesizerFactory>(avatars, avatarVoice)),
      pocketsphinx_(std::make_unique<PocketsphinxRecognizerFactory>()),
      synthesizers_(std::make_unique<RegionalSpeechSynthesizerFactory>()),
      recognizers_(std::make_unique<RegionalSpeechRecognizerFactory>()) {
    // A deployment that names no engine gets the local one.
    switch (deployment.SpeechEngine.value_or(SpeechEngineChoice::Local)) {
        case SpeechEngineChoice::Local:
            synthesizers_->Register(kLocalSpeechRegion, *local_);
            recognizers_->Register(kLocalSpeechRegion, *pocketsphinx_);
            synthesizers_->RegisterOtherRegions(*local_);
            recognizers_->RegisterOtherRegions(*pocketsphinx_);
            break;
        case SpeechEngineChoice::Cloud:
            cloudSynthesizers_ = std::make_unique<CloudSpeechSynthesizerFactory>(CloudOptions(deployment));
            cloudRecognizers_ = std::make_unique<CloudSpeechRecognizerFactory>(CloudOptions(deployment));
            synthesizers_->Register(kLocalSpeechRegion, *local_);
            recognizers_->Register(kLocalSpeechRegion, *pocketsphinx_);
            synthesizers_->RegisterOtherRegions(*cloudSynthesizers_);
            recognizers_->RegisterOtherRegions(*cloudRecognizers_);
            break;
        case SpeechEngineChoice::OpenAi:
            openAiSynthesizers_ = std::make_unique<OpenAiSpeechSynthesizerFactory>(OpenAiOptions(deployment, avatars));
            openAiRecognizers_ = std::make_unique<OpenAiSpeechRecognizerFactory>(OpenAiOptions(deployment, avatars));
            synthesizers_->Register(kLocalSpeechRegion, *openAiSynthesizers_);
            recognizers_->Register(kLocalSpeechRegion, *openAiRecognizers_);
            synthesizers_->RegisterOtherRegions(*openAiSynthesizers_);
            recognizers_->RegisterOtherRegions(*openAiRecognizers_);
            break;
    }
}

// Defined here because the header only forward-declares the factories, and unique_ptr needs the
// complete types to delete them.
SpeechEngines::~SpeechEngines() = default;

SpeechRecognizerFactory& SpeechEngines::Recognizers() { return *recognizers_; }
SpeechSynthesizerFactory& SpeechEngines::Synthesizers() { return *synthesizers_; }

}  // namespace companion
