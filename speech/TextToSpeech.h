#pragma once
// The companion's voice. It turns one line (an answer or a scripted line) into speech through the
// speech synthesizer and plays it on the voice audio source, starting the avatar's animation for
// the line and reporting when the companion stops speaking.
//
// Synthesis (ConvertTextToSpeech): the voice follows the profile's language (the Romanian and
// Spanish neural voices, else the chosen avatar's English voice), the speaking style follows the
// answer's feeling ("chat" for a line without one), and the text goes into the fixed SSML document
// `ssml` with its markup characters escaped and the characters XML 1.0 does not allow left out (a
// name typed with a control character is kept as typed in the profile, and every line holding it
// is still spoken); a byte sequence that is not UTF-8 goes in as U+FFFD. The synthesizer is built from the backend's speech
// key and region with profanity passed through raw, when the configuration arrives and again when
// the profile's language changes (a new avatar alone needs no rebuild). A completed synthesis is
// decoded into AudioClipData and handed to the frame step; a cancelled one logs the cancellation
// lines, returns to NotStarted and, on an error, asks the frame step for a connectivity check. A
// failed attempt (an exception: no synthesizer, no avatar voice, undecodable audio) is logged as an
// error and also returns the state to NotStarted, so the companion's other lines are not blocked.
// The task completes when the audio has been handed over or the attempt has ended, before the line
// is heard; the cancellation token is accepted and not observed (StopSpeakingAsync silences).
//
// Playback (the frame step, Update): a handed-over line becomes an AudioClip on the voice source;
// an Explaining answer of at most 7 s is played as Neutral, of more than 7 s up to 15 s with
// PreachyTalkInPlace, longer with PreachyTalkArticulating; the animation controller gets the line's
// feeling and animation and OnTextConvertedToSpeach the clip's length. When the source stops
// playing, OnPlayingSoundStopped is raised and the state returns to NotStarted.
//
// Streamed lines: an engine that hands its audio over block by block (SpeakSsmlStreamingAsync)
// has the line start playing once StreamedLeadSeconds of it has arrived, as an open clip that the
// frame step grows with each frame's new blocks; the line's length is known only once the synthesis
// completes, so the feeling's animation and OnTextConvertedToSpeach come then (the Explaining rule
// needs the length), a few frames after the voice starts. OnPlayingSoundStarted marks the voice
// starting, for whole and streamed lines alike. A line whose synthesis completes before its lead
// has arrived is played whole. A newer line handed over ends the stream of an older one.
//
// StopSpeakingAsync stops the source, raises OnPlayingSoundStopped (also when nothing played),
// returns to NotStarted, drops a line that was handed over but not started, and stops the
// synthesizer. A synthesis that was in flight then ends as the synthesizer reports it; should it
// still complete, its line is dropped too, since the companion was told to be silent.
//
// Threads: the frame step, StopSpeakingAsync, the configuration events and TextToSpeachState() run
// on the main thread. ConvertTextToSpeech may be started on any thread (the conversation turn runs
// on workers); the code after the synthesizer's answer runs on whatever thread delivers it and only
// writes the state and the hand-over. The hand-over is published by the `playSound` flag (a release
// store after the line is in place, an acquire load before the frame step reads it); the synthesizer
// and its language are guarded by a mutex, as both threads may build it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversation/ResponseFeeling.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"
#include "platform/speech/SynthesizedAudioBlock.h"
#include "speech/AudioClipData.h"
#include "speech/TextToSpeachState.h"
#include "speech/TextToSpeechRequest.h"

namespace companion {

class AudioClip;
class AudioSource;
class CharacterAnimationController;
class CheckInternetConnectionService;
class ConfigurationManager;
class SpeechSynthesizer;
class SpeechSynthesizerFactory;
struct PlayerBotConfiguration;
struct SpeechSynthesisResult;

class TextToSpeech : public Component {
public:
    // The factory is the platform's speech engine, chosen by the composition root.
    explicit TextToSpeech(SpeechSynthesizerFactory& synthesizerFactory);

    // Scene references.
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<companion::CharacterAnimationController> CharacterAnimationController;
    SceneRef<companion::CheckInternetConnectionService> CheckInternetConnectionService;
    // The source that plays the companion's voice; the avatar's lip-sync listens to it too.
    SceneRef<AudioSource> audioSource;

    // Raised when a played line ends and on every StopSpeakingAsync.
    Event<> OnPlayingSoundStopped;
    // Raised once when a line starts playing, with its length in seconds (for a streamed line, once
    // its length is known).
    Event<float> OnTextConvertedToSpeach;
    // Raised when the voice of a line starts, before its length may be known.
    Event<> OnPlayingSoundStarted;

    // How much of a streamed line is awaited before it starts: enough for a device's first periods.
    static constexpr double StreamedLeadSeconds = 0.2;

    // The markup template: {0} the voice, {1} the style, {2} the escaped text.
    static const std::string ssml;
    // Prosody options the shell offers in option lists; the markup does not use them.
    static const std::vector<std::string> _pitches;
    static const std::vector<std::string> _ranges;
    static const std::vector<std::string> _rates;
    static const std::vector<std::string> _volumes;

    // "ro-RO" for a Romanian profile, "es-ES" for a Spanish one, "en-us" otherwise (also for none).
    static std::string SpeachLanguageFromConfiguration(const PlayerBotConfiguration* playerBotConfiguration);
    static std::string FeelingToSpeakingSyle(ResponseFeeling feeling);
    // The five markup characters as character entities; characters outside XML 1.0's Char
    // production dropped, broken UTF-8 as U+FFFD.
    static std::string EscapeForMarkup(std::string_view text);
    // The filled markup document for a voice, a style and an unescaped text.
    static std::string BuildSsml(std::string_view voiceName, std::string_view style, std::string_view text);

    // (Re)creates the synthesizer from the configuration and the current profile. Throws
    // std::runtime_error when there is no configuration yet or the engine refuses.
    void BuildSyntesizer();
    Task<void> ConvertTextToSpeech(TextToSpeechRequest convertRequest, CancellationToken cancellationToken = {});
    Task<void> StopSpeakingAsync();

    companion::TextToSpeachState TextToSpeachState() const { return state_.load(std::memory_order_acquire); }
    // The request of the line being played (or last played), as the frame step left it. Main thread.
    const std::optional<TextToSpeechRequest>& CurrentTextToSpeechRequest() const { return playing_; }
    // The language the current synthesizer was built with; empty before the first build.
    std::string SpeechSynthesisLanguage() const;

protected:
    void Awake() override;
    void Update() override;

private:
    // The synthesizer to speak with, built first if there is none.
    std::shared_ptr<SpeechSynthesizer> Synthesizer();
    std::string VoiceFor(const PlayerBotConfiguration* profile) const;
    void HandleCancellation(const SpeechSynthesisResult& result);
    void PlayHandedOverLine();
    // Any thread: a block of the streamed line `line`, begun when `stopsBefore` stops had been made.
    void ReceiveStreamedBlock(std::uint64_t line, std::uint64_t stopsBefore, const TextToSpeechRequest& request,
                              const SynthesizedAudioBlock& block);
    // The frame step's share of a streamed line: the blocks that came since the last frame and, at
    // the end of the synthesis, the line's start events.
    void AppendStreamedAudio();
    // The animation and OnTextConvertedToSpeach of the line being played, now that its length is known.
    void AnnounceLine(double lengthSeconds);
    void EndStreamedClip();
    // The synthesis of `line` is over: true when its stream is sounding (marked complete, for the
    // frame step to end), false otherwise (a stream short of its lead is dropped).
    bool EndStreamOf(std::uint64_t line);
    // Forgets the stream being received. handOverMutex_ held.
    void DropStream();
    void SetState(companion::TextToSpeachState state) { state_.store(state, std::memory_order_release); }

    SpeechSynthesizerFactory& synthesizerFactory_;

    mutable std::mutex synthesizerMutex_;
    std::shared_ptr<SpeechSynthesizer> _synthesizer;  // guarded by synthesizerMutex_
    std::string _speechSynthesisLanguage;             // guarded by synthesizerMutex_

    std::atomic<companion::TextToSpeachState> state_{companion::TextToSpeachState::NotStarted};
    std::atomic<bool> _setCheckInternetConnection{false};

    // The hand-over from the synthesis task to the frame step. The fields are written under the
    // mutex (two lines may finish close together) and published by playSound.
    std::mutex handOverMutex_;
    std::optional<TextToSpeechRequest> currentTextToSpeechRequest;  // guarded by handOverMutex_
    AudioClipData sytesizedAudioClipData;                           // guarded by handOverMutex_
    // Counts StopSpeakingAsync calls; a line whose synthesis began before the latest one is dropped.
    std::uint64_t stopCount_ = 0;  // guarded by handOverMutex_
    std::atomic<bool> playSound{false};
    // Streaming: lines are numbered as their synthesis begins; a block of a line older than the
    // newest handed over is dropped.
    std::uint64_t lineCount_ = 0;         // guarded by handOverMutex_
    std::uint64_t newestHandedLine_ = 0;  // guarded by handOverMutex_
    std::uint64_t streamLine_ = 0;        // guarded by handOverMutex_; 0: no stream
    std::vector<float> streamedAudio_;    // guarded by handOverMutex_; arrived, not yet in the clip
    std::int32_t streamedChannels_ = 1;   // guarded by handOverMutex_
    std::int32_t streamedRate_ = 0;       // guarded by handOverMutex_
    bool streamHandedOver_ = false;       // guarded by handOverMutex_
    bool streamComplete_ = false;         // guarded by handOverMutex_
    bool handOverIsStream_ = false;       // guarded by handOverMutex_; what playSound publishes

    std::shared_ptr<AudioClip> streamingClip_;  // main thread; the open clip being played
    std::uint64_t playingStreamLine_ = 0;       // main thread

    std::optional<TextToSpeechRequest> playing_;  // main thread
    Subscription configurationReadySubscription_;
    Subscription profileChangedSubscription_;
};

}  // namespace companion
