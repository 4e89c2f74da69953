// The mouth on the companion's English voice: a line spoken by flite, played on the voice source
// with the app's lip-sync analysis (as AvatarWiring sets each avatar up), opens, half-opens,
// rounds and closes the avatar's mouth as the words go.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "app/CompanionScene.h"
#include "app/CurrentAvatarVoice.h"
#include "app/LocalSpeechSynthesizerFactory.h"
#include "avatar/AvatarFace.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/LipSync.h"
#include "speech/CustomAudioAnalysisPlugin.h"
#include "speech/TextToSpeech.h"
#include "speech/WavUtility.h"
#include "tests/support/SceneHarness.h"

namespace companion {
namespace {

// The line is synthesized in full before the scene exists, then played back over simulated frames
// while the mouth shape of each frame is counted.
TEST(AvatarFaceVoiceTest, FlitesVoiceMovesTheMouthThroughEveryShape) {
    CurrentAvatarVoice avatarVoice;
    LocalSpeechSynthesizerFactory factory(CompanionScene::Avatars(), avatarVoice);
    auto synthesizer = factory.Create(SpeechConfig::FromSubscription("unused", "local"));
    auto task = synthesizer->SpeakSsmlAsync(
        TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat", "Good morning! How are you today? I hope you slept well."));
    // The bounded wait turns a stuck synthesis into a failure instead of a hang. Get is called on
    // the moved task, so the result is taken once.
    ASSERT_TRUE(task.Wait(std::chrono::seconds(20)));
    const AudioClipData line = WavUtility::ToAudioClipData(std::move(task).Get().AudioData, "wav");

    test::SceneHarness harness;
    SceneObject& voiceObject = harness.CreateObject("BotVoice");
    auto& voice = voiceObject.AddComponent<AudioSource>();
    SceneObject& ava = harness.CreateObject("Ava");
    auto& lipSync = ava.AddComponent<LipSync>();
    // The voice source sits on another object than the face, so the analysis has to be pointed at
    // it.
    lipSync.audioSource = &voice;
    ava.AddComponent<CustomAudioAnalysisPlugin>();
    auto& face = ava.AddComponent<AvatarFace>();
    // With one channel, the sample count is also the clip's length in frames.
    auto clip = AudioClip::Create("wav", static_cast<int>(line.data.size()), 1, line.sampleRate);
    clip->SetData(line.data, 0);
    voice.clip = clip;
    // Gives the new components a frame before any sound plays.
    harness.Frame();
    voice.Play();

    std::map<MouthShape, int> frames;
    const double seconds = static_cast<double>(line.data.size()) / line.sampleRate;
    // Covers the clip's length in steps of 1/60 s; a 3 s line gives about 180 frames.
    for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
        harness.Frame(1.0 / 60.0);
        ++frames[face.Mouth()];
    }
    for (const MouthShape shape : {MouthShape::Closed, MouthShape::HalfOpen, MouthShape::Open, MouthShape::Rounded}) {
        // A shape needs at least six frames, about 0.1 s in total. One never seen is inserted with
        // a count of zero and fails here.
        EXPECT_GT(frames[shape], 5) << "shape " << static_cast<int>(shape);
    }
    harness.RunFor(0.5);
    EXPECT_EQ(face.Mouth(), MouthShape::Closed) << "closed once the line is over";
}

}  // namespace
}  // namespace companion
