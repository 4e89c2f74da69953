/*
 * Runs the recognizer on synthesized speech, silence and faint noise, and checks which events
 * come, in what order and on which thread. Audio goes in through the push stream that the fixture
 * made with the recognizer; events come back on the recognizer's thread and are collected by an
 * EventLog, which the test thread waits on and reads under a lock. A test attaches the log before
 * it starts the recognizer, so that the first event is not missed.
 */
#include "adapters/pocketsphinx/PocketsphinxRecognizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adapters/pocketsphinx/PocketsphinxRecognizerFactory.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "platform/speech/recognition/UnsupportedRecognitionLanguageError.h"
#include "tests/speech/SpokenSentence.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

using namespace std::chrono_literals;
// An upper limit for waits that normally end much sooner. It is reached only when an awaited event
// or task does not come.
constexpr auto kBound = 60s;

// Every event a recognizer raises, in order, with the thread it came on. Made before the
// recognizer it listens to, so that it outlives the recognizer's thread.
class EventLog {
public:
    struct Entry {
        std::string kind;
        std::string text;
        std::thread::id thread;
        SpeechRecognitionResult result;
        SpeechRecognitionCanceledEventArgs canceled;
    };

    // The handlers capture this, so the log has to stay where it is while the subscriptions live.
    // Attaching after the start could lose SessionStarted.
    void Attach(SpeechRecognizer& recognizer) {
        subscriptions.push_back(
            recognizer.SessionStarted.Subscribe([this](const SessionEventArgs&) { Add("SessionStarted"); }));
        subscriptions.push_back(
            recognizer.SessionStopped.Subscribe([this](const SessionEventArgs&) { Add("SessionStopped"); }));
        subscriptions.push_back(recognizer.SpeechStartDetected.Subscribe(
            [this](const RecognitionEventArgs&) { Add("SpeechStartDetected"); }));
        subscriptions.push_back(
            recognizer.SpeechEndDetected.Subscribe([this](const RecognitionEventArgs&) { Add("SpeechEndDetected"); }));
        subscriptions.push_back(recognizer.Recognizing.Subscribe(
            [this](const SpeechRecognitionEventArgs& e) { Add("Recognizing", e.Result); }));
        subscriptions.push_back(recognizer.Recognized.Subscribe(
            [this](const SpeechRecognitionEventArgs& e) { Add("Recognized", e.Result); }));
        subscriptions.push_back(recognizer.Canceled.Subscribe(
            [this](const SpeechRecognitionCanceledEventArgs& e) { Add("Canceled", {}, e); }));
    }

    // Looks at everything recorded so far, so it returns at once for a kind that is already in the
    // log, even one from an earlier session. Returns false when the bound passes first.
    bool WaitFor(const std::string& kind, std::chrono::milliseconds bound = kBound) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] {
            return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.kind == kind; });
        });
    }
    // Returns a copy, so the caller can walk it without the lock while the recognizer's thread
    // goes on adding.
    std::vector<Entry> Entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // The kinds in order, with runs of Recognizing collapsed into one.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        // Entries() takes the lock itself. Taking it here as well would deadlock, as the mutex is
        // not recursive.
        for (const auto& entry : Entries()) {
            if (entry.kind == "Recognizing" && !kinds.empty() && kinds.back() == "Recognizing") continue;
            kinds.push_back(entry.kind);
        }
        return kinds;
    }
    // Gives the first entry of the kind, or null. The pointer leads to a copy in found_, because a
    // pointer into entries_ could dangle once another event makes the vector grow. The next
    // successful Find overwrites that copy, so use one result before asking for another.
    const Entry* Find(const std::string& kind) const {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_) {
            if (entry.kind == kind) {
                found_ = entry;
                return &found_;
            }
        }
        return nullptr;
    }

private:
    void Add(std::string kind, SpeechRecognitionResult result = {}, SpeechRecognitionCanceledEventArgs canceled = {}) {
        Entry entry;
        entry.kind = std::move(kind);
        // The text is copied before the next line moves the result away.
        entry.text = result.Text;
        entry.result = std::move(result);
        entry.canceled = std::move(canceled);
        // Handlers run on the thread that raises the event, so this is the raising thread's id.
        entry.thread = std::this_thread::get_id();
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(std::move(entry));
        }
        // Notified after the lock is released, so that a woken waiter can take the mutex at once.
        changed_.notify_all();
    }

    // Guards entries_ and found_. It is mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Entry> entries_;
    mutable Entry found_;
    std::vector<Subscription> subscriptions;  // last, so they end first
};

std::vector<std::uint8_t> Silence(double seconds) {
    // 16000 samples a second of two bytes each: 1.5 seconds give 24000 samples, 48000 bytes. The
    // cast comes before the doubling, so a fraction of a sample is cut off and the byte count
    // stays even.
    return std::vector<std::uint8_t>(static_cast<std::size_t>(seconds * 16000) * 2, 0);
}

// A quiet room: low noise of a few steps of the 16-bit scale, the same on every run.
std::vector<std::uint8_t> Hiss(double seconds) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(seconds * 16000) * 2);
    std::uint32_t state = 12345;
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The fixed start
        // value makes the sequence repeatable.
        state = state * 1664525u + 1013904223u;
        // The top three bits give 0 to 7, so samples lie between -4 and 3. Top bits of 1 give -3,
        // stored low byte first as FD FF.
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<int>(state >> 29) - 4));
        bytes[at] = static_cast<std::uint8_t>(sample & 0xff);
        bytes[at + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
    return bytes;
}

// Counts the expected words that occur anywhere in the text, whatever their order. A word listed
// twice in the sentence counts twice even if it was heard once. Tests compare the count with a
// minimum, so a misheard word does not fail them.
std::size_t SharedWords(const std::string& text, const test::SpokenSentence& sentence) {
    const auto words = test::Words(text);
    std::size_t shared = 0;
    for (const auto& expected : sentence.expectedWords) {
        if (std::find(words.begin(), words.end(), expected) != words.end()) ++shared;
    }
    return shared;
}

class PocketsphinxRecognizerTest : public ::testing::Test {
protected:
    std::unique_ptr<SpeechRecognizer> Make(const std::string& language, AudioStreamFormat format = {}) {
        // Replaces the fixture's stream, so from here on writes go to the new recognizer and no
        // longer to one made before it.
        stream = PushAudioInputStream::Create(format);
        SpeechConfig config = SpeechConfig::FromSubscription("unused", "local");
        config.SpeechRecognitionLanguage = language;
        return factory.Create(config, AudioConfig::FromStreamInput(stream));
    }
    // The recognizer without the factory's check for a model, as one made before a model was removed.
    std::unique_ptr<SpeechRecognizer> MakeDirectly(const std::string& language, AudioStreamFormat format = {}) {
        stream = PushAudioInputStream::Create(format);
        return std::make_unique<PocketsphinxRecognizer>(PocketsphinxOptions{}, language, stream);
    }
    std::vector<std::uint8_t> Spoken(const test::SpokenSentence& sentence) {
        const auto wav = directory.Path() / "sentence.wav";
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(test::SpeakToWav(sentence.text, wav)) << "espeak-ng must be installed";
        auto pcm = test::ToRecognizerPcm(wav);
        EXPECT_FALSE(pcm.empty()) << "sox must be installed";
        return pcm;
    }

    // One press: a session that hears the audio and is stopped; the texts it recognised.
    std::vector<std::string> Press(SpeechRecognizer& recognizer, const std::vector<std::uint8_t>& audio) {
        // A fresh log for each press, so the texts are from this press alone. It ends before the
        // recognizer does, and its subscriptions end with it. The audio goes to the fixture's
        // stream, so the recognizer passed in must be the one made last.
        EventLog events;
        events.Attach(recognizer);
        EXPECT_TRUE(recognizer.StartContinuousRecognitionAsync().Wait(kBound));
        stream->Write(Silence(0.3));
        stream->Write(audio);
        stream->Write(Silence(0.3));
        // Stopping finishes what was already written, so once this wait is over the texts are
        // complete.
        EXPECT_TRUE(recognizer.StopContinuousRecognitionAsync().Wait(kBound));
        std::vector<std::string> texts;
        for (const auto& entry : events.Entries()) {
            if (entry.kind == "Recognized") texts.push_back(entry.text);
        }
        return texts;
    }

    TemporaryDirectory directory;
    PocketsphinxRecognizerFactory factory;
    // The writing end for the recognizer made last. The fixture keeps it, so a test can still
    // write after that recognizer is gone.
    std::shared_ptr<PushAudioInputStream> stream;
};

TEST_F(PocketsphinxRecognizerTest, RecognisesAPhraseAndRaisesItsEventsInOrderOnItsOwnThread) {
    const auto speech = Spoken(test::WeatherQuestion);
    EventLog events;
    auto recognizer = Make("en-us");
    events.Attach(*recognizer);
    ASSERT_TRUE(recognizer->StartContinuousRecognitionAsync().Wait(kBound));
    EXPECT_TRUE(recognizer->StartContinuousRecognitionAsync().IsReady()) << "a second start while running";
    stream->Write(Silence(0.3));
    stream->Write(speech);
    stream->Write(Silence(1.5));
    // Waiting before the close shows that the silence ended the phrase, not the end of the stream.
    ASSERT_TRUE(events.WaitFor("SpeechEndDetected"));
    stream->Close();
    ASSERT_TRUE(events.WaitFor("SessionStopped"));

    EXPECT_EQ(events.Kinds(),
              (std::vector<std::string>{"SessionStarted", "SpeechStartDetected", "Recognizing", "Recognized",
                                        "SpeechEndDetected", "Canceled", "SessionStopped"}));
    const auto* recognized = events.Find("Recognized");
    ASSERT_NE(recognized, nullptr);
    EXPECT_EQ(recognized->result.Reason, ResultReason::RecognizedSpeech);
    EXPECT_GE(SharedWords(recognized->text, test::WeatherQuestion), 2u) << recognized->text;
    // 16000 samples of two bytes make 32000 bytes a second. The second of tolerance leaves room
    // for where the recognizer sets the bounds of the phrase.
    const double spoken = static_cast<double>(speech.size()) / 32000.0;
    EXPECT_NEAR(std::chrono::duration<double>(recognized->result.Duration).count(), spoken, 1.0);
    EXPECT_EQ(events.Find("Canceled")->canceled.Reason, CancellationReason::EndOfStream);

    // Partial hypotheses grow with the phrase.
    std::chrono::nanoseconds previous{0};
    for (const auto& entry : events.Entries()) {
        if (entry.kind != "Recognizing") continue;
        EXPECT_EQ(entry.result.Reason, ResultReason::RecognizingSpeech);
        EXPECT_FALSE(entry.text.empty());
        EXPECT_GT(entry.result.Duration, previous);
        previous = entry.result.Duration;
    }
    // One thread must raise all events, and it must not be the one that runs the test.
    const auto entries = events.Entries();
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.thread, entries.front().thread);
        EXPECT_NE(entry.thread, std::this_thread::get_id());
    }
}

TEST_F(PocketsphinxRecognizerTest, StopHearsWhatWasWrittenAndFinishesThePhraseFirst) {
    const auto speech = Spoken(test::Greeting);
    EventLog events;
    auto recognizer = Make("en-us");
    events.Attach(*recognizer);
    EXPECT_TRUE(recognizer->StopContinuousRecognitionAsync().IsReady()) << "nothing to stop yet";
    ASSERT_TRUE(recognizer->StartContinuousRecognitionAsync().Wait(kBound));
    // The phrase is still going on when the stop comes: no silence follows it.
    stream->Write(Silence(0.3));
    stream->Write(speech);
    auto stopped = recognizer->StopContinuousRecognitionAsync();
    ASSERT_TRUE(stopped.Wait(kBound));
    const auto kinds = events.Kinds();
    // The tail below needs at least three entries. Only the tail is compared, so it does not
    // matter whether partial results came before it. No Canceled may stand in it: a stop is not a
    // cancellation.
    ASSERT_GE(kinds.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(kinds.end() - 3, kinds.end()),
              (std::vector<std::string>{"Recognized", "SpeechEndDetected", "SessionStopped"}));
    const auto* recognized = events.Find("Recognized");
    ASSERT_NE(recognized, nullptr);
    EXPECT_GE(SharedWords(recognized->text, test::Greeting), 1u) << recognized->text;

    // The same recognizer starts again.
    ASSERT_TRUE(recognizer->StartContinuousRecognitionAsync().Wait(kBound));
    ASSERT_TRUE(events.WaitFor("SessionStarted"));
    const auto after = events.Kinds();
    // The log spans both sessions, so the first start is counted too.
    EXPECT_EQ(std::count(after.begin(), after.end(), "SessionStarted"), 2);
}

// What a question is heard as is the question's own: not what the presses before it heard, nor a
// press of silence before it.
TEST_F(PocketsphinxRecognizerTest, ASilentPressChangesNothingOfHowTheNextQuestionIsHeard) {
    const auto question = Spoken(test::WeatherQuestion);
    const auto other = Spoken(test::Greeting);
    std::vector<std::string> alone;
    {
        auto recognizer = Make("en-us");
        alone = Press(*recognizer, question);
    }
    // The question must come back as one phrase, or the comparisons below would rest on a split or
    // empty result.
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_FALSE(alone.front().empty());

    auto afterSilence = Make("en-us");
    // A noise-only press may give no result at all or results with empty text; both pass.
    for (const auto& text : Press(*afterSilence, Hiss(3.0))) EXPECT_EQ(text, "") << "silence has no words";
    EXPECT_EQ(Press(*afterSilence, question), alone) << "after a silent press first";

    // Later in a session the estimate has followed the voice; silence in between leaves it there.
    std::vector<std::string> afterOther;
    {
        auto recognizer = Make("en-us");
        Press(*recognizer, other);
        // The reference is a question heard after the greeting, not the one heard alone, since the
        // greeting itself may change how the question is heard.
        afterOther = Press(*recognizer, question);
    }
    ASSERT_EQ(afterOther.size(), 1u);
    EXPECT_FALSE(afterOther.front().empty());
    auto withSilence = Make("en-us");
    Press(*withSilence, other);
    for (const auto& text : Press(*withSilence, Hiss(3.0))) EXPECT_EQ(text, "") << "silence has no words";
    EXPECT_EQ(Press(*withSilence, question), afterOther) << "a silent press in between";
}

TEST_F(PocketsphinxRecognizerTest, WhatItCannotRecogniseCancelsWithAnErrorSayingWhy) {
    struct Row {
        const char* language;
        AudioStreamFormat format;
        std::string details;
    };
    // The last row has both an unusual language and a wrong format, and expects the message about
    // the format, so that problem has to be reported first.
    const std::vector<Row> table = {
        {"es-ES", {}, "No pocketsphinx model is installed for the language 'es-ES'"},
        {"../../etc", {}, "The recognition language is not a language code."},
        {"xx-yy", AudioStreamFormat::GetWaveFormatPCM(44100, 16, 1),
         "pocketsphinx recognises 16000 Hz 16-bit PCM; the stream declares 44100 Hz, 16-bit, 1 channel(s)."},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.language);
        EventLog events;
        // Made directly because the factory would throw for a language without a model, and the
        // session's own error would not be seen.
        auto recognizer = MakeDirectly(row.language, row.format);
        events.Attach(*recognizer);
        // The start task completes even though the session then cancels; the failure is told
        // through the events alone.
        ASSERT_TRUE(recognizer->StartContinuousRecognitionAsync().Wait(kBound));
        ASSERT_TRUE(events.WaitFor("SessionStopped"));
        EXPECT_EQ(events.Kinds(), (std::vector<std::string>{"SessionStarted", "Canceled", "SessionStopped"}));
        // Refers to the log's single found copy, so no other Find may come while it is in use.
        const auto& canceled = events.Find("Canceled")->canceled;
        EXPECT_EQ(canceled.Reason, CancellationReason::Error);
        EXPECT_EQ(canceled.ErrorCode, CancellationErrorCode::BadRequest);
        EXPECT_NE(canceled.ErrorDetails.find(row.details), std::string::npos) << canceled.ErrorDetails;
    }
}

// A language with no model can never be recognised: the factory refuses it at once, so the app can
// say so instead of starting a recognizer that cancels at every press.
TEST_F(PocketsphinxRecognizerTest, TheFactoryRefusesALanguageWithoutAModel) {
    for (const char* language : {"es-ES", "ro-RO", "../../etc"}) {
        EXPECT_THROW(Make(language), UnsupportedRecognitionLanguageError) << language;
    }
    EXPECT_NE(Make("en-us"), nullptr);
    EXPECT_NE(Make(""), nullptr) << "no language is the default one";
}

TEST_F(PocketsphinxRecognizerTest, DestroyingARunningRecognizerStopsItsThreadAndItsEvents) {
    EventLog events;
    auto recognizer = MakeDirectly("xx-yy");
    events.Attach(*recognizer);
    // Neither task is awaited here, so the destruction may fall at any stage of starting or
    // stopping.
    auto started = recognizer->StartContinuousRecognitionAsync();
    auto stopping = recognizer->StopContinuousRecognitionAsync();
    recognizer.reset();
    // Whatever had begun, both tasks end rather than wait forever.
    EXPECT_TRUE(started.Wait(kBound));
    EXPECT_TRUE(stopping.Wait(kBound));
    // Counted after the destruction. The write and the close that follow must add nothing to it.
    const auto count = events.Entries().size();
    stream->Write(Silence(0.1));
    stream->Close();
    EXPECT_EQ(events.Entries().size(), count);
}

}  // namespace
}  // namespace companion
