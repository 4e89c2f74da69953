/*
 * Creates the speech objects in the scene and connects their components by pointer. The microphone
 * list, recognition and synthesis share one "Speech" object, while the spectrum display and the
 * companion's voice have objects of their own. Recognition is handed the microphone list and the
 * display, synthesis the voice source, and both the same configuration and connectivity
 * components.
 */
#include "app/SpeechWiring.h"

#include "app/ConfigWiring.h"
#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/microphone/VoiceSpectrumDisplay.h"
#include "speech/MicrofonesController.h"
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"

namespace companion {

SpeechParts WireSpeech(Scene& scene, const SpeechWiringServices& services, const ConfigParts& config,
                       SpeechButtonNotification* notification, AudioOutputGroup& voiceOutput) {
    SpeechParts parts;
    auto& spectrum = scene.CreateObject("UserVoiceSpectrumMicrofone").AddComponent<VoiceSpectrumDisplay>();
    scene.CreateObject("MyAudioSource").AddComponent<AudioSource>();
    parts.Voice = &scene.CreateObject("BotVoice").AddComponent<AudioSource>();
    // Playback reaches the caller's group through this source, which TextToSpeech is given below.
    // The address is kept, so the group must outlive its use by the source.
    parts.Voice->outputAudioMixerGroup = &voiceOutput;

    SceneObject& speech = scene.CreateObject("Speech");
    parts.Microfones = &speech.AddComponent<MicrofonesController>(services.microphone);
    parts.SpeechToText =
        &speech.AddComponent<companion::SpeechToText>(services.recognizers, services.microphone, services.permission);
    parts.SpeechToText->ConfigurationManager = config.Configuration;
    parts.SpeechToText->MicrofonesController = parts.Microfones;
    parts.SpeechToText->CheckInternetConnectionService = config.Connectivity;
    // Passed on as it came, so it may be null here.
    parts.SpeechToText->SpeechButtonNotification = notification;
    parts.SpeechToText->UserVoiceSpectrumMicrofone = &spectrum;
    parts.TextToSpeech = &speech.AddComponent<companion::TextToSpeech>(services.synthesizers);
    parts.TextToSpeech->ConfigurationManager = config.Configuration;
    parts.TextToSpeech->CheckInternetConnectionService = config.Connectivity;
    parts.TextToSpeech->audioSource = parts.Voice;
    return parts;
}

}  // namespace companion
