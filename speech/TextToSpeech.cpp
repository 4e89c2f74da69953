/*
 * Turns a reply's text into speech: the text is escaped into an SSML document, sent to the speech
 * synthesizer, and the audio it returns is played from the frame step. A line reaches the frame
 * step in one of two ways, as a stream handed over once enough audio has arrived, or as a whole
 * clip decoded from the finished result. Both leave the request and the audio under handOverMutex_
 * and raise playSound, which Update takes up to play the line and announce its length. Stop counts
 * and line numbers, compared under the same mutex, turn away results that a stop or a newer line
 * has overtaken. The synthesizer and its language have a mutex of their own and are replaced
 * together when the configuration arrives or the profile's language changes.
 */
#include "speech/TextToSpeech.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "avatar/CharacterAnimationController.h"
#include "avatar/CharacterProperties.h"
#include "config/CheckInternetConnectionService.h"
#include "config/ConfigurationManager.h"
#include "config/Languages.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/speech/SpeechSynthesizer.h"
#include "platform/speech/SpeechSynthesizerFactory.h"
#include "platform/text/TextFormat.h"
#include "platform/text/Utf8Decoder.h"
#include "platform/text/ValidUtf8.h"
#include "speech/WavUtility.h"

namespace companion {

// BuildSsml fills {0}, {1} and {2} with voice, style and text, in that order. The document's
// xml:lang stays en-US for each profile language; the language spoken comes from the voice put in
// {0}.
const std::string TextToSpeech::ssml =
    "<speak version='1.0' xml:lang='en-US' xmlns='http://www.w3.org/2001/10/synthesis' "
    "xmlns:mstts='http://www.w3.org/2001/mstts'>\r\n"
    "                <voice name='{0}'>\r\n"
    "                    <mstts:express-as style='{1}'>\r\n"
    "                        {2}\r\n"
    "                    </mstts:express-as>\r\n"
    "                </voice>\r\n"
    "            </speak>";

const std::vector<std::string> TextToSpeech::_pitches{"default", "x-low", "low", "medium", "high", "x-high"};
const std::vector<std::string> TextToSpeech::_ranges{"default", "x-low", "low", "medium", "high", "x-high"};
const std::vector<std::string> TextToSpeech::_rates{"default", "x-slow", "slow", "medium", "fast", "x-fast"};
const std::vector<std::string> TextToSpeech::_volumes{"default", "silent", "x-soft", "soft",
                                                      "medium",  "loud",   "x-loud"};

namespace {

constexpr const char* RomanianVoice = "ro-RO-AlinaNeural";
constexpr const char* SpanishVoice = "es-ES-LaiaNeural";
constexpr double ShortestPreachyTalk = 7.0;
constexpr double LongestPreachyTalkInPlace = 15.0;

}  // namespace

TextToSpeech::TextToSpeech(SpeechSynthesizerFactory& synthesizerFactory) : synthesizerFactory_(synthesizerFactory) {}

// A missing profile counts as English, and so does a language without a case here. The profile
// handler in Awake compares this string with the one stored at the last build, so both sides must
// come from this function: "en-US" in place of "en-us" would look like a change of language.
std::string TextToSpeech::SpeachLanguageFromConfiguration(const PlayerBotConfiguration* playerBotConfiguration) {
    const Languages language =
        playerBotConfiguration != nullptr ? LanguageFromName(playerBotConfiguration->Language) : Languages::English;
    switch (language) {
        case Languages::Română:
            return "ro-RO";
        case Languages::Español:
            return "es-ES";
        case Languages::English:
            break;
    }
    return "en-us";
}

// The style does not follow the feeling's name: Happy and Flirty speak as "Excited", while the
// feeling Excited speaks as "Friendly". The feelings grouped at the end have no style of their own
// and get "Chat". The switch has no default label, so a compiler that warns about unhandled
// enumerators can point at a feeling added later.
std::string TextToSpeech::FeelingToSpeakingSyle(ResponseFeeling feeling) {
    switch (feeling) {
        case ResponseFeeling::Happy:
            return "Excited";
        case ResponseFeeling::Upset:
            return "Sad";
        case ResponseFeeling::Greetings:
            return "Friendly";
        case ResponseFeeling::Excited:
            return "Friendly";
        case ResponseFeeling::Surprised:
            return "Chat";
        case ResponseFeeling::Bored:
            return "Hopeful";
        case ResponseFeeling::LOL:
            return "Friendly";
        case ResponseFeeling::Shy:
            return "Whispering";
        case ResponseFeeling::Flirty:
            return "Excited";
        case ResponseFeeling::Confident:
        case ResponseFeeling::Explaining:
        case ResponseFeeling::Neutral:
        case ResponseFeeling::Dance:
            break;
    }
    return "Chat";
}

namespace {

// The Char production of XML 1.0: a parser refuses a document holding anything else (a C0 control
// other than tab, line feed and carriage return, U+FFFE or U+FFFF), even as a character reference.
constexpr bool IsXmlChar(char32_t c) {
    // The gap between U+D7FF and U+E000 is the surrogate range, which stands for no character of
    // its own.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

// Works one code point at a time: malformed bytes become the replacement character, code points
// XML forbids are dropped, and the five markup characters become entities. "a<b" gives "a&lt;b".
// Escape a text once only, as a second pass would turn that into "a&amp;lt;b" and the entity would
// be read as plain text.
std::string TextToSpeech::EscapeForMarkup(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Decoder::Step step = Utf8Decoder::Next(text, at);
        const std::string_view bytes = text.substr(at, step.length);
        // Moved on before the branches below, because several of them continue; a continue that
        // skipped this step would decode the same bytes forever.
        at += step.length;
        if (step.codePoint == Utf8Decoder::Invalid) {
            escaped += ReplacementCharacter;
            continue;
        }
        if (!IsXmlChar(step.codePoint)) continue;
        // The markup characters are all single-byte ASCII, so a longer sequence can be copied as
        // it stands.
        if (step.length > 1) {
            escaped += bytes;
            continue;
        }
        const char c = bytes.front();
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += c;
                break;
        }
    }
    return escaped;
}

std::string TextToSpeech::BuildSsml(std::string_view voiceName, std::string_view style, std::string_view text) {
    // The voice and style are scene and table values; escaping them too keeps a stray quote in scene
    // data from breaking the single-quoted attributes.
    return TextFormat::Format(ssml, EscapeForMarkup(voiceName), EscapeForMarkup(style), EscapeForMarkup(text));
}

// Building can throw, and both handlers catch it so that the exception does not travel into the
// code raising the event. If no synthesizer was built here, the first line to be spoken tries
// again through Synthesizer().
void TextToSpeech::Awake() {
    if (ConfigurationManager == nullptr) return;
    configurationReadySubscription_ =
        ConfigurationManager->OnApplicationServerConfigurationReady.Subscribe(Bind(this, [](TextToSpeech& self) {
            try {
                self.BuildSyntesizer();
            } catch (const std::exception& error) {
                Log::Error(error.what());
            }
        }));
    profileChangedSubscription_ =
        ConfigurationManager->OnBotConfigurationChangedEvent.Subscribe(Bind(this, [](TextToSpeech& self) {
            const auto profile = self.ConfigurationManager->PlayerBotConfiguration();
            // Only the language is fixed in the synthesizer. The voice is read from the profile
            // for each line, so a new avatar with the same language needs no rebuild, while a
            // change from es-ES to ro-RO does.
            if (SpeachLanguageFromConfiguration(profile.get()) == self.SpeechSynthesisLanguage()) return;
            // Without a configuration there is nothing to build yet; its arrival builds with this profile.
            if (!self.ConfigurationManager->ApplicationServerConfigurationReady()) return;
            try {
                self.BuildSyntesizer();
            } catch (const std::exception& error) {
                Log::Error(error.what());
            }
        }));
}

// Throws when the configuration has not arrived; callers must be ready for that and for a failure
// of the factory.
void TextToSpeech::BuildSyntesizer() {
    const auto configuration =
        ConfigurationManager != nullptr ? ConfigurationManager->ApplicationServerConfiguration() : nullptr;
    if (!configuration) throw std::runtime_error("The speech service configuration has not arrived yet.");
    const auto profile = ConfigurationManager->PlayerBotConfiguration();
    SpeechConfig config = SpeechConfig::FromSubscription(configuration->CognitiveConfiguration.CognitiveApiKey,
                                                         configuration->CognitiveConfiguration.CognitiveRegion);
    config.SetProfanity(ProfanityOption::Raw);
    const std::string language = SpeachLanguageFromConfiguration(profile.get());
    config.SpeechSynthesisLanguage = language;
    // Created before anything is replaced and outside the lock: if the factory throws, the
    // previous synthesizer and its language stay in place together, and readers do not wait while
    // the new one is made.
    std::shared_ptr<SpeechSynthesizer> created = synthesizerFactory_.Create(config);
    std::shared_ptr<SpeechSynthesizer> previous;
    {
        std::lock_guard lock(synthesizerMutex_);
        _speechSynthesisLanguage = language;
        previous = std::exchange(_synthesizer, std::move(created));
    }
    // The previous synthesizer is released here, outside the lock; a synthesis still awaiting it
    // keeps it alive until it ends.
}

std::string TextToSpeech::SpeechSynthesisLanguage() const {
    std::lock_guard lock(synthesizerMutex_);
    return _speechSynthesisLanguage;
}

// The lock is let go before building, because BuildSyntesizer takes the same mutex. Two callers
// that both find no synthesizer may therefore both build one; the later one stays, and each caller
// gets a usable pointer.
std::shared_ptr<SpeechSynthesizer> TextToSpeech::Synthesizer() {
    {
        std::lock_guard lock(synthesizerMutex_);
        if (_synthesizer) return _synthesizer;
    }
    BuildSyntesizer();
    std::lock_guard lock(synthesizerMutex_);
    return _synthesizer;
}

// Romanian and Spanish have one fixed voice whatever the avatar; only English takes the avatar's.
// A missing profile counts as English and so ends in the exception, which ConvertTextToSpeech logs
// before it returns the state to NotStarted.
std::string TextToSpeech::VoiceFor(const PlayerBotConfiguration* profile) const {
    const Languages language = profile != nullptr ? LanguageFromName(profile->Language) : Languages::English;
    if (language == Languages::Română) return RomanianVoice;
    if (language == Languages::Español) return SpanishVoice;
    if (profile == nullptr || profile->AvatarProperties == nullptr || profile->AvatarProperties->VoiceName.empty()) {
        throw std::runtime_error("The companion has no avatar voice to speak English with.");
    }
    return profile->AvatarProperties->VoiceName;
}

// Speaks one line, from markup to hand-over; playing is left to the frame step. The request is
// taken by value because it has to outlast the suspension at the synthesizer. Standard exceptions
// are logged here and do not reach the caller.
Task<void> TextToSpeech::ConvertTextToSpeech(TextToSpeechRequest convertRequest,
                                             CancellationToken /*cancellationToken*/) {
    const std::weak_ptr<TextToSpeech> weak = WeakSelf<TextToSpeech>();
    std::uint64_t stopsBefore = 0;
    std::uint64_t line = 0;
    {
        std::lock_guard lock(handOverMutex_);
        // Both numbers are taken in one lock and identify this attempt. If it starts at stop count
        // 2 and a stop arrives during synthesis, the count is 3 when the answer comes, and the
        // attempt neither hands over audio nor touches the state.
        stopsBefore = stopCount_;
        line = ++lineCount_;
    }
    // Whether no StopSpeakingAsync came since this attempt began; a stale attempt leaves the state
    // alone, as it now belongs to whatever came after the stop.
    const auto current = [this, stopsBefore] {
        std::lock_guard lock(handOverMutex_);
        return stopCount_ == stopsBefore;
    };
    // Held from the synthesizer's answer on, so the component outlives the rest of the attempt.
    std::shared_ptr<TextToSpeech> self;
    bool answered = false;
    try {
        const std::shared_ptr<SpeechSynthesizer> synthesizer = Synthesizer();
        const auto profile = ConfigurationManager != nullptr ? ConfigurationManager->PlayerBotConfiguration() : nullptr;
        const std::string style =
            convertRequest.responseFeeling ? FeelingToSpeakingSyle(*convertRequest.responseFeeling) : "chat";
        const std::string markup = BuildSsml(VoiceFor(profile.get()), style, convertRequest.responseContent);

        SetState(companion::TextToSpeachState::SynthesizingAudio);
        // The observer holds the component weakly, so a pending synthesis does not keep it alive.
        // It carries its own copy of the request, since a streamed line is handed over before the
        // full result is in.
        SynthesizedAudioObserver onAudio = [weak, line, stopsBefore,
                                            request = convertRequest](const SynthesizedAudioBlock& block) {
            if (const auto self = weak.lock()) self->ReceiveStreamedBlock(line, stopsBefore, request, block);
        };
        // The synthesizer stays referenced until its answer is in: letting it go would cancel it.
        const SpeechSynthesisResult result = co_await synthesizer->SpeakSsmlStreamingAsync(markup, std::move(onAudio));
        answered = true;
        self = weak.lock();
        if (!self) co_return;

        if (result.Reason == SynthesisResultReason::Canceled) {
            // A line already sounding ends with what it has (a stop has dropped its stream already).
            if (EndStreamOf(line)) {
                MainThread::Post([] {});
            } else if (current()) {
                SetState(companion::TextToSpeachState::NotStarted);
            }
            HandleCancellation(result);
        } else if (result.Reason == SynthesisResultReason::SynthesizingAudioCompleted) {
            if (!current()) co_return;
            // Playing already: the frame step appends what is left and announces the line.
            if (EndStreamOf(line)) {
                MainThread::Post([] {});
                co_return;
            }
            SetState(companion::TextToSpeachState::SavingAudio);
            AudioClipData clip = WavUtility::ToAudioClipData(result.AudioData, "wav");
            std::lock_guard lock(handOverMutex_);
            // Checked again because a stop may have come while the audio was being decoded outside
            // the lock. The count is compared directly: current() would lock handOverMutex_, which
            // is already held here.
            if (stopCount_ != stopsBefore) co_return;
            // Whole, it ends any stream still coming (this line's own, short of its lead, too).
            DropStream();
            newestHandedLine_ = std::max(newestHandedLine_, line);
            handOverIsStream_ = false;
            currentTextToSpeechRequest = std::move(convertRequest);
            sytesizedAudioClipData = std::move(clip);
            playSound.store(true, std::memory_order_release);
            // Wakes a frame loop that sleeps between frames, so the line plays in a frame that
            // starts now rather than at the next paced one; the work item itself is empty.
            MainThread::Post([] {});
        }
    } catch (const std::exception& error) {
        Log::Error(error.what());
        if ((!answered || self) && current()) SetState(companion::TextToSpeachState::NotStarted);
    }
}

// Only an error asks for a connectivity check; a cancellation for another reason is just logged.
// The check itself starts in Update, and several errors before the next frame lead to one check,
// as they set the same flag.
void TextToSpeech::HandleCancellation(const SpeechSynthesisResult& result) {
    const auto& details = result.CancellationDetails;
    Log::Info("CANCELED: Reason=" + std::string(CancellationReasonName(details.Reason)));
    if (details.Reason != CancellationReason::Error) return;
    Log::Info("CANCELED: ErrorCode=" + std::string(CancellationErrorCodeName(details.ErrorCode)));
    Log::Info("CANCELED: ErrorDetails=[" + details.ErrorDetails + "]");
    Log::Info("CANCELED: Did you update the subscription info?");
    _setCheckInternetConnection.store(true, std::memory_order_release);
}

// The order matters: a line handed over is started and given its audio before the test for
// silence, so that test sees the new line and not the one before it. Without an audio source a
// line starts and stops within the same frame, so listeners still get both events. The enum is
// written with its namespace because the member function of the same name hides it here.
void TextToSpeech::Update() {
    PlayHandedOverLine();
    AppendStreamedAudio();
    if (TextToSpeachState() == companion::TextToSpeachState::PlayingAudio &&
        (audioSource == nullptr || !audioSource->IsPlaying())) {
        EndStreamedClip();
        OnPlayingSoundStopped.Raise();
        SetState(companion::TextToSpeachState::NotStarted);
    }
    if (_setCheckInternetConnection.exchange(false, std::memory_order_acq_rel) &&
        CheckInternetConnectionService != nullptr) {
        CheckInternetConnectionService->StartCheckInternetConnection();
    }
}

// Collects one block of a line still being synthesized and hands the line over once its lead is
// reached. Blocks without samples or without a valid format are ignored.
void TextToSpeech::ReceiveStreamedBlock(std::uint64_t line, std::uint64_t stopsBefore,
                                        const TextToSpeechRequest& request, const SynthesizedAudioBlock& block) {
    if (block.channels < 1 || block.sampleRate < 1 || block.samples.empty()) return;
    bool handedOver = false;
    {
        std::lock_guard lock(handOverMutex_);
        if (stopCount_ != stopsBefore || line < newestHandedLine_ || line < streamLine_) return;
        // The first block of a newer line takes over the buffer, even from a line that is already
        // playing; AppendStreamedAudio notices the changed number and ends the old clip.
        if (line != streamLine_) {
            DropStream();
            streamLine_ = line;
            streamedChannels_ = block.channels;
            streamedRate_ = block.sampleRate;
        }
        if (block.channels != streamedChannels_ || block.sampleRate != streamedRate_) return;
        // As the decoder reads 16-bit samples, so a streamed line sounds as the same line whole.
        for (const std::int16_t sample : block.samples) streamedAudio_.push_back(WavUtility::FromPcm16(sample));
        // Samples are interleaved, so they are divided by the channels before being compared with
        // time: 9600 samples in 2 channels are 4800 frames, or 0.2 seconds at 24000 frames a
        // second.
        const auto frames = static_cast<double>(streamedAudio_.size() / static_cast<std::size_t>(streamedChannels_));
        // Happens once for each stream. Later blocks only add to streamedAudio_, from which
        // AppendStreamedAudio takes them frame by frame.
        if (!streamHandedOver_ && frames >= StreamedLeadSeconds * streamedRate_) {
            streamHandedOver_ = true;
            newestHandedLine_ = line;
            currentTextToSpeechRequest = request;
            handOverIsStream_ = true;
            playSound.store(true, std::memory_order_release);
            handedOver = true;
        }
    }
    if (handedOver) MainThread::Post([] {});
}

// Tells the caller who finishes the line. True means the stream was handed over, and the frame
// step will append the rest and end the clip. False means there is no such stream, or it fell
// short of its lead and is dropped here; a completed line is then played whole from the result.
bool TextToSpeech::EndStreamOf(std::uint64_t line) {
    std::lock_guard lock(handOverMutex_);
    if (streamLine_ != line) return false;
    if (!streamHandedOver_) {
        DropStream();
        return false;
    }
    streamComplete_ = true;
    return true;
}

// The caller must hold handOverMutex_. Line number 0 stands for no stream. Channels and rate may
// stay as they are, because the first block of the next stream sets them.
void TextToSpeech::DropStream() {
    streamLine_ = 0;
    streamedAudio_.clear();
    streamHandedOver_ = false;
    streamComplete_ = false;
}

void TextToSpeech::PlayHandedOverLine() {
    if (!playSound.load(std::memory_order_acquire)) return;
    // Whatever was streaming is over: a newer line takes the voice.
    EndStreamedClip();
    AudioClipData data;
    bool stream = false;
    std::vector<float> streamed;
    std::int32_t channels = 1;
    std::int32_t rate = 0;
    std::uint64_t line = 0;
    {
        std::lock_guard lock(handOverMutex_);
        if (!playSound.load(std::memory_order_acquire)) return;
        playing_ = currentTextToSpeechRequest.value_or(TextToSpeechRequest{});
        currentTextToSpeechRequest.reset();
        stream = std::exchange(handOverIsStream_, false);
        if (stream) {
            // The swap takes the lead and leaves an empty buffer for the blocks still to come;
            // streamLine_ stays, so they are recognized as part of this line.
            streamed.swap(streamedAudio_);
            channels = streamedChannels_;
            rate = streamedRate_;
            line = streamLine_;
        } else {
            data = std::move(sytesizedAudioClipData);
            sytesizedAudioClipData = {};
        }
        // Cleared while the line is taken, so a line handed over from now on waits for the next frame.
        playSound.store(false, std::memory_order_release);
        SetState(companion::TextToSpeachState::PlayingAudio);
    }

    std::shared_ptr<AudioClip> clip;
    if (stream) {
        clip = AudioClip::CreateStreamed("wav", streamed, channels, rate);
        streamingClip_ = clip;
        playingStreamLine_ = line;
    } else {
        // A clip's size is given in frames: 48000 samples in 2 channels make 24000. Data without
        // channels gives 0 instead of a division by zero.
        const int frames =
            data.channels > 0 ? static_cast<int>(data.data.size() / static_cast<std::size_t>(data.channels)) : 0;
        clip = AudioClip::Create(data.name, frames, data.channels, data.sampleRate);
        clip->SetData(data.data, 0);
    }
    if (audioSource != nullptr) {
        audioSource->clip = clip;
        audioSource->Play();
    }
    OnPlayingSoundStarted.Raise();
    // The length of a whole clip is known now. A stream is announced from AppendStreamedAudio once
    // it is complete, because the animation is chosen by the full length.
    if (!stream) AnnounceLine(clip->Length());
    // The blocks that came with the hand-over's frame, and the end, should the synthesis be done.
    if (stream) AppendStreamedAudio();
}

// Moves what has arrived since the last frame into the playing clip. If a stop or a newer line has
// taken the stream away, nothing is appended, and the clip ends without an announcement.
void TextToSpeech::AppendStreamedAudio() {
    if (!streamingClip_) return;
    std::vector<float> arrived;
    bool current = false;
    bool complete = false;
    {
        std::lock_guard lock(handOverMutex_);
        current = streamLine_ == playingStreamLine_;
        if (current) {
            arrived.swap(streamedAudio_);
            complete = streamComplete_;
        }
    }
    streamingClip_->Append(arrived);
    if (current && !complete) return;
    // Complete, or stopped or replaced: the clip ends with what it holds.
    const double length = streamingClip_->Length();
    // The length was read first because this call lets go of the clip.
    EndStreamedClip();
    if (complete) AnnounceLine(length);
}

// Does nothing when no clip is streaming, so callers need not check. It must be called without
// handOverMutex_ held.
void TextToSpeech::EndStreamedClip() {
    if (!streamingClip_) return;
    streamingClip_->EndStream();
    streamingClip_.reset();
    std::lock_guard lock(handOverMutex_);
    // The shared stream may already belong to a newer line, whose samples must survive the end of
    // this clip.
    if (streamLine_ == playingStreamLine_) DropStream();
    playingStreamLine_ = 0;
}

void TextToSpeech::AnnounceLine(double length) {
    if (!playing_) return;
    TextToSpeechRequest& request = *playing_;
    // An explaining line gets a gesture that fits its length: 7.0 or less is too short and becomes
    // Neutral, 12.0 and exactly 15.0 play the talk in place, and 20.0 plays the articulating one.
    // Other feelings keep the animation of their request.
    if (request.responseFeeling == ResponseFeeling::Explaining) {
        if (length > ShortestPreachyTalk && length <= LongestPreachyTalkInPlace) {
            request.responseAnimation = BaseAnimationsPreachy::PreachyTalkInPlace;
        } else if (length > LongestPreachyTalkInPlace) {
            request.responseAnimation = BaseAnimationsPreachy::PreachyTalkArticulating;
        } else {
            request.responseFeeling = ResponseFeeling::Neutral;
        }
    }
    if (CharacterAnimationController != nullptr) {
        CharacterAnimationController->PlayFeelingAnimation(request.responseFeeling, request.responseAnimation);
    }
    OnTextConvertedToSpeach.Raise(static_cast<float>(length));
}

// Main thread only. The stopped event is raised even if nothing was playing, so listeners must
// accept it at any time.
Task<void> TextToSpeech::StopSpeakingAsync() {
    COMPANION_ASSERT_MAIN_THREAD();
    if (audioSource != nullptr) audioSource->Stop();
    OnPlayingSoundStopped.Raise();
    {
        std::lock_guard lock(handOverMutex_);
        // Counting the stop and clearing the hand-over share one lock, so an attempt on another
        // thread has either handed over already and is cleared here, or finds the new count and
        // gives up. With the state back at NotStarted, Update does not raise the stopped event a
        // second time.
        ++stopCount_;
        SetState(companion::TextToSpeachState::NotStarted);
        playSound.store(false, std::memory_order_release);
        currentTextToSpeechRequest.reset();
        handOverIsStream_ = false;
        DropStream();
    }
    EndStreamedClip();
    std::shared_ptr<SpeechSynthesizer> synthesizer;
    {
        std::lock_guard lock(synthesizerMutex_);
        // Copied so that the lock is not held across the await and the synthesizer outlives a
        // replacement meanwhile. Synthesizer() is not used, as it would build one merely to stop
        // it.
        synthesizer = _synthesizer;
    }
    if (synthesizer) co_await synthesizer->StopSpeakingAsync();
}

}  // namespace companion
