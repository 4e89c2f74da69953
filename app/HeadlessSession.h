#pragma once
// The headless app: the whole scene without a window, talked to with WAV files. For each question
// it holds the speak button while the WAV-file microphone plays the file (and on, at most 10 s,
// until the recognizer has heard speech in it, should it lag behind), releases it, waits until
// the turn is over and the companion has finished speaking, writes the companion's voice to
// DIR/turn-N.wav and prints one JSON line:
//   {"heard": ..., "answer": ..., "feeling": ..., "animation": [base, noArms, noHands],
//    "notification": null or its name,
//    "timings_ms": {"release_to_text": ..., "chat": ..., "synthesis": ..., "release_to_first_audio": ...}}
// A timing that did not happen (no answer, so no synthesis) is null.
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
#include <memory>
#include <string>
#include <vector>

#include "app/TurnObserver.h"

namespace companion {

class AppRuntime;
struct PlayerBotConfiguration;

class HeadlessSession {
public:
    struct Options {
        std::filesystem::path profile;
        std::vector<std::filesystem::path> questions;
        std::filesystem::path out;
        std::chrono::duration<double> startUpLimit{30.0};
        std::chrono::duration<double> turnLimit{60.0};
    };

    // Reads the profile and checks the WAV files and the output folder; throws HeadlessInputError.
    static std::shared_ptr<PlayerBotConfiguration> Check(const Options& options);
    // Reads a profile in its stored JSON form; throws HeadlessInputError.
    static std::shared_ptr<PlayerBotConfiguration> ReadProfile(const std::filesystem::path& file);

    // Runs every question on a runtime made with the checked profile; the JSON lines go to `lines`,
    // messages about the run to `errors`. Returns the exit status.
    static int Run(AppRuntime& runtime, const Options& options, std::FILE* lines, std::FILE* errors);

    // The JSON line of one turn.
    static std::string ReportLine(const TurnObserver::Report& report);
};

}  // namespace companion
