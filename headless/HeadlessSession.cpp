#include "headless/HeadlessSession.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "adapters/wavmic/WavFileMicrophone.h"
#include "app/AppRuntime.h"
#include "app/CompanionScene.h"
#include "app/ReplaceableMicrophone.h"
#include "app/ScriptedWiring.h"
#include "config/ConfigurationManager.h"
#include "config/Languages.h"
#include "config/PlayerBotConfiguration.h"
#include "conversation/ConversationController.h"
#include "conversation/SpeechButton.h"
#include "conversation/TypedQuestion.h"
#include "headless/HeadlessInputError.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/audio/AudioOutputGroup.h"
#include "platform/engine/audio/WavFileRecorder.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/json/Json.h"
#include "platform/json/JsonError.h"
#include "platform/text/Trim.h"
#include "platform/text/Utf16.h"
#include "platform/text/ValidUtf8.h"
#include "scripted/ScriptedConversationsController.h"
#include "settings/BoundedFile.h"
#include "speech/RecognizerState.h"
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"
#include "wizard/BotConfigurationMenuController.h"

namespace companion {
namespace {

// How long the button is held past the end of a question while the recognizer has not yet heard
// any speech in it: a slow machine decodes behind the microphone, and a release before speech was
// detected would end the press with nothing heard.
constexpr double kCatchUpSeconds = 10.0;
// How long the start waits for the greeting before it asks its first question.
constexpr double kGreetingWaitSeconds = 3.0;
// Frames after the companion stops speaking, so the recorder gets the last block of its voice.
constexpr int kDrainFrames = 2;
// The question rates the microphone resamples from (a ratio of at most 256 to the recording rate).
constexpr int kLowestQuestionRate = (SpeechToText::RecordingFrequency + 255) / 256;
constexpr int kHighestQuestionRate = SpeechToText::RecordingFrequency * 256;

std::filesystem::path TurnFile(const std::filesystem::path& out, std::size_t turn) {
    return out / ("turn-" + std::to_string(turn) + ".wav");
}

nlohmann::ordered_json Number(const std::optional<double>& value) {
    if (!value) return nullptr;
    // Tenths of a millisecond are as fine as the clock's meaning goes.
    return static_cast<double>(static_cast<long long>(*value * 10.0 + 0.5)) / 10.0;
}

// The voice of the scripted lines, one file per line, recorded from the voice output while nothing
// else records it. A line whose synthesis failed left nothing in its file, and no file is kept for
// it: an empty one would look like a line that was spoken. `kept` hears each file that is kept.
class ScriptedVoices {
public:
    ScriptedVoices(AudioOutputGroup& output, std::function<void(const std::filesystem::path&)> kept)
        : output_(output), kept_(std::move(kept)) {}
    ~ScriptedVoices() { Close(); }
    ScriptedVoices(const ScriptedVoices&) = delete;
    ScriptedVoices& operator=(const ScriptedVoices&) = delete;

    // Whether a new line's voice may be recorded: the output goes to no other recording.
    bool CanRecord() const { return output_.sink == nullptr || recorder_; }
    void Open(const std::filesystem::path& file) {
        Close();
        recorder_ = std::make_unique<WavFileRecorder>(file);
        output_.sink = recorder_.get();
    }
    void Close() {
        if (!recorder_) return;
        if (output_.sink == recorder_.get()) output_.sink = nullptr;
        const bool spoken = recorder_->FramesWritten() > 0;
        const std::filesystem::path file = recorder_->Path();
        recorder_.reset();
        if (spoken) {
            kept_(file);
        } else {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    }

private:
    AudioOutputGroup& output_;
    std::function<void(const std::filesystem::path&)> kept_;
    std::unique_ptr<WavFileRecorder> recorder_;
};

}  // namespace

std::shared_ptr<PlayerBotConfiguration> HeadlessSession::ReadProfile(const std::filesystem::path& file) {
    std::string content;
    try {
        content = BoundedFile::Read(file, BoundedFile::kInputFileLimit);
    } catch (const std::runtime_error& problem) {
        throw HeadlessInputError("the profile " + file.string() + " " + problem.what());
    }
    std::shared_ptr<PlayerBotConfiguration> profile;
    try {
        profile = std::make_shared<PlayerBotConfiguration>(Json::Read<PlayerBotConfiguration>(content));
    } catch (const JsonError& error) {
        throw HeadlessInputError("the profile " + file.string() +
                                 " is not a companion profile in JSON: " + error.what());
    }
    // The app reads any language name it does not have as English; a profile written by hand
    // ("Spanish", "es") would otherwise run in English without a word.
    if (profile->Language && !profile->Language->empty() &&
        std::find(LanguagesNames.begin(), LanguagesNames.end(), *profile->Language) == LanguagesNames.end()) {
        throw HeadlessInputError("the profile " + file.string() + " names the language \"" +
                                 ValidUtf8(*profile->Language) + "\", which the app does not have (\"" +
                                 std::string(LanguagesNames[0]) + "\", \"" + std::string(LanguagesNames[1]) +
                                 "\" or \"" + std::string(LanguagesNames[2]) + "\")");
    }
    return profile;
}

std::shared_ptr<PlayerBotConfiguration> HeadlessSession::Check(const Options& options) {
    auto profile = options.profile.empty() ? nullptr : ReadProfile(options.profile);
    if (options.questions.empty() && !options.scripted)
        throw HeadlessInputError("no question: give at least one --say WAV or --ask TEXT");
    // A clock of its own: the check only reads the files.
    const Time unused;
    for (const Question& asked : options.questions) {
        if (asked.input == Question::Input::Typed) {
            const std::string_view text = TrimUnicodeView(asked.text);
            if (text.empty()) throw HeadlessInputError("the typed question \"" + asked.text + "\" is blank");
            if (!IsValidUtf8(asked.text))
                throw HeadlessInputError("the typed question \"" + ValidUtf8(asked.text) + "\" is not UTF-8 text");
            if (Utf16Length(text) > TypedQuestion::MaxQuestionLength) {
                throw HeadlessInputError("the typed question \"" + std::string(text.substr(0, 40)) +
                                         "...\" is longer than " + std::to_string(TypedQuestion::MaxQuestionLength) +
                                         " characters, which the typing field takes at most");
            }
            continue;
        }
        const std::filesystem::path& question = asked.wav;
        int rate = 0;
        try {
            WavFileMicrophone probe(question, unused);
            rate = probe.FileSampleRate();
        } catch (const std::exception& error) {
            throw HeadlessInputError(std::string("the question ") + question.string() +
                                     " cannot be used: " + error.what());
        }
        // The microphone records at the recognizer's rate; a file it cannot be resampled to would
        // fail only in the middle of its turn.
        if (!WavFileMicrophone::CanResample(rate, SpeechToText::RecordingFrequency)) {
            throw HeadlessInputError(
                "the question " + question.string() + " cannot be used: its rate of " + std::to_string(rate) +
                " Hz cannot be resampled to " + std::to_string(SpeechToText::RecordingFrequency) + " Hz (rates from " +
                std::to_string(kLowestQuestionRate) + " to " + std::to_string(kHighestQuestionRate) + " Hz can)");
        }
    }
    // A script alone may leave the output folder out: the companion's voice is then not recorded.
    if (options.out.empty() && options.scripted && options.questions.empty()) return profile;
    std::error_code failure;
    std::filesystem::create_directories(options.out, failure);
    if (failure || !std::filesystem::is_directory(options.out)) {
        throw HeadlessInputError("the output folder " + options.out.string() + " cannot be made: " +
                                 (failure ? failure.message() : std::string("it is not a folder")));
    }
    // Found now rather than after the start-up: a file is made and removed (permission bits alone
    // do not tell, for root or on a read-only mount).
    std::string probe = (options.out / ".companion-write-check-XXXXXX").string();
    const int descriptor = ::mkstemp(probe.data());
    if (descriptor < 0) {
        throw HeadlessInputError("the output folder " + options.out.string() +
                                 " cannot be written: " + std::strerror(errno));
    }
    ::close(descriptor);
    ::unlink(probe.c_str());
    return profile;
}

std::string HeadlessSession::ReportLine(const TurnObserver::Report& report, const std::filesystem::path& voice) {
    nlohmann::ordered_json line;
    line["input"] = report.typed ? "typed" : "spoken";
    line["heard"] = report.heard;
    line["answer"] = report.answer;
    line["feeling"] = report.feeling ? nlohmann::ordered_json(*report.feeling) : nlohmann::ordered_json(nullptr);
    line["animation"] = report.animation;
    line["notification"] = report.notification
                               ? nlohmann::ordered_json(TurnObserver::NotificationName(*report.notification))
                               : nlohmann::ordered_json(nullptr);
    line["timings_ms"] = {{"release_to_text", Number(report.timings_ms.releaseToText)},
                          {"chat", Number(report.timings_ms.chat)},
                          {"synthesis", Number(report.timings_ms.synthesis)},
                          {"synthesis_first_block", Number(report.timings_ms.synthesisFirstBlock)},
                          {"release_to_first_audio", Number(report.timings_ms.releaseToFirstAudio)}};
    line["voice"] = voice.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(voice.string());
    // Recognised or answered text is outside input: a broken byte must not end the report.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string HeadlessSession::PersonLines(std::size_t turn, const Question& question, const TurnObserver::Report& report,
                                         const std::filesystem::path& voice) {
    std::ostringstream text;
    if (question.input == Question::Input::Typed) {
        text << "Turn " << turn << ": typed \"" << question.text << "\"\n";
    } else {
        text << "Turn " << turn << ": played " << question.wav.string() << "\n";
    }
    text << "  heard:  " << (report.heard.empty() ? std::string("(nothing)") : "\"" + report.heard + "\"") << "\n";
    if (!report.answer.empty()) {
        text << "  answer: \"" << report.answer << "\"" << (report.feeling ? " (feeling: " + *report.feeling + ")" : "")
             << "\n";
    } else {
        text << "  answer: (none)\n";
    }
    if (report.notification)
        text << "  the speak button showed: " << TurnObserver::NotificationName(*report.notification) << "\n";
    if (!voice.empty())
        text << "  voice:  " << voice.string() << "  (listen: aplay " << voice.string() << "  or  play "
             << voice.string() << ")\n";
    std::string lines = text.str();
    lines.pop_back();
    return lines;
}

int HeadlessSession::Run(AppRuntime& runtime, const Options& options, std::FILE* lines, std::FILE* errors,
                         const Script& script) {
    CompanionScene& components = runtime.Components();
    const Time& time = runtime.GetScene().GetTime();
    const auto isSpoken = [](const Question& question) { return question.input == Question::Input::Spoken; };
    const bool anySpoken = std::any_of(options.questions.begin(), options.questions.end(), isSpoken);
    if (const auto first = std::find_if(options.questions.begin(), options.questions.end(), isSpoken);
        first != options.questions.end()) {
        runtime.Microphone().Replace(std::make_unique<WavFileMicrophone>(first->wav, time));
    }
    TurnObserver observer(components, runtime.SynthesisTimes());
    const auto print = [lines](const std::string& line) {
        std::fprintf(lines, "%s\n", line.c_str());
        std::fflush(lines);
    };

    // Each scripted line (the greeting, the silence prompts) is a JSON line of its own, and its voice
    // goes to DIR/scripted-N.wav; a person is told where it is once it has been spoken.
    std::size_t scriptedLines = 0;
    // The recorder of the turn in progress, while it has the voice output.
    WavFileRecorder* turnRecording = nullptr;
    ScriptedVoices scriptedVoices(components.VoiceOutput(), [&](const std::filesystem::path& voice) {
        if (!options.json) print("  voice:  " + voice.string() + "  (listen: aplay " + voice.string() + ")");
    });
    const Subscription scripted = components.Scripted->OnScriptedLine.Subscribe([&](const ScriptedUtterance& line) {
        ++scriptedLines;
        // A scripted line starts only once the turn's answer is over: its voice is not the answer's.
        if (turnRecording != nullptr && components.VoiceOutput().sink == turnRecording) {
            components.VoiceOutput().sink = nullptr;
        }
        const bool recorded = !options.out.empty() && scriptedVoices.CanRecord();
        // The line before is over: its voice is told before this line.
        if (recorded) scriptedVoices.Close();
        if (options.json) {
            print(ScriptedWiring::ReportLine(line));
        } else {
            const auto profile = components.Configuration->PlayerBotConfiguration();
            const std::string name =
                profile && profile->BotName && !profile->BotName->empty() ? *profile->BotName : "The companion";
            print(name + " says: \"" + line.text + "\"");
        }
        if (recorded) scriptedVoices.Open(options.out / ("scripted-" + std::to_string(scriptedLines) + ".wav"));
    });
    int scriptStatus = 0;
    if (script) {
        scriptStatus = script();
        if (scriptStatus == 2) return 2;
    }
    const auto profileReady = [&] {
        return !components.Wizard->IsMenuVisible() && components.Configuration->PlayerBotConfiguration() != nullptr;
    };
    // The greeting comes about a second after the wizard closes; a press would cut it short.
    const auto hearTheGreeting = [&] {
        const double startedAt = time.UnscaledTime();
        runtime.StepUntil([&] { return scriptedLines > 0 || time.UnscaledTime() - startedAt > kGreetingWaitSeconds; },
                          options.turnLimit);
        runtime.StepUntil([&] { return components.TextToSpeech->TextToSpeachState() == TextToSpeachState::NotStarted; },
                          options.turnLimit);
        for (int frame = 0; frame < kDrainFrames; ++frame) runtime.Step();
        scriptedVoices.Close();
    };
    // A script alone: the run ends once the companion has said what the script made it say (the
    // first-meeting line after the wizard, for one).
    if (options.questions.empty()) {
        if (profileReady()) hearTheGreeting();
        runtime.Quit();
        return scriptStatus;
    }
    // Typed questions need the chat only; spoken ones the recognizer too.
    const bool started = runtime.StepUntil(
        [&] {
            if (!profileReady() || !components.Configuration->ApplicationServerConfigurationReady()) return false;
            return !anySpoken || components.SpeechToText->HasRecognizer() ||
                   components.SpeechToText->RecognitionLanguageUnsupported();
        },
        options.startUpLimit);
    if (started && anySpoken && components.SpeechToText->RecognitionLanguageUnsupported()) {
        std::fprintf(errors,
                     "companion: speech in the profile's language (%s) cannot be recognised: no local speech "
                     "model for it is installed (type the questions with --ask TEXT instead)\n",
                     components.SpeechToText->RecognizerLanguage().c_str());
        return 1;
    }
    if (!started) {
        std::fprintf(errors, "companion: the start-up did not complete within %.0f s (%s)\n",
                     options.startUpLimit.count(),
                     profileReady() ? "no speech recognizer"
                                    : "no profile: the wizard is still open, or no configuration or cloud store");
        return 1;
    }
    hearTheGreeting();

    bool failed = false;
    for (std::size_t index = 0; index < options.questions.size(); ++index) {
        const Question& question = options.questions[index];
        const bool typed = question.input == Question::Input::Typed;
        double questionSeconds = 0.0;
        if (!typed) {
            auto microphone = std::make_unique<WavFileMicrophone>(question.wav, time);
            questionSeconds = static_cast<double>(microphone->FileFrames()) / microphone->FileSampleRate();
            runtime.Microphone().Replace(std::move(microphone));
        }
        auto recorder = std::make_unique<WavFileRecorder>(TurnFile(options.out, index + 1));
        scriptedVoices.Close();
        components.VoiceOutput().sink = recorder.get();
        turnRecording = recorder.get();

        // The previous turn left the button disabled until the frame after it ended.
        const bool ready =
            runtime.StepUntil([&] { return components.SpeakButton->IsInteractable(); }, options.turnLimit);
        PointerEventRelay* relay = components.SpeechButton->SpeakButtonEventTrigger();
        bool finished = false;
        bool taken = true;
        if (ready && typed) {
            // As a person types: into the field, a frame for the send key to notice, then the key.
            TypedQuestion& typing = *components.Typing;
            observer.Begin();
            typing.Input->SetTextFromUser(question.text);
            runtime.Step();
            observer.Sent(TrimUnicode(question.text));
            taken = typing.Send->Click() && typing.Input->text.empty();
            if (taken) {
                finished = runtime.StepUntil(
                    [&] {
                        observer.Frame();
                        return observer.Finished();
                    },
                    options.turnLimit);
                for (int frame = 0; frame < kDrainFrames; ++frame) runtime.Step();
            } else {
                typing.Input->SetTextFromUser("");
            }
        } else if (ready && relay != nullptr) {
            observer.Begin();
            relay->Raise(PointerEventType::PointerDown);
            const double pressedAt = time.UnscaledTime();
            runtime.StepUntil(
                [&] {
                    observer.Frame();
                    const double held = time.UnscaledTime() - pressedAt;
                    if (held < questionSeconds) return false;
                    return components.SpeechToText->State() != RecognizerState::NotStarted ||
                           !components.Conversation->DialogProcessingInProgress() ||
                           held >= questionSeconds + kCatchUpSeconds;
                },
                options.turnLimit);
            observer.Released();
            relay->Raise(PointerEventType::PointerUp);
            finished = runtime.StepUntil(
                [&] {
                    observer.Frame();
                    return observer.Finished();
                },
                options.turnLimit);
            for (int frame = 0; frame < kDrainFrames; ++frame) runtime.Step();
        }
        if (components.VoiceOutput().sink == recorder.get()) components.VoiceOutput().sink = nullptr;
        turnRecording = nullptr;
        const bool spoke = recorder->FramesWritten() > 0;
        const std::filesystem::path voiceFile = recorder->Path();
        recorder.reset();
        // A turn without an answer leaves no empty voice file that looks like one.
        if (!spoke) {
            std::error_code ignored;
            std::filesystem::remove(voiceFile, ignored);
        }

        const TurnObserver::Report report = observer.Result();
        print(options.json ? ReportLine(report, spoke ? voiceFile : std::filesystem::path())
                           : PersonLines(index + 1, question, report, spoke ? voiceFile : std::filesystem::path()));
        const std::string notification = report.notification ? std::string(", and the speak button showed ") +
                                                                   TurnObserver::NotificationName(*report.notification)
                                                             : std::string();
        if (!taken) {
            std::fprintf(errors, "companion: turn %zu: the typing field did not take \"%s\"\n", index + 1,
                         question.text.c_str());
        } else if (!finished) {
            std::fprintf(errors, "companion: turn %zu did not end within %.0f s\n", index + 1,
                         options.turnLimit.count());
        } else if (report.heard.empty()) {
            std::fprintf(errors,
                         "companion: turn %zu: no speech was recognised in %s (silence or noise only), so no question "
                         "was asked%s\n",
                         index + 1, question.wav.string().c_str(), notification.c_str());
        } else if (report.answer.empty()) {
            std::fprintf(errors, "companion: turn %zu: \"%s\" was heard but no answer came back%s\n", index + 1,
                         report.heard.c_str(), notification.c_str());
        }
        if (!taken || !finished || report.heard.empty() || report.answer.empty()) failed = true;
    }
    runtime.Quit();
    return failed ? 1 : scriptStatus;
}

}  // namespace companion
