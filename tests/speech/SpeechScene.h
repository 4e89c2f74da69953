/*
 * Builds a complete speech scene in its constructor, then lets a test drive it step by step.
 * Configuration and connectivity talk to two fake HTTP clients and the synthesizers come from a
 * fake factory, so no network or speech service takes part. A test calls DeliverConfiguration and
 * SetProfile in whatever order it wants to examine, asks textToSpeech for a line, and calls Frame
 * to move time and let the components act. The public members give it the fakes to script and the
 * components to inspect.
 */
#pragma once
// A small scene for the speech-output tests: the configuration holder fed by a fake backend, the
// connectivity monitor with a fake probe, the voice audio source, one avatar with its animator and
// voice, the avatar's animation controller and the TextToSpeech component under test, wired as the
// composition root wires them, and a frame loop on a manual clock. Main thread only.

#include <chrono>
#include <memory>
#include <string>

#include "avatar/CharacterAnimationController.h"
#include "avatar/CharacterProperties.h"
#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/audio/AudioSource.h"
#include "speech/TextToSpeech.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/doubles/speech/FakeSpeechSynthesizerFactory.h"
#include "tests/support/SceneHarness.h"

namespace companion::test {

inline constexpr const char* AvatarVoice = "en-US-AvaNeural";
inline constexpr const char* ProbeAddress = "https://probe.invalid/";

inline std::shared_ptr<const AnimatorController> AvatarAnimatorAsset() {
    auto asset = std::make_shared<AnimatorController>();
    asset->parameters = {{"BaseAnimations", 1}, {"NoArmsAnimations", 0}, {"NoHandsAnimations", 0}};
    return asset;
}

class SpeechScene {
public:
    SpeechScene() {
        // A static member, so the value is shared by all scenes in the process; each constructor
        // sets the same one.
        ConfigurationManager::BackendServerUrl = "https://backend.invalid";
        configuration = &scene.CreateObject("Configuration").AddComponent<ConfigurationManager>(backend);
        connectivity = &scene.CreateObject("Connectivity").AddComponent<CheckInternetConnectionService>(probe);
        connectivity->ProbeAddress = ProbeAddress;
        voice = &scene.CreateObject("Voice").AddComponent<AudioSource>();

        SceneObject& characters = scene.CreateObject("Characters");
        SceneObject& ava = characters.CreateChild("Ava");
        animator = &ava.AddComponent<Animator>();
        animator->runtimeAnimatorController = AvatarAnimatorAsset();
        avatarProperties = &ava.AddComponent<CharacterProperties>();
        avatarProperties->VoiceName = AvatarVoice;

        SceneObject& speech = scene.CreateObject("Speech");
        textToSpeech = &speech.AddComponent<TextToSpeech>(synthesizers);
        controller = &speech.AddComponent<CharacterAnimationController>();
        controller->Characters = &characters;
        controller->ConfigurationManager = configuration;
        controller->textToSpeech = textToSpeech;
        controller->animator = animator;
        textToSpeech->ConfigurationManager = configuration;
        textToSpeech->CharacterAnimationController = controller;
        textToSpeech->CheckInternetConnectionService = connectivity;
        textToSpeech->audioSource = voice;
        // The first frame runs only after all the pointers above are set, so no component is
        // stepped while half wired.
        Frame();
    }

    void Frame(double seconds = 0.02) {
        // Time moves before the step, so this frame already sees the new time. The product is cut
        // to whole nanoseconds: 0.25 gives exactly 250,000,000.
        clock.Advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
        loop.Step();
    }

    // The backend's configuration arrives (and with it OnApplicationServerConfigurationReady).
    void DeliverConfiguration(const std::string& region = "local", const std::string& key = "speech-key") {
        // The answer is queued before the download asks for it. Region and key go into the JSON
        // unescaped, so pass text without quotes or backslashes.
        backend.EnqueueAnswer(200, R"({"CognitiveConfiguration":{"CognitiveRegion":")" + region +
                                       R"(","CognitiveApiKey":")" + key + R"("}})");
        configuration->DownloadApplicationConfiguration("access-token");
        Frame();
    }

    // With withAvatar false the profile carries no avatar properties, and so no avatar voice. The
    // profile is returned so that a test can change the same object and set it again.
    std::shared_ptr<PlayerBotConfiguration> SetProfile(const std::string& language, bool withAvatar = true) {
        auto profile = std::make_shared<PlayerBotConfiguration>();
        profile->BotName = "Ava";
        profile->Language = language;
        profile->UsedAvatartName = "Ava";
        if (withAvatar) profile->AvatarProperties = avatarProperties;
        configuration->SetPlayerBotConfiguration(profile);
        return profile;
    }

    int Parameter(const char* name) const { return animator->GetInteger(name); }

    // The doubles outlive the scene, whose components hold them.
    FakeHttpClient backend;
    FakeHttpClient probe;
    FakeSpeechSynthesizerFactory synthesizers;
    // Must stay above the three references below, which are bound from it in declaration order.
    companion::test::SceneHarness harness;
    ManualClock& clock = harness.Clock();
    Scene& scene = harness.GetScene();
    FrameLoop& loop = harness.Loop();
    // These pointers own nothing: the scene holds the components, so they are valid only while the
    // harness lives.
    ConfigurationManager* configuration = nullptr;
    CheckInternetConnectionService* connectivity = nullptr;
    AudioSource* voice = nullptr;
    Animator* animator = nullptr;
    CharacterProperties* avatarProperties = nullptr;
    TextToSpeech* textToSpeech = nullptr;
    CharacterAnimationController* controller = nullptr;
};

}  // namespace companion::test
