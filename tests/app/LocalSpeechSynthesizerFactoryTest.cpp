/*
 * Synthesizes real speech on the device and tells the engines apart by their audio: the sample
 * rate shows which engine spoke, the median pitch which voice variant it used. One synthesizer
 * serves the whole test, and the avatar is changed between utterances through the
 * CurrentAvatarVoice the factory was built with.
 */
#include "app/LocalSpeechSynthesizerFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "adapters/espeak/EspeakEngine.h"
#include "app/CompanionScene.h"
#include "platform/async/MainThread.h"
#include "speech/TextToSpeech.h"
#include "speech/WavUtility.h"
#include "tests/support/MedianPitch.h"

namespace companion {
namespace {

constexpr std::chrono::milliseconds Bound{20000};

AudioClipData Spoken(SpeechSynthesizer& synthesizer, const char* voice, const char* text) {
    auto task = synthesizer.SpeakSsmlAsync(TextToSpeech::BuildSsml(voice, "Chat", text));
    // An engine that hangs fails the test after 20 s.
    if (!task.Wait(Bound)) throw std::runtime_error("the synthesis did not end in time");
    const auto result = std::move(task).Get();
    EXPECT_EQ(result.Reason, SynthesisResultReason::SynthesizingAudioCompleted)
        << result.CancellationDetails.ErrorDetails;
    return WavUtility::ToAudioClipData(result.AudioData, "wav");
}

TEST(LocalSpeechSynthesizerFactoryTest, EnglishIsFliteAndOtherLanguagesEspeakInTheAvatarsVariant) {
    CurrentAvatarVoice avatar;
    LocalSpeechSynthesizerFactory factory(CompanionScene::Avatars(), avatar);
    auto synthesizer = factory.Create(SpeechConfig::FromSubscription("unused", "local"));

    EXPECT_EQ(Spoken(*synthesizer, "en-US-AvaNeural", "Hello there.").sampleRate, 16000) << "flite's rate";

    const char* romanian = "Bună ziua! Mă bucur să te aud din nou astăzi.";
    avatar.Set("en-US-AvaNeural");
    const AudioClipData ava = Spoken(*synthesizer, "ro-RO-AlinaNeural", romanian);
    avatar.Set("en-US-AndrewNeural");
    // Voice name and text equal those of the previous call, so a difference in pitch can only come
    // from the avatar.
    const AudioClipData andrew = Spoken(*synthesizer, "ro-RO-AlinaNeural", romanian);
    EXPECT_EQ(ava.sampleRate, EspeakEngine::OutputSampleRate()) << "espeak-ng's rate";
    // If Andrew's median were 100 Hz, Ava's would have to lie above 130 Hz.
    EXPECT_GT(test::MedianPitch(ava.data, ava.sampleRate), 1.3 * test::MedianPitch(andrew.data, andrew.sampleRate))
        << "Ava's variant is a woman's voice";

    // Asked on the main thread, the stop completes without the main thread's queue being drained.
    MainThread::BindCurrentThread();
    // Wait blocks this very thread, so a stop that needed a callback run on it would time out.
    auto stopped = synthesizer->StopSpeakingAsync();
    EXPECT_TRUE(stopped.Wait(Bound));
    MainThread::Clear();
}

}  // namespace
}  // namespace companion
