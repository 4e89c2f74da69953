/*
 * Runs the espeak synthesizer with the real engine and judges it by the audio it returns and by
 * how it reports refusals and stops. Markup comes mainly from TextToSpeech::BuildSsml, goes
 * through SpeakSsmlAsync, and the resulting WAV is decoded again to measure length, loudness and
 * zero crossings. The stop tests pass an observer through the factory, which the engine calls for
 * each block of audio. By blocking in that call they hold a synthesis in progress, issue the stop,
 * and only then let the engine go on.
 */
#include "adapters/espeak/EspeakSpeechSynthesizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/espeak/EspeakSpeechSynthesizerFactory.h"
#include "speech/TextToSpeech.h"
#include "speech/WavUtility.h"

namespace companion {
namespace {

// Bounds the waits on real synthesis and those inside the observer, so a hang ends as a failed
// test.
constexpr std::chrono::milliseconds Bound{20000};

SpeechSynthesisResult Await(Task<SpeechSynthesisResult> task) {
    if (!task.Wait(Bound)) throw std::runtime_error("the synthesis did not end in time");
    return std::move(task).Get();
}

// Root mean square, a measure of loudness: samples 0.5 and -0.5 give 0.5, although their mean is
// 0. No samples give 0 instead of a division by zero.
double Rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (const float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(EspeakSpeechSynthesizerTest, SpeaksTheAppsMarkupInEveryLanguage) {
    struct Case {
        const char* voice;
        const char* style;
        const char* text;
    };
    const std::vector<Case> table = {
        {"en-US-AvaNeural", "chat", "Hello! It is good to hear from you & your friends."},
        {"ro-RO-AlinaNeural", "Friendly", "Bună ziua! Mă bucur să te aud."},
        {"es-ES-LaiaNeural", "Whispering", "¡Hola! ¿Cómo estás hoy?"},
    };
    EspeakSpeechSynthesizerFactory factory;
    const int rate = EspeakEngine::OutputSampleRate();
    for (const auto& c : table) {
        SCOPED_TRACE(c.voice);
        // The local engine needs no subscription; the values only fill the configuration.
        auto synthesizer = factory.Create(SpeechConfig::FromSubscription("unused", "local"));
        const auto result = Await(synthesizer->SpeakSsmlAsync(TextToSpeech::BuildSsml(c.voice, c.style, c.text)));
        ASSERT_EQ(result.Reason, SynthesisResultReason::SynthesizingAudioCompleted)
            << result.CancellationDetails.ErrorDetails;

        const AudioClipData clip = WavUtility::ToAudioClipData(result.AudioData, "wav");
        EXPECT_EQ(clip.sampleRate, rate);
        EXPECT_EQ(clip.channels, 1);
        // With one channel, rate / 2 samples are half a second.
        EXPECT_GT(clip.data.size(), static_cast<std::size_t>(rate / 2)) << "at least half a second of speech";
        EXPECT_GT(Rms(clip.data), 0.01) << "the body is not silence";
    }
}

// What a style changes, measured on the decoded audio: the rate shows in the length, the whisper
// variant in a noise-like signal crossing zero far more often. espeak-ng varies its output a
// little from one run to the next, so equal prosody means "within a few percent".
struct Rendering {
    double seconds = 0.0;
    double zeroCrossingRate = 0.0;
};

TEST(EspeakSpeechSynthesizerTest, StylesReachTheEngine) {
    EspeakSpeechSynthesizerFactory factory;
    auto synthesizer = factory.Create({});
    // All styles go through the same synthesizer, so a setting left over from an earlier style
    // would show in a later measurement.
    const auto speak = [&](const char* style) {
        const auto result = Await(synthesizer->SpeakSsmlAsync(
            TextToSpeech::BuildSsml("en-US-AvaNeural", style, "one two three, this is a sentence of a few words")));
        EXPECT_EQ(result.Reason, SynthesisResultReason::SynthesizingAudioCompleted);
        const AudioClipData clip = WavUtility::ToAudioClipData(result.AudioData, "wav");
        Rendering rendering;
        rendering.seconds = static_cast<double>(clip.data.size()) / clip.sampleRate;
        int crossings = 0;
        // Counts changes of sign, with zero taken as positive: 0.1, -0.2, 0.0, 0.3 has two
        // crossings. Divided by the four samples that gives a rate of 0.5.
        for (std::size_t i = 1; i < clip.data.size(); ++i) crossings += (clip.data[i] >= 0) != (clip.data[i - 1] >= 0);
        rendering.zeroCrossingRate = static_cast<double>(crossings) / static_cast<double>(clip.data.size());
        return rendering;
    };
    const auto sameProsody = [](const Rendering& a, const Rendering& b) {
        // The length may differ by 3 percent of b's, the crossing rate by 0.02 in absolute terms.
        // Against a Chat of 4.00 s, anything between 3.88 s and 4.12 s passes as equal.
        return std::abs(a.seconds - b.seconds) < 0.03 * b.seconds &&
               std::abs(a.zeroCrossingRate - b.zeroCrossingRate) < 0.02;
    };
    const Rendering chat = speak("Chat");
    EXPECT_TRUE(sameProsody(speak("chat"), chat)) << "styles are matched without regard to case";
    EXPECT_TRUE(sameProsody(speak("NoSuchStyle"), chat)) << "an unknown style speaks as Chat";
    // The thresholds lie outside the 3 percent tolerance: for a Chat of 4.00 s, excited speech
    // must stay below 3.80 s and sad speech must exceed 4.40 s.
    EXPECT_LT(speak("Excited").seconds, 0.95 * chat.seconds) << "excited speech is faster";
    EXPECT_GT(speak("Sad").seconds, 1.1 * chat.seconds) << "sad speech is slower";
    EXPECT_GT(speak("Whispering").zeroCrossingRate, chat.zeroCrossingRate + 0.05) << "whispering is breath, not voice";
    EXPECT_TRUE(sameProsody(speak("Chat"), chat)) << "nothing of an earlier style lingers";
}

TEST(EspeakSpeechSynthesizerTest, MarkupAndVoicesItCannotSpeakAreCancelledAsBadRequests) {
    const std::string valid = TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat", "hi");
    // The rows go from text that is no XML, through markup cut off before its end and a foreign
    // namespace, to documents with a DTD that declares nested entities or names a local file. The
    // last two are well-formed but ask for voices that cannot be used, one of them shaped like a
    // file path.
    const std::vector<std::string> table = {
        "",
        "not markup at all",
        valid.substr(0, valid.size() - 3),
        "<speak xmlns='urn:other'><voice name='en-US-AvaNeural'>hi</voice></speak>",
        "<?xml version='1.0'?><!DOCTYPE speak [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;'>]>"
        "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis'><voice "
        "name='en-US-AvaNeural'>&b;</voice></speak>",
        "<!DOCTYPE speak SYSTEM 'file:///etc/passwd'><speak xmlns='http://www.w3.org/2001/10/synthesis'/>",
        TextToSpeech::BuildSsml("xx-XX-NobodyNeural", "Chat", "hi"),
        TextToSpeech::BuildSsml("../../etc-XX-Neural", "Chat", "hi"),
    };
    EspeakSpeechSynthesizerFactory factory;
    // One synthesizer takes all the refused input in turn, so the valid markup at the end also
    // shows that no refusal has spoiled it.
    auto synthesizer = factory.Create({});
    for (const auto& ssml : table) {
        const auto result = Await(synthesizer->SpeakSsmlAsync(ssml));
        ASSERT_EQ(result.Reason, SynthesisResultReason::Canceled) << ssml;
        EXPECT_EQ(result.CancellationDetails.Reason, CancellationReason::Error) << ssml;
        EXPECT_EQ(result.CancellationDetails.ErrorCode, CancellationErrorCode::BadRequest) << ssml;
        EXPECT_FALSE(result.CancellationDetails.ErrorDetails.empty()) << ssml;
        EXPECT_TRUE(result.AudioData.empty());
    }
    // The engine is still fine afterwards.
    EXPECT_EQ(Await(synthesizer->SpeakSsmlAsync(valid)).Reason, SynthesisResultReason::SynthesizingAudioCompleted);
}

// Holds the engine inside its first block of audio until the test lets it go, so a stop is issued
// while a synthesis is provably under way.
class BlockingObserver {
public:
    // Called by the engine for each block. It reports the block, then waits until Release; waiting
    // gives up the mutex, so the test can meanwhile read the count. The wait is bounded so that a
    // test that ends early does not hold the engine forever.
    void operator()(std::size_t samples) {
        std::unique_lock lock(mutex_);
        ++blocks_;
        lastSamples_ = samples;
        changed_.notify_all();
        changed_.wait_for(lock, Bound, [&] { return released_; });
    }
    // The predicate is checked before sleeping, so a block that came before this call is not
    // missed.
    bool WaitForFirstBlock() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, Bound, [&] { return blocks_ > 0; });
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    int Blocks() {
        std::lock_guard lock(mutex_);
        return blocks_;
    }

private:
    std::mutex mutex_;
    // Serves both directions, a block that has arrived and the release, which is why notify_all is
    // used.
    std::condition_variable changed_;
    int blocks_ = 0;
    std::size_t lastSamples_ = 0;
    // Never reset, so after one release later blocks pass without waiting.
    bool released_ = false;
};

TEST(EspeakSpeechSynthesizerTest, StopDuringSynthesisCancelsItAndWhatIsQueued) {
    std::string longText;
    for (int i = 0; i < 60; ++i) longText += "This sentence is one of many that would take minutes to say. ";
    const std::string ssml = TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat", longText);

    // The whole text, for comparison: many blocks of audio.
    int fullBlocks = 0;
    {
        // The observer writes to a local variable by reference, so the factory and synthesizer are
        // confined to this block and the count is read after both are gone.
        EspeakSpeechSynthesizerFactory counting([&](std::size_t) { ++fullBlocks; });
        auto synthesizer = counting.Create({});
        ASSERT_EQ(Await(synthesizer->SpeakSsmlAsync(ssml)).Reason, SynthesisResultReason::SynthesizingAudioCompleted);
    }
    // Shows that the text makes far more than one block, without which the count of 1 below would
    // prove nothing about the stop.
    ASSERT_GT(fullBlocks, 20);

    auto observer = std::make_shared<BlockingObserver>();
    // The callback shares ownership of the observer, so it stays valid for as long as the engine
    // side may call it.
    EspeakSpeechSynthesizerFactory factory([observer](std::size_t samples) { (*observer)(samples); });
    auto synthesizer = factory.Create({});
    auto speaking = synthesizer->SpeakSsmlAsync(ssml);
    auto queued = synthesizer->SpeakSsmlAsync(ssml);
    ASSERT_TRUE(observer->WaitForFirstBlock());
    // The stop must be issued before the release. The other way round, the engine could run on and
    // make further blocks, or even finish, before the stop took effect.
    auto stopped = synthesizer->StopSpeakingAsync();
    observer->Release();

    const auto result = Await(std::move(speaking));
    EXPECT_EQ(result.Reason, SynthesisResultReason::Canceled);
    EXPECT_EQ(result.CancellationDetails.Reason, CancellationReason::CancelledByUser);
    EXPECT_EQ(observer->Blocks(), 1) << "no block of audio is made after the stop";
    const auto queuedResult = Await(std::move(queued));
    EXPECT_EQ(queuedResult.CancellationDetails.Reason, CancellationReason::CancelledByUser);
    // The observer no longer blocks by now, so a queued synthesis that had started would have
    // raised the count.
    EXPECT_EQ(observer->Blocks(), 1) << "a queued synthesis is cancelled before it starts";
    EXPECT_TRUE(stopped.Wait(Bound));

    // A synthesis asked for after the stop speaks.
    const auto after = Await(synthesizer->SpeakSsmlAsync(TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat", "done")));
    EXPECT_EQ(after.Reason, SynthesisResultReason::SynthesizingAudioCompleted);
}

TEST(EspeakSpeechSynthesizerTest, ReleasingTheSynthesizerCancelsItsWork) {
    auto observer = std::make_shared<BlockingObserver>();
    EspeakSpeechSynthesizerFactory factory([observer](std::size_t samples) { (*observer)(samples); });
    auto synthesizer = factory.Create({});
    auto speaking = synthesizer->SpeakSsmlAsync(TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat", "a long goodbye"));
    ASSERT_TRUE(observer->WaitForFirstBlock());
    // Destroyed while the engine is held in its first block. The task does not belong to the
    // synthesizer and must still deliver a result, the same one as for an explicit stop.
    synthesizer.reset();
    observer->Release();
    EXPECT_EQ(Await(std::move(speaking)).CancellationDetails.Reason, CancellationReason::CancelledByUser);
}

}  // namespace
}  // namespace companion
