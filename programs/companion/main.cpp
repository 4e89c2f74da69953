// The companion app's entry point: the command line, then the app in one of its two forms.
// `--headless` runs the whole scene without a window on WAV questions (HeadlessSession), after a
// ui-script when one is given, and tells a person what happened (JSON lines with --json); without
// it the app opens the desktop window when there is a display (desktop/DesktopApp), and otherwise
// runs the start-up (sign-in, configuration, cloud store), says how far it got and how to talk to
// the companion headless, and stops.

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProjectInfo.h"
#include "app/AppRuntime.h"
#include "app/CompanionScene.h"
#include "app/HeadlessApplicationService.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/GeoCountry.h"
#include "config/UserAutheticationService.h"
#include "desktop/DesktopApp.h"
#include "desktop/ScreenshotWriter.h"
#include "headless/HeadlessInputError.h"
#include "headless/HeadlessSession.h"
#include "headless/UiScriptAction.h"
#include "headless/UiScriptError.h"
#include "headless/UiScriptParser.h"
#include "headless/UiScriptRunner.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/UiLayout.h"
#include "platform/log/Log.h"
#include "settings/BoundedFile.h"
#include "settings/DeploymentSettings.h"
#include "settings/DeploymentSettingsError.h"
#include "settings/InstalledData.h"
#include "settings/NumberFlagRange.h"

namespace companion {
namespace {

struct Options {
    DeploymentSettings::Flags deployment;
    bool headless = false;
    std::string profile;
    std::vector<std::string> questions;
    std::vector<std::string> typedQuestions;
    // Every --say and --ask in the order given.
    std::vector<HeadlessSession::Question> asked;
    std::string out;
    double startUpSeconds = 30.0;
    double turnSeconds = 60.0;
    std::string dataDirectory;
    std::string uiScript;
    bool json = false;
    bool verbose = false;
    std::string program = "companion";
};

// The largest ui-script read: far more than a walk through every page, and still read at once.
constexpr std::uintmax_t kUiScriptLimit = 16 * 1024 * 1024;

// As a profile is read: a folder, a device or a FIFO is refused at once rather than run as an empty
// script, read for ever or waited on.
std::string ReadUiScript(const std::string& file) {
    try {
        return BoundedFile::Read(file, kUiScriptLimit);
    } catch (const std::runtime_error& problem) {
        throw HeadlessInputError("the ui-script " + file + " " + problem.what());
    }
}

// Where a headless run's output goes. Standard output carries the run's own lines and nothing else:
// lines for a person, or JSON lines for scripts. What the app's console and its logger would print
// goes to the run's log file in the data folder, or with --verbose to standard error. The run's
// own errors go to standard error either way. The process's descriptors are restored when it ends.
class ConsoleRouting {
public:
    ConsoleRouting(bool verbose, const std::filesystem::path& logFile) {
        std::fflush(stdout);
        std::fflush(stderr);
        restoreOut_ = ::dup(STDOUT_FILENO);
        restoreErr_ = ::dup(STDERR_FILENO);
        const int out = ::dup(STDOUT_FILENO);
        const int err = ::dup(STDERR_FILENO);
        lines_ = out >= 0 ? ::fdopen(out, "w") : nullptr;
        errors_ = err >= 0 ? ::fdopen(err, "w") : nullptr;
        if (restoreOut_ < 0 || restoreErr_ < 0 || lines_ == nullptr || errors_ == nullptr) return;
        if (!verbose) {
            std::error_code ignored;
            std::filesystem::create_directories(logFile.parent_path(), ignored);
            const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (log >= 0) {
                logFile_ = logFile;
                const bool routed = ::dup2(log, STDOUT_FILENO) >= 0 && ::dup2(log, STDERR_FILENO) >= 0;
                ::close(log);
                // The developer's lines belong in the log file too.
                if (routed) Log::SetAppLoggerEnabled(true);
                ready_ = routed;
                return;
            }
            std::fprintf(errors_, "companion: cannot write the log %s; the app's log goes to standard error\n",
                         logFile.c_str());
        }
        ready_ = ::dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
    }
    ~ConsoleRouting() {
        std::fflush(stdout);
        std::fflush(stderr);
        if (restoreOut_ >= 0) ::dup2(restoreOut_, STDOUT_FILENO);
        if (restoreErr_ >= 0) ::dup2(restoreErr_, STDERR_FILENO);
        if (restoreOut_ >= 0) ::close(restoreOut_);
        if (restoreErr_ >= 0) ::close(restoreErr_);
        if (lines_ != nullptr) std::fclose(lines_);
        if (errors_ != nullptr) std::fclose(errors_);
    }
    ConsoleRouting(const ConsoleRouting&) = delete;
    ConsoleRouting& operator=(const ConsoleRouting&) = delete;

    bool Ready() const { return ready_; }
    std::FILE* Lines() const { return lines_; }
    std::FILE* Errors() const { return errors_; }
    // Empty when the log goes to standard error.
    const std::filesystem::path& LogFile() const { return logFile_; }

private:
    int restoreOut_ = -1;
    int restoreErr_ = -1;
    std::FILE* lines_ = nullptr;
    std::FILE* errors_ = nullptr;
    std::filesystem::path logFile_;
    bool ready_ = false;
};

// The closing lines of a person's run: how to talk to the companion with their own voice.
void PrintHowToTalk(std::FILE* lines, const Options& options, const ConsoleRouting& routing) {
    const std::string profile = options.profile.empty() ? std::string("FILE") : options.profile;
    const std::string out = options.out.empty() ? std::string("DIR") : options.out;
    std::fprintf(lines,
                 "\nTo talk to the companion yourself:\n"
                 "  - on a machine with a display, run %s without --headless: its window opens; hold the speak\n"
                 "    button (or Space) while you speak\n"
                 "  - without a display, record a question (speak, then Ctrl+C) and give it with --say:\n"
                 "      arecord -f S16_LE -r 16000 -c 1 q.wav\n"
                 "      %s --headless --profile %s --say q.wav --out %s\n"
                 "  - or type it: %s --headless --profile %s --ask \"How are you?\" --out %s\n",
                 options.program.c_str(), options.program.c_str(), profile.c_str(), out.c_str(),
                 options.program.c_str(), profile.c_str(), out.c_str());
    if (!routing.LogFile().empty()) {
        std::fprintf(lines, "The app's own log of this run is %s (--verbose prints it here instead).\n",
                     routing.LogFile().c_str());
    }
    std::fflush(lines);
}

// The window. The app's own log goes where a headless run's goes (the terminal with --verbose);
// a window that cannot be opened is still said on the terminal.
int RunDesktop(const Options& options, const DeploymentSettings& settings) {
    const std::filesystem::path data =
        options.dataDirectory.empty() ? Settings::DefaultDirectory() : std::filesystem::path(options.dataDirectory);
    int status = 1;
    std::filesystem::path log;
    {
        // Made only once the display is there: a display that cannot be reached starts nothing.
        std::optional<ConsoleRouting> routing;
        DesktopRunOptions run;
        run.displayReached = [&]() -> std::FILE* {
            routing.emplace(options.verbose, data / "companion.log");
            return routing->Ready() ? routing->Errors() : nullptr;
        };
        status = RunDesktopApp({settings, options.dataDirectory, nullptr}, run);
        if (routing) log = routing->LogFile();
    }
    if (status == 0 && !log.empty()) std::fprintf(stderr, "companion: the app's log of this run is %s\n", log.c_str());
    return status;
}

// The app without a window: the start-up services alone.
// Its lines are for a person: the app's own log goes where a headless run's goes.
int RunStartUp(const Options& options, const DeploymentSettings& settings) {
    const std::filesystem::path data =
        options.dataDirectory.empty() ? Settings::DefaultDirectory() : std::filesystem::path(options.dataDirectory);
    ConsoleRouting routing(options.verbose, data / "companion.log");
    if (!routing.Ready()) {
        std::fprintf(stderr, "companion: cannot set up standard output\n");
        return 1;
    }
    std::FILE* lines = routing.Lines();
    AppRuntime runtime({settings, options.dataDirectory, nullptr});
    CompanionScene& components = runtime.Components();
    const bool ready = runtime.StepUntil(
        [&] {
            return components.Configuration->ApplicationServerConfigurationReady() &&
                   components.CloudSave->CloudSaveManagerReady();
        },
        std::chrono::duration<double>(options.startUpSeconds));
    if (ready) {
        const auto configuration = components.Configuration->ApplicationServerConfiguration();
        const std::string where = components.Geo->UserCountry().empty()
                                      ? std::string("country unknown")
                                      : "country \"" + components.Geo->UserCountry() + "\", continent \"" +
                                            components.Geo->Continent() + "\"";
        std::fprintf(lines,
                     "Start-up complete: signed in, configuration downloaded (speech region \"%s\", %d saved "
                     "questions), cloud store ready; %s.\n",
                     configuration->CognitiveConfiguration.CognitiveRegion.c_str(),
                     configuration->AplicationSettings.NumberOfSavedQuestions, where.c_str());
    } else {
        std::fprintf(
            lines, "Start-up did not complete within %.0f s: %s.\n", options.startUpSeconds,
            components.Authentication->AccessToken() ? "signed in, but no configuration arrived" : "not signed in");
    }
    std::fprintf(lines,
                 "There is no display for the desktop window. To talk to the companion, run\n"
                 "  companion --headless --profile FILE --say WAV [--say WAV ...] --out DIR\n"
                 "or type the questions with --ask TEXT in place of (or among) the --say WAV files.\n");
    if (!routing.LogFile().empty())
        std::fprintf(lines, "The app's own log of this run is %s.\n", routing.LogFile().c_str());
    runtime.Quit();
    return ready ? 0 : 1;
}

// The app without a window: an optional ui-script first (the wizard, say), then one spoken turn
// per --say WAV. A script that cannot be run stops with status 2, naming its line.
int RunHeadless(const Options& options, const DeploymentSettings& settings) {
    HeadlessSession::Options session;
    session.profile = options.profile;
    session.questions = options.asked;
    session.out = options.out;
    session.startUpLimit = std::chrono::duration<double>(options.startUpSeconds);
    session.turnLimit = std::chrono::duration<double>(options.turnSeconds);
    session.json = options.json;
    session.scripted = !options.uiScript.empty();
    std::vector<UiScriptAction> actions;
    if (session.scripted) {
        try {
            actions = UiScriptParser::Parse(ReadUiScript(options.uiScript));
        } catch (const UiScriptError& error) {
            std::fprintf(stderr, "companion: %s: %s\n", options.uiScript.c_str(), error.what());
            return 2;
        }
    }
    auto profile = HeadlessSession::Check(session);

    const std::filesystem::path data =
        options.dataDirectory.empty() ? Settings::DefaultDirectory() : std::filesystem::path(options.dataDirectory);
    ConsoleRouting routing(options.verbose, data / "companion.log");
    if (!routing.Ready()) {
        std::fprintf(stderr, "companion: cannot set up standard output\n");
        return 1;
    }
    std::FILE* lines = routing.Lines();
    std::FILE* errors = routing.Errors();
    int status = 1;
    {
        AppRuntime runtime({settings, options.dataDirectory, std::move(profile)});
        // Screenshots are what the window would show, drawn offscreen.
        Scene& scene = runtime.GetScene();
        runtime.HeadlessApplication().SetScreenshotWriter([&scene](const std::string& path) {
            return RenderSceneToPng(scene, path) ? ScreenshotResult::Saved : ScreenshotResult::Failed;
        });
        const auto script = [&]() -> int {
            // As a front-end would: the layout is computed after each frame, before the screen would
            // be drawn, so hit points and rectangles are those the screen shows.
            UiLayout::Apply(scene);
            UiScriptRunner runner(
                scene,
                [&runtime] {
                    runtime.Step();
                    UiLayout::Apply(runtime.GetScene());
                },
                &runtime.Application(),
                [&](const std::string& line) {
                    std::fprintf(lines, "%s\n", options.json ? line.c_str() : UiScriptRunner::PersonLine(line).c_str());
                    std::fflush(lines);
                });
            try {
                return runner.Run(actions).failed == 0 ? 0 : 1;
            } catch (const UiScriptError& error) {
                std::fprintf(errors, "companion: %s: %s\n", options.uiScript.c_str(), error.what());
                return 2;
            }
        };
        status = HeadlessSession::Run(runtime, session, lines, errors,
                                      session.scripted ? HeadlessSession::Script(script) : HeadlessSession::Script());
    }
    if (status != 0 && !routing.LogFile().empty()) {
        std::fprintf(errors, "companion: the app's log of this run is %s\n", routing.LogFile().c_str());
    }
    if (!options.json && !options.asked.empty()) PrintHowToTalk(lines, options, routing);
    return status;
}

}  // namespace
}  // namespace companion

int main(int argc, char** argv) {
    CLI::App app{
        "Companion: a hold-to-talk voice companion. Without --headless it runs the start-up and says how to "
        "talk to the companion; with --headless it answers WAV questions and tells what it heard and answered."};
    app.set_version_flag("--version", "companion " COMPANION_VERSION, "Print the version and exit");
    companion::Options options;
    companion::DeploymentSettings::AddFlags(app, options.deployment);
    auto* headless = app.add_flag(
        "--headless", options.headless,
        "Run the whole scene without a window: hold the speak button while each --say WAV "
        "plays, or type each --ask TEXT, write the answers to --out and tell what was heard and answered (--json: one "
        "JSON line per turn)");
    app.add_option("--profile", options.profile,
                   "Headless: the companion profile, a PlayerBotConfiguration in its stored JSON form (a regular file "
                   "of at most 1 MiB)")
        ->needs(headless);
    auto* say = app.add_option("--say", options.questions,
                               "Headless: a question as a WAV file (63 to 4096000 Hz); repeat for several turns")
                    ->needs(headless);
    auto* ask = app.add_option("--ask", options.typedQuestions,
                               "Headless: a question typed into the main screen's field and sent, as TEXT (at most 500 "
                               "characters); repeat for several turns, in order with --say")
                    ->needs(headless);
    app.add_option("--out", options.out, "Headless: folder for the companion's voice, turn-1.wav, turn-2.wav, ...")
        ->needs(headless);
    app.add_option("--start-up-seconds", options.startUpSeconds,
                   "How long to wait for sign-in, configuration and cloud store (default 30)")
        ->check(companion::NumberFlagRange(1, 3600, "seconds"));
    app.add_option("--turn-seconds", options.turnSeconds,
                   "Headless: how long one turn may take, from the press until the companion is silent (default 60)")
        ->check(companion::NumberFlagRange(1, 3600, "seconds"));
    app.add_option("--data-dir", options.dataDirectory,
                   "Where the app keeps its settings, session and embedded backend (default $XDG_DATA_HOME/companion)");
    app.add_option("--ui-script", options.uiScript,
                   "Headless: drive the scene with a script of UI actions by object path before the --say turns, and "
                   "report each expect (a regular file of at most 16 MiB; see docs/architecture.md)")
        ->needs(headless);
    app.add_flag(
        "--json", options.json,
        "Headless: print one JSON line per turn, scripted line and expect (for scripts) instead of lines for a "
        "person");
    app.add_flag("--verbose", options.verbose,
                 "Print the app's own log on standard error (otherwise it goes to companion.log in the data "
                 "folder)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and the like; every real usage error is an input error like the others: status 2,
        // one line.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
        std::fprintf(stderr, "companion: %s (see --help)\n", error.what());
        return 2;
    }
    // Installed or built, a headless turn without --profile talks to the sample companion that comes
    // with the app (share/companion/profile.json beside bin/); a ui-script without one starts from
    // the first-run wizard as before.
    if (options.headless && options.profile.empty() && options.uiScript.empty()) {
        if (const auto sample = companion::InstalledData::Find("profile.json")) options.profile = sample->string();
    }
    // The turns in the order their flags were given.
    {
        std::size_t spoken = 0, typed = 0;
        for (const CLI::Option* option : app.parse_order()) {
            if (option == say && spoken < options.questions.size()) {
                options.asked.push_back(companion::HeadlessSession::Question::Spoken(options.questions[spoken++]));
            } else if (option == ask && typed < options.typedQuestions.size()) {
                options.asked.push_back(companion::HeadlessSession::Question::Typed(options.typedQuestions[typed++]));
            }
        }
    }
    if (options.headless && options.uiScript.empty() &&
        (options.profile.empty() || options.asked.empty() || options.out.empty())) {
        std::fprintf(stderr,
                     "companion: --headless needs --profile FILE, at least one --say WAV or --ask TEXT and --out DIR, "
                     "or --ui-script FILE\n");
        return 2;
    }
    if (!options.asked.empty() && options.out.empty()) {
        std::fprintf(stderr, "companion: --say and --ask need --out DIR for the companion's voice\n");
        return 2;
    }
    if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') options.program = argv[0];
    // Every mode keeps its settings, session and log there: a file in its place, or on its way, is
    // said once, plainly, before anything starts (and before anything is created).
    if (!options.dataDirectory.empty()) {
        const std::filesystem::path data(options.dataDirectory);
        std::error_code failure;
        std::filesystem::path existing = data;
        while (!existing.empty() && !std::filesystem::exists(existing, failure)) existing = existing.parent_path();
        if (!existing.empty() && !std::filesystem::is_directory(existing, failure)) {
            if (existing == data) {
                std::fprintf(stderr, "companion: the data folder %s is a file, not a folder\n", data.c_str());
            } else {
                std::fprintf(stderr, "companion: the data folder %s cannot be made: %s is a file, not a folder\n",
                             data.c_str(), existing.c_str());
            }
            return 2;
        }
    }
    try {
        const auto settings = companion::DeploymentSettings::Load(options.deployment,
                                                                  companion::DeploymentSettings::ProcessEnvironment());
        if (options.headless) return companion::RunHeadless(options, settings);
        if (companion::DesktopDisplayPresent()) return companion::RunDesktop(options, settings);
        return companion::RunStartUp(options, settings);
    } catch (const companion::HeadlessInputError& error) {
        std::fprintf(stderr, "companion: %s\n", error.what());
        return 2;
    } catch (const companion::DeploymentSettingsError& error) {
        std::fprintf(stderr, "companion: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "companion: %s\n", error.what());
        return 1;
    }
}
