#pragma once
// The headless app: the whole scene without a window, talked to with WAV files and typed questions,
// in the order given. For a spoken question it holds the speak button while the WAV-file microphone
// plays the file (and on, at most 10 s, until the recognizer has heard speech in it, should it lag
// behind) and releases it; a typed one it types into the main screen's field and sends with its
// send key, as a person would. Then it waits until the turn is over and the companion has finished
// speaking, writes the companion's voice to DIR/turn-N.wav and prints one JSON line:
//   {"input": "spoken" or "typed", "heard": ..., "answer": ..., "feeling": ...,
//    "animation": [base, noArms, noHands], "notification": null or its name,
//    "timings_ms": {"release_to_text": ..., "chat": ..., "synthesis": ..., "release_to_first_audio": ...}}
// A timing that did not happen (no answer, so no synthesis) is null. For a typed question "heard"
// is the question as sent, the release is the moment it was sent and there is no recognition, so
// release_to_text is null. A profile whose language cannot be recognised here can still be asked
// typed questions. Those are the machine lines
// (Options::json); otherwise each turn is told for a person, in a few lines: what was played and
// heard, the answer with its feeling, where its voice is and how to listen to it (PersonLines).
//
// A script (the ui-script runner) may run first, once the scripted lines are recorded: a whole
// first start is then the wizard by script, then the spoken turns. Without questions the run ends
// after the script, once the companion has finished speaking.
//
// Inputs are checked before anything starts (Check): the profile is read in its stored JSON form,
// every WAV file is opened as audio, the output folder is made. A turn fails when nothing was heard,
// no answer was spoken, or it did not end within the turn limit; Run then returns 1 (after the
// other turns), and 1 as well when the start-up does not complete.
//
// Threads: main thread only (the runtime's thread).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "headless/TurnObserver.h"

namespace companion {

class AppRuntime;
struct PlayerBotConfiguration;

class HeadlessSession {
public:
    // One question: a WAV file to speak, or a text to type.
    struct Question {
        enum class Input { Spoken, Typed };
        Input input = Input::Spoken;
        std::filesystem::path wav;
        std::string text;

        static Question Spoken(std::filesystem::path file) { return {Input::Spoken, std::move(file), {}}; }
        static Question Typed(std::string question) { return {Input::Typed, {}, std::move(question)}; }
    };

    struct Options {
        std::filesystem::path profile;
        std::vector<Question> questions;
        std::filesystem::path out;
        std::chrono::duration<double> startUpLimit{30.0};
        std::chrono::duration<double> turnLimit{60.0};
        // JSON lines for scripts; otherwise lines for a person.
        bool json = false;
        // A script runs before the turns, so questions may be left out; the profile may be too (the
        // wizard or the stored profile provides it).
        bool scripted = false;
    };
    // Runs the ui-script and returns its status: 0 every expect passed, 1 one failed, 2 it could not
    // run (the session then stops with 2).
    using Script = std::function<int()>;

    // Reads the profile (none when none is given) and checks the WAV files, the typed questions (not
    // blank, at most TypedQuestion::MaxQuestionLength) and the output folder; throws
    // HeadlessInputError.
    static std::shared_ptr<PlayerBotConfiguration> Check(const Options& options);
    // Reads a profile in its stored JSON form; throws HeadlessInputError.
    static std::shared_ptr<PlayerBotConfiguration> ReadProfile(const std::filesystem::path& file);

    // Runs every question on a runtime made with the checked profile; the JSON lines go to `lines`,
    // messages about the run to `errors`. Returns the exit status.
    static int Run(AppRuntime& runtime, const Options& options, std::FILE* lines, std::FILE* errors,
                   const Script& script = {});

    // The JSON line of one turn; `voice` is the answer's WAV file ("voice": null when there is none).
    static std::string ReportLine(const TurnObserver::Report& report, const std::filesystem::path& voice = {});
    // The same turn told for a person; `voice` is the answer's WAV file, empty when there is none.
    static std::string PersonLines(std::size_t turn, const Question& question, const TurnObserver::Report& report,
                                   const std::filesystem::path& voice);
};

}  // namespace companion
