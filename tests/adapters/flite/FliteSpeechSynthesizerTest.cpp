/*
 * Runs the flite synthesizer end to end: SSML goes in through a synthesizer made by the factory,
 * the task is waited for with a bound, and the resulting WAV is decoded and measured. Voices and
 * styles are told apart by duration and median pitch, since the samples themselves vary between
 * runs. Other tests cover refused input, a stop in the middle of synthesis, and streamed blocks
 * against the finished audio. Each test makes its own factory and synthesizer, so only the
 * constants are shared.
 */
#include "adapters/flite/FliteSpeechSynthesizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/flite/FliteSpeechSynthesizerFactory.h"
#include "speech/TextToSpeech.h"
#include "speech/WavUtility.h"
#include "tests/support/MedianPitch.h"

namespace companion {
namespace {

// An upper limit for each wait, not an expected duration: a synthesis that hangs fails its test
// after 20 seconds instead of blocking the run.
constexpr std::chrono::milliseconds Bound{20000};
constexpr const char* Sentence = "Hello there, I am happy to see you again today. How was your day?";

// Ava and Emma name the same flite voice and differ only in the two numbers, so telling them apart
// by ear proves that the numbers reach the engine.
const FliteVoiceBook Book{{"en-US-AvaNeural", {"cmu_us_slt", 172.0f, 1.0f}},
                          {"en-US-EmmaNeural", {"cmu_us_slt", 205.0f, 0.92f}},
                          {"en-US-AndrewNeural", {"cmu_us_rms", 0.0f, 1.0f}},
                          {"en-US-BrianNeural", {"cmu_us_awb", 112.0f, 1.04f}}};

// Throws on a timeout, because Get on an unfinished task would give the caller no bounded wait.
SpeechSynthesisResult Await(Task<SpeechSynthesisResult> task) {
    if (!task.Wait(Bound)) throw std::runtime_error("the synthesis did not end in time");
    return std::move(task).Get();
}

struct Heard {
    AudioClipData clip;
    double seconds = 0.0;
    double pitchHz = 0.0;  // median over voiced stretches
};

// Uses EXPECT because a fatal gtest assertion cannot be used in a function that returns a value.
// The duration is samples over rate, which holds for a single channel: 32000 samples at 16000 Hz
// are 2 seconds.
Heard Speak(SpeechSynthesizer& synthesizer, const char* voice, const char* style, const char* text = Sentence) {
    const auto result = Await(synthesizer.SpeakSsmlAsync(TextToSpeech::BuildSsml(voice, style, text)));
    EXPECT_EQ(result.Reason, SynthesisResultReason::SynthesizingAudioCompleted)
        << result.CancellationDetails.ErrorDetails;
    Heard heard;
    heard.clip = WavUtility::ToAudioClipData(result.AudioData, "wav");
    heard.seconds = static_cast<double>(heard.clip.data.size()) / heard.clip.sampleRate;
    heard.pitchHz = test::MedianPitch(heard.clip.data, heard.clip.sampleRate);
    return heard;
}

TEST(FliteSpeechSynthesizerTest, EachAvatarSpeaksInItsOwnVoice) {
    FliteSpeechSynthesizerFactory factory(Book);
    auto synthesizer = factory.Create(SpeechConfig::FromSubscription("unused", "local"));
    const Heard ava = Speak(*synthesizer, "en-US-AvaNeural", "Chat");
    const Heard emma = Speak(*synthesizer, "en-US-EmmaNeural", "Chat");
    const Heard andrew = Speak(*synthesizer, "en-US-AndrewNeural", "Chat");
    const Heard brian = Speak(*synthesizer, "en-US-BrianNeural", "Chat");
    for (const Heard* heard : {&ava, &emma, &andrew, &brian}) {
        EXPECT_EQ(heard->clip.sampleRate, 16000);
        EXPECT_EQ(heard->clip.channels, 1);
        EXPECT_GT(heard->seconds, 2.0);
    }
    // The women speak high, the men low; Emma, who shares Ava's voice, higher and quicker.
    EXPECT_NEAR(ava.pitchHz, 172.0, 15.0);
    // The book sets the two voices 33 Hz apart (205 against 172), so a margin of 20 leaves room
    // for measuring error.
    EXPECT_GT(emma.pitchHz, ava.pitchHz + 20.0);
    // Emma's factor of 0.92 has to bring her below 0.95 of Ava's duration for the same sentence.
    EXPECT_LT(emma.seconds, 0.95 * ava.seconds);
    EXPECT_LT(andrew.pitchHz, 130.0);
    EXPECT_LT(brian.pitchHz, 130.0);
    // Both men are only bounded from above in pitch, so a different length for the same text is
    // what shows that they are not one voice.
    EXPECT_NE(andrew.clip.data.size(), brian.clip.data.size()) << "two different male voices";
}

TEST(FliteSpeechSynthesizerTest, StylesReachTheVoiceAndNothingLingers) {
    FliteSpeechSynthesizerFactory factory(Book);
    auto synthesizer = factory.Create({});
    // All styles are spoken by one synthesizer, one after the other, so that a setting left over
    // from an earlier line would show in a later one.
    const Heard chat = Speak(*synthesizer, "en-US-AvaNeural", "Chat");
    const Heard excited = Speak(*synthesizer, "en-US-AvaNeural", "Excited");
    const Heard sad = Speak(*synthesizer, "en-US-AvaNeural", "Sad");
    EXPECT_LT(excited.seconds, 0.95 * chat.seconds);
    EXPECT_GT(excited.pitchHz, chat.pitchHz + 15.0);
    EXPECT_GT(sad.seconds, 1.08 * chat.seconds);
    EXPECT_LT(sad.pitchHz, chat.pitchHz - 10.0);
    // flite's timing is the same for the same prosody (its excitation noise is not).
    const auto same = [&](const Heard& heard) {
        return heard.clip.data.size() == chat.clip.data.size() && std::abs(heard.pitchHz - chat.pitchHz) < 5.0;
    };
    // Sad was spoken just before this. Were it still in force, the line would be over 8% longer
    // and more than 10 Hz lower, and both halves of the comparison would fail.
    EXPECT_TRUE(same(Speak(*synthesizer, "en-US-AvaNeural", "chat"))) << "styles are matched without regard to case";
    EXPECT_TRUE(same(Speak(*synthesizer, "en-US-AvaNeural", "Chat"))) << "nothing of an earlier style lingers";
}

TEST(FliteSpeechSynthesizerTest, OtherLanguagesAndBadMarkupAreCancelledAsBadRequests) {
    const std::string valid = TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat", "hi");
    // The first three are not usable markup: nothing at all, a document cut three characters
    // short, and one with a document type declaration. The last two are well formed but ask for a
    // language other than English.
    const std::vector<std::string> table = {
        "",
        valid.substr(0, valid.size() - 3),
        "<!DOCTYPE speak SYSTEM 'file:///etc/passwd'><speak xmlns='http://www.w3.org/2001/10/synthesis'/>",
        TextToSpeech::BuildSsml("ro-RO-AlinaNeural", "Chat", "Bună ziua"),
        TextToSpeech::BuildSsml("es-ES-LaiaNeural", "Chat", "Hola"),
    };
    FliteSpeechSynthesizerFactory factory(Book);
    auto synthesizer = factory.Create({});
    for (const auto& ssml : table) {
        const auto result = Await(synthesizer->SpeakSsmlAsync(ssml));
        ASSERT_EQ(result.Reason, SynthesisResultReason::Canceled) << ssml;
        EXPECT_EQ(result.CancellationDetails.Reason, CancellationReason::Error) << ssml;
        EXPECT_EQ(result.CancellationDetails.ErrorCode, CancellationErrorCode::BadRequest) << ssml;
        EXPECT_FALSE(result.CancellationDetails.ErrorDetails.empty()) << ssml;
    }
    // The same synthesizer must still speak after the refusals, so a cancelled request may not
    // leave it in a failed state.
    EXPECT_EQ(Await(synthesizer->SpeakSsmlAsync(valid)).Reason, SynthesisResultReason::SynthesizingAudioCompleted);
    EXPECT_TRUE(FliteSpeechSynthesizer::SpeaksEnglish("", "en-us"));
    EXPECT_FALSE(FliteSpeechSynthesizer::SpeaksEnglish("", "ro-RO"));
}

// Holds the engine inside its first block of audio until the test lets it go.
class BlockingObserver {
public:
    // Waiting releases the mutex, so the test can still count blocks and release the observer.
    // Once released, later blocks pass straight through, and the bound frees the engine even if
    // the test ends early without calling Release.
    void operator()(std::size_t) {
        std::unique_lock lock(mutex_);
        ++blocks_;
        changed_.notify_all();
        changed_.wait_for(lock, Bound, [&] { return released_; });
    }
    bool WaitForFirstBlock() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, Bound, [&] { return blocks_ > 0; });
    }
    void Release() {
        {
            // The flag changes under the mutex so that a waiter cannot miss the notification
            // between testing the flag and going to sleep.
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
    std::condition_variable changed_;
    int blocks_ = 0;
    bool released_ = false;
};

TEST(FliteSpeechSynthesizerTest, StopDuringSynthesisCancelsItAndWhatIsQueued) {
    std::string longText;
    // Twenty sentences leave plenty unsaid after the first block, so a stop that had no effect
    // would show as further blocks.
    for (int i = 0; i < 20; ++i) longText += "This sentence is one of many that would take a while to say. ";
    const std::string ssml = TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat", longText);

    // Shared between the test and the callback, so the observer lives as long as either still
    // holds it.
    auto observer = std::make_shared<BlockingObserver>();
    FliteSpeechSynthesizerFactory factory(Book, [observer](std::size_t samples) { (*observer)(samples); });
    auto synthesizer = factory.Create({});
    auto speaking = synthesizer->SpeakSsmlAsync(ssml);
    auto queued = synthesizer->SpeakSsmlAsync(ssml);
    ASSERT_TRUE(observer->WaitForFirstBlock());
    // The stop has to be requested while the engine is held in its first block. If Release came
    // first, more blocks could be made before the stop and the count of 1 would not hold.
    auto stopped = synthesizer->StopSpeakingAsync();
    observer->Release();

    const auto result = Await(std::move(speaking));
    EXPECT_EQ(result.Reason, SynthesisResultReason::Canceled);
    EXPECT_EQ(result.CancellationDetails.Reason, CancellationReason::CancelledByUser);
    EXPECT_EQ(observer->Blocks(), 1) << "no block of audio is made after the stop";
    EXPECT_EQ(Await(std::move(queued)).CancellationDetails.Reason, CancellationReason::CancelledByUser);
    EXPECT_EQ(observer->Blocks(), 1) << "a queued synthesis is cancelled before it starts";
    EXPECT_TRUE(stopped.Wait(Bound));
}

TEST(FliteSpeechSynthesizerTest, StreamedBlocksAreTheWholeLineAndItsVoiceStartsAtOnce) {
    FliteSpeechSynthesizerFactory factory(Book);
    auto synthesizer = factory.Create({});
    std::vector<std::int16_t> streamed;
    int blocks = 0;
    int rates = 0;
    const std::string ssml = TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat",
                                                     "Well, hello there. I am glad you came by today! How are you?");
    // The callback only collects and counts; the locals it writes are checked after the task has
    // ended.
    const auto result = Await(synthesizer->SpeakSsmlStreamingAsync(ssml, [&](const SynthesizedAudioBlock& block) {
        ++blocks;
        if (block.sampleRate == 16000 && block.channels == 1) ++rates;
        streamed.insert(streamed.end(), block.samples.begin(), block.samples.end());
    }));
    ASSERT_EQ(result.Reason, SynthesisResultReason::SynthesizingAudioCompleted);
    const AudioClipData whole = WavUtility::ToAudioClipData(result.AudioData, "wav");
    EXPECT_GT(blocks, 20) << "handed over as it is made, not in one piece";
    EXPECT_EQ(rates, blocks);
    // Fatal, because the loop below indexes both sequences with one counter.
    ASSERT_EQ(streamed.size(), whole.data.size());
    for (std::size_t i = 0; i < streamed.size(); ++i) {
        // The decoded clip holds floats scaled by 32767, so a streamed sample of 32767 must read
        // 1.0 and one of 16384 about 0.5.
        ASSERT_FLOAT_EQ(whole.data[i], static_cast<float>(streamed[i]) / 32767.0f) << i;
    }
    // flite opens each utterance with 150-270 ms of pause; 50 ms of it is kept, so the voice is
    // heard (above -40 dBFS) within a tenth of a second.
    const auto loud = std::find_if(whole.data.begin(), whole.data.end(), [](float v) { return std::abs(v) > 0.01f; });
    ASSERT_NE(loud, whole.data.end());
    // At 16000 Hz the limit is 1600 samples before the first loud one.
    EXPECT_LT(static_cast<double>(loud - whole.data.begin()) / whole.sampleRate, 0.1);
    // Between two sentences the pause stays a pause: a quiet stretch of at least 150 ms somewhere
    // after the first sound.
    std::size_t quiet = 0;
    std::size_t longest = 0;
    for (auto at = loud; at != whole.data.end(); ++at) {
        // Counts the current run of quiet samples, and one loud sample sets it back to zero. The
        // longest run must reach 0.15 seconds, 2400 samples at 16000 Hz, so brief dips within a
        // word do not pass for a pause.
        quiet = std::abs(*at) < 0.01f ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
    }
    EXPECT_GE(static_cast<double>(longest) / whole.sampleRate, 0.15);
}

}  // namespace
}  // namespace companion
