// The companion app's entry point: the command line, then the app in one of its two forms.
// `--headless` runs the whole scene without a window on WAV questions (HeadlessSession); without
// it the app opens the desktop window when there is a display (desktop/DesktopApp), and otherwise
// runs the start-up (sign-in, configuration, cloud store), says how far it got and how to talk to
// the companion headless, and stops.

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppRuntime.h"
#include "app/CompanionScene.h"
#include "app/DeploymentSettings.h"
#include "app/DeploymentSettingsError.h"
#include "app/HeadlessInputError.h"
#include "app/HeadlessSession.h"
#include "app/NumberFlagRange.h"
#include "app/UiScriptAction.h"
#include "app/UiScriptError.h"
#include "app/UiScriptParser.h"
#include "app/UiScriptRunner.h"
#include "config/CloudSaveManager.h"
#include "config/ConfigurationManager.h"
#include "config/GeoCountry.h"
#include "config/UserAutheticationService.h"
#include "app/HeadlessApplicationService.h"
#include "desktop/DesktopApp.h"
#include "desktop/ScreenshotWriter.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/UiLayout.h"

namespace companion {
namespace {

// What the command line fills in. The two time limits keep these defaults when their flags are
// absent, and the help texts in main repeat the numbers, so a change here has to be made there
// too. Strings left empty mean that the flag was not given; main and RunUiScript test for that.
struct Options {
    DeploymentSettings::Flags deployment;
    bool headless = false;
    std::string profile;
    std::vector<std::string> questions;
    std::string out;
    double startUpSeconds = 30.0;
    double turnSeconds = 60.0;
    std::string dataDirectory;
    std::string uiScript;
};

// The app without a window: the start-up services alone.
int RunStartUp(const Options& options, const DeploymentSettings& settings) {
    // The null profile means that no companion is loaded from a file: this form only brings the
    // services up.
    AppRuntime runtime({settings, options.dataDirectory, nullptr});
    CompanionScene& components = runtime.Components();
    // Both conditions have to hold at the same time. The downloaded configuration alone is not
    // enough, because the success message below also reports the cloud store as ready.
    const bool ready = runtime.StepUntil(
        [&] {
            return components.Configuration->ApplicationServerConfigurationReady() &&
                   components.CloudSave->CloudSaveManagerReady();
        },
        std::chrono::duration<double>(options.startUpSeconds));
    if (ready) {
        // The configuration is dereferenced only on this branch, after the wait has confirmed that
        // it arrived.
        const auto configuration = components.Configuration->ApplicationServerConfiguration();
        std::printf("Start-up complete: signed in, configuration downloaded (speech region \"%s\", %d saved "
                    "questions), cloud store ready; country \"%s\", continent \"%s\".\n",
                    configuration->CognitiveConfiguration.CognitiveRegion.c_str(),
                    configuration->AplicationSettings.NumberOfSavedQuestions, components.Geo->UserCountry().c_str(),
                    components.Geo->Continent().c_str());
    } else {
        // An access token separates the two ways to time out: with one, sign-in worked and
        // something after it did not finish; without one, sign-in itself is what is still open.
        std::printf("Start-up did not complete within %.0f s: %s.\n", options.startUpSeconds,
                    components.Authentication->AccessToken() ? "signed in, but no configuration arrived"
                                                             : "not signed in");
    }
    std::printf("There is no display for the desktop window. To talk to the companion, run\n"
                "  companion --headless --profile FILE --say WAV [--say WAV ...] --out DIR\n");
    runtime.Quit();
    // A script can tell the outcomes apart: 0 when everything came up within the limit, 1 when the
    // time ran out. The hint about the headless form is printed in both cases.
    return ready ? 0 : 1;
}

// Copies the options into a session, checks them, moves standard output aside and only then starts
// the app. The status is the one HeadlessSession::Run returns, or 1 when the output stream cannot
// be set up.
int RunHeadless(const Options& options, const DeploymentSettings& settings) {
    HeadlessSession::Options session;
    session.profile = options.profile;
    session.questions.assign(options.questions.begin(), options.questions.end());
    session.out = options.out;
    session.startUpLimit = std::chrono::duration<double>(options.startUpSeconds);
    session.turnLimit = std::chrono::duration<double>(options.turnSeconds);
    // Checked before the redirection and before the runtime exists, so an exception from here
    // reaches main with nothing started. The profile it returns is moved into the runtime below.
    auto profile = HeadlessSession::Check(session);

    // Standard output carries the turn lines and nothing else, so a script can read them: what the
    // app's console log would print there goes to standard error instead.
    std::fflush(stdout);
    // The duplicate has to be taken before dup2 below replaces descriptor 1; afterwards it is the
    // only way left to reach the original output. Descriptor 1 then stays on standard error until
    // the process ends.
    const int linesDescriptor = ::dup(STDOUT_FILENO);
    std::FILE* lines = linesDescriptor >= 0 ? ::fdopen(linesDescriptor, "w") : nullptr;
    if (lines == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "companion: cannot set up standard output\n");
        return 1;
    }
    int status = 1;
    {
        // The inner block ends the runtime before the stream is closed, so the stream outlives
        // everything that runs in the session.
        AppRuntime runtime({settings, options.dataDirectory, std::move(profile)});
        status = HeadlessSession::Run(runtime, session, lines, stderr);
    }
    std::fclose(lines);
    return status;
}

// Reads the whole script in binary mode, so line ends reach the parser unchanged. A file that
// cannot be opened throws, while an empty file gives an empty string, because the failed insertion
// marks the output stream and not the input.
std::string ReadUiScript(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) throw HeadlessInputError("cannot read the ui-script " + file);
    return text.str();
}

// The app without a window, driven by a ui-script: standard output carries one JSON line per
// expect and nothing else. A script that cannot be run stops with status 2, naming its line.
int RunUiScript(const Options& options, const DeploymentSettings& settings) {
    // Parsing comes first, so a malformed script ends with status 2 before any output is
    // redirected. An unreadable file is not caught here: its HeadlessInputError goes on to main,
    // which also answers 2.
    std::vector<UiScriptAction> actions;
    try {
        actions = UiScriptParser::Parse(ReadUiScript(options.uiScript));
    } catch (const UiScriptError& error) {
        std::fprintf(stderr, "companion: %s: %s\n", options.uiScript.c_str(), error.what());
        return 2;
    }
    // Unlike the WAV form, a script may run without a profile; the runtime then gets null.
    auto profile = options.profile.empty() ? nullptr : HeadlessSession::ReadProfile(options.profile);

    std::fflush(stdout);
    // The same swap as in RunHeadless: keep the original output under a new descriptor, then point
    // descriptor 1 at standard error.
    const int linesDescriptor = ::dup(STDOUT_FILENO);
    std::FILE* lines = linesDescriptor >= 0 ? ::fdopen(linesDescriptor, "w") : nullptr;
    if (lines == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "companion: cannot set up standard output\n");
        return 1;
    }
    // Starts at 2 so that a UiScriptError thrown in the middle of the run, caught below, leaves
    // that status standing. A finished run overwrites it: no failures give 0, two failures give 1.
    int status = 2;
    {
        AppRuntime runtime({settings, options.dataDirectory, std::move(profile)});
        // Screenshots are what the window would show, drawn offscreen.
        Scene& scene = runtime.GetScene();
        // The writer holds a reference to the scene, which the runtime provides, so it must not be
        // called once the runtime is gone.
        runtime.HeadlessApplication().SetScreenshotWriter([&scene](const std::string& path) {
            return RenderSceneToPng(scene, path) ? ScreenshotResult::Saved : ScreenshotResult::Failed;
        });
        // As a front-end would: the layout is computed before each frame, so hit points are real.
        UiScriptRunner runner(
            runtime.GetScene(),
            [&runtime] {
                UiLayout::Apply(runtime.GetScene());
                runtime.Step();
            },
            &runtime.Application(),
                              [lines](const std::string& line) {
                                  std::fprintf(lines, "%s\n", line.c_str());
                                  // Flushed line by line, so a program reading through a pipe sees
                                  // each result when it is produced and not when the buffer fills.
                                  std::fflush(lines);
                              });
        try {
            status = runner.Run(actions).failed == 0 ? 0 : 1;
        } catch (const UiScriptError& error) {
            std::fprintf(stderr, "companion: %s: %s\n", options.uiScript.c_str(), error.what());
        }
        // Placed after the catch so that a script that stops with a UiScriptError shuts the app
        // down in the same way as one that finishes.
        runtime.Quit();
    }
    std::fclose(lines);
    return status;
}

}  // namespace
}  // namespace companion

// Registers the flags, parses them, checks the combination, loads the settings and picks one form
// of the app. Wrong usage, input or settings end with 2; any other exception derived from
// std::exception ends with 1.
int main(int argc, char** argv) {
    CLI::App app{"Companion: a hold-to-talk voice companion. Without --headless it runs the start-up and says how to "
                 "talk to the companion; with --headless it answers WAV questions and prints one JSON line per turn."};
    companion::Options options;
    companion::DeploymentSettings::AddFlags(app, options.deployment);
    // The returned pointer is kept so that the options below can require this flag through
    // needs().
    auto* headless = app.add_flag("--headless", options.headless,
                                  "Run the whole scene without a window: hold the speak button while each --say WAV "
                                  "plays, write the answers to --out and print one JSON line per turn");
    app.add_option("--profile", options.profile,
                   "Headless: the companion profile, a PlayerBotConfiguration in its stored JSON form (a regular file "
                   "of at most 1 MiB)")
        ->needs(headless);
    app.add_option("--say", options.questions,
                   "Headless: a question as a WAV file (63 to 4096000 Hz); repeat for several turns")
        ->needs(headless);
    app.add_option("--out", options.out, "Headless: folder for the companion's voice, turn-1.wav, turn-2.wav, ...")
        ->needs(headless);
    // Not tied to --headless, because the form without a window or a session waits by the same
    // limit.
    app.add_option("--start-up-seconds", options.startUpSeconds,
                   "How long to wait for sign-in, configuration and cloud store (default 30)")
        ->check(companion::NumberFlagRange(1, 3600, "seconds"));
    app.add_option("--turn-seconds", options.turnSeconds,
                   "Headless: how long one turn may take, from the press until the companion is silent (default 60)")
        ->check(companion::NumberFlagRange(1, 3600, "seconds"));
    app.add_option("--data-dir", options.dataDirectory,
                   "Where the app keeps its settings, session and embedded backend (default $XDG_DATA_HOME/companion)");
    // excludes() looks the other option up by name, so --say has to be registered before this one.
    app.add_option("--ui-script", options.uiScript,
                   "Headless: drive the scene with a script of UI actions by object path and print one JSON line per "
                   "expect (see docs/architecture.md)")
        ->needs(headless)
        ->excludes("--say");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and the like; every real usage error is an input error like the others: status 2,
        // one line.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
        std::fprintf(stderr, "companion: %s (see --help)\n", error.what());
        return 2;
    }
    // Checked by hand because the three options are required only without a script. For example,
    // --headless with --profile and --say but no --out stops here, while --headless with
    // --ui-script passes with none of them.
    if (options.headless && options.uiScript.empty() &&
        (options.profile.empty() || options.questions.empty() || options.out.empty())) {
        std::fprintf(stderr, "companion: --headless needs --profile FILE, at least one --say WAV and --out DIR\n");
        return 2;
    }
    try {
        const auto settings =
            companion::DeploymentSettings::Load(options.deployment, companion::DeploymentSettings::ProcessEnvironment());
        // Tested before the plain headless form: --ui-script requires --headless, so both
        // conditions hold for a script, and the other order would send it to RunHeadless without
        // questions.
        if (!options.uiScript.empty()) return companion::RunUiScript(options, settings);
        if (options.headless) return companion::RunHeadless(options, settings);
        // Reached only without --headless. The display is asked for first, and the start-up report
        // is what remains when there is none.
        if (companion::DesktopDisplayPresent()) return companion::RunDesktopApp({settings, options.dataDirectory, nullptr});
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
