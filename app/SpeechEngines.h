#pragma once
// The speech engines of one run, as the deployment chose them, behind the two factories the scene
// uses. The backend's configuration names a speech region, and each region maps to an engine:
//   --speech-engine local   every region speaks with the on-device voices (flite for English,
//                           espeak-ng otherwise) and listens with pocketsphinx;
//   --speech-engine cloud   "local" keeps the local engines, any other region is the cloud speech
//                           service (at --cloud-speech-url when set, instead of the region's hosts);
//   --speech-engine openai  every region is the OpenAI-compatible speech server (--speech-server,
//                           recognition at --transcription-server when set), whatever the backend
//                           names: the deployment chose that server, and its key is the deployment's.
// The server voices of the OpenAI-compatible engine are scene data: each avatar's voice speaks with
// the server voice its scene data gives; any other voice (the Romanian and Spanish ones) with the
// adapter's default.
//
// Threads: make and destroy it on the main thread; the factories may then be used from any thread.

#include <memory>
#include <vector>

#include "adapters/cloudspeech/CloudSpeechOptions.h"
#include "adapters/openaispeech/OpenAiSpeechOptions.h"
#include "app/SceneAvatar.h"
#include "settings/DeploymentSettings.h"

namespace companion {

class CloudSpeechRecognizerFactory;
class CloudSpeechSynthesizerFactory;
class CurrentAvatarVoice;
class LocalSpeechSynthesizerFactory;
class OpenAiSpeechRecognizerFactory;
class OpenAiSpeechSynthesizerFactory;
class PocketsphinxRecognizerFactory;
class RegionalSpeechRecognizerFactory;
class RegionalSpeechSynthesizerFactory;
class SpeechRecognizerFactory;
class SpeechSynthesizerFactory;

class SpeechEngines {
public:
    // The on-device voices follow the avatar that avatarVoice names; it must outlive the engines.
    SpeechEngines(const DeploymentSettings& deployment, const std::vector<SceneAvatar>& avatars,
                  const CurrentAvatarVoice& avatarVoice);
    ~SpeechEngines();
    SpeechEngines(const SpeechEngines&) = delete;
    SpeechEngines& operator=(const SpeechEngines&) = delete;

    SpeechRecognizerFactory& Recognizers();
    SpeechSynthesizerFactory& Synthesizers();

    static CloudSpeechOptions CloudOptions(const DeploymentSettings& deployment);
    static OpenAiSpeechOptions OpenAiOptions(const DeploymentSettings& deployment,
                                             const std::vector<SceneAvatar>& avatars);

private:
    std::unique_ptr<LocalSpeechSynthesizerFactory> local_;
    std::unique_ptr<PocketsphinxRecognizerFactory> pocketsphinx_;
    std::unique_ptr<CloudSpeechSynthesizerFactory> cloudSynthesizers_;
    std::unique_ptr<CloudSpeechRecognizerFactory> cloudRecognizers_;
    std::unique_ptr<OpenAiSpeechSynthesizerFactory> openAiSynthesizers_;
    std::unique_ptr<OpenAiSpeechRecognizerFactory> openAiRecognizers_;
    std::unique_ptr<RegionalSpeechSynthesizerFactory> synthesizers_;
    std::unique_ptr<RegionalSpeechRecognizerFactory> recognizers_;
};

}  // namespace companion
