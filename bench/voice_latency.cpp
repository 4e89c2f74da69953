// Release of the speak button to the answer's first audible sample, in the app's window against a
// bare SDL program in the same run, on SDL's disk audio driver (no sound card needed):
//   voice_latency [--turns N] [--periods 256,512,1024]
// (--benchmark_min_time, as CI passes it, runs one turn at the speaker's own period.)
// Started without a display it runs itself on a virtual one (tests/desktop/with-xvfb.sh).
//
// A "user" thread pushes the release (Space up) at a moment of its own, as the system would; the
// device's pulls are timed where SDL's disk driver writes them (this program's fwrite stands in
// for the C library's and notes the time of every write to the playback file, then writes it as
// usual). A sample is audible when the pull that carries it is written, plus its place in the pull;
// audible means above -60 dBFS.
// - window: the whole app (embedded backend, pocketsphinx, flite): Space held while the bundled
//   question plays into SDL's capture, then released; the answer is stopped once heard.
// - bare, playback: a program that opens the playback device as the app's speaker does (same rate,
//   format and period), waits for the release and queues the app's answer at once.
// - bare, capture: the same, but it first waits for the capture period in progress, as any program
//   that keeps the words up to the release must (the capture device opened as the app's
//   microphone opens it).
// - in it: the window's own release to the recognized text, to the synthesis's first block (an
//   English answer is streamed) and to the answer's voice starting (Play).
// - headless app: the same question through `companion --headless` (its microphone is the WAV
//   file in engine time, and it has no device), release to Play as it reports it.
// Each is given as median and 90th percentile over the turns (the first turn is a warm-up and not
// counted), for each speaker period.
#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapters/sdl/SdlAudioSink.h"
#include "adapters/sdl/SdlMicrophone.h"
#include "app/CompanionScene.h"
#include "app/TimedSpeechSynthesizerFactory.h"
#include "config/ConfigurationManager.h"
#include "desktop/DesktopApp.h"
#include "headless/HeadlessSession.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/ui/Button.h"
#include "settings/DeploymentSettings.h"
#include "speech/SpeechToText.h"
#include "speech/TextToSpeech.h"
#include "tests/desktop/OnVirtualDisplay.h"
#include "wizard/BotConfigurationMenuController.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kAudible = 0.001f;  // -60 dBFS
// The release falls anywhere within this many microseconds, more than a frame and than the
// longest device period, so it meets the frame and the pulls at every phase.
constexpr unsigned kReleaseSpread = 50'000;

// Every write SDL's disk driver makes to the playback file: when, and where its first audible
// sample lies (-1: none).
struct Pull {
    Clock::time_point at;
    long firstAudible;
};

class PullLog {
public:
    void Watch(const std::filesystem::path& file) {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0) {
            device_.store(info.st_dev);
            inode_.store(info.st_ino);
        }
    }
    bool IsPlayback(FILE* stream) const {
        if (inode_.load() == 0 || stream == nullptr) return false;
        struct stat info {};
        return ::fstat(::fileno(stream), &info) == 0 && info.st_ino == inode_.load() && info.st_dev == device_.load();
    }
    void Add(const void* data, std::size_t bytes) {
        const auto at = Clock::now();
        const auto* samples = static_cast<const float*>(data);
        long first = -1;
        for (std::size_t i = 0; i < bytes / sizeof(float); ++i) {
            if (std::abs(samples[i]) > kAudible) {
                first = static_cast<long>(i);
                break;
            }
        }
        std::lock_guard lock(mutex_);
        pulls_.push_back({at, first});
    }
    // The moment the first audible sample after `from` was written, at `rate` frames a second.
    std::optional<Clock::time_point> FirstAudibleAfter(Clock::time_point from, int rate) const {
        std::lock_guard lock(mutex_);
        for (const Pull& pull : pulls_) {
            if (pull.at < from || pull.firstAudible < 0) continue;
            return pull.at + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(static_cast<double>(pull.firstAudible) / rate));
        }
        return std::nullopt;
    }

private:
    std::atomic<dev_t> device_{0};
    std::atomic<ino_t> inode_{0};
    mutable std::mutex mutex_;
    std::vector<Pull> pulls_;
};

PullLog& Pulls() {
    static PullLog log;
    return log;
}

}  // namespace

// The C library's fwrite, seen first by SDL (which writes the disk driver's file with it).
extern "C" size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    using Fwrite = size_t (*)(const void*, size_t, size_t, FILE*);
    static const auto real = reinterpret_cast<Fwrite>(::dlsym(RTLD_NEXT, "fwrite"));
    if (Pulls().IsPlayback(stream)) Pulls().Add(data, size * count);
    return real(data, size, count, stream);
}

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
    double median = 0, p90 = 0;
    std::size_t count = 0;
};

Spread Of(std::vector<double> values) {
    Spread s;
    s.count = values.size();
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        const double index = q * static_cast<double>(values.size() - 1);
        const auto low = static_cast<std::size_t>(std::floor(index));
        const auto high = std::min(low + 1, values.size() - 1);
        return values[low] + (values[high] - values[low]) * (index - static_cast<double>(low));
    };
    s.median = at(0.5);
    s.p90 = at(0.9);
    return s;
}

// The user's release: Space up, pushed from a thread of its own after `delay`; the future gives
// the moment it was pushed. The window's frames go on meanwhile, as they would for a person.
std::future<Clock::time_point> ReleaseLater(std::chrono::microseconds delay) {
    auto released = std::make_shared<std::promise<Clock::time_point>>();
    auto when = released->get_future();
    std::thread([released, delay] {
        std::this_thread::sleep_for(delay);
        SDL_Event event{};
        event.type = SDL_KEYUP;
        event.key.keysym.sym = SDLK_SPACE;
        event.key.state = SDL_RELEASED;
        const auto at = Clock::now();
        SDL_PushEvent(&event);
        released->set_value(at);
    }).detach();
    return when;
}

// The same, waited for (the bare program has no frames to run meanwhile).
Clock::time_point ReleaseAfter(std::chrono::microseconds delay) { return ReleaseLater(delay).get(); }

struct Answer {
    std::vector<float> samples;
    int rate = 0;
};

struct WindowRun {
    std::vector<double> releaseToAudible, releaseToPlay, releaseToText, synthesisStart, synthesisFirst, synthesisEnd;
    std::vector<Answer> answers;
    int failed = 0;
    int early = 0;
};

WindowRun RunWindow(int period, int turns, double questionSeconds, const std::filesystem::path& data) {
    WindowRun result;
    companion::DeploymentSettings::Flags flags;
    const auto settings =
        companion::DeploymentSettings::Load(flags, [](const std::string&) { return std::optional<std::string>(); });
    companion::AppRuntime::Options options{settings, data, companion::HeadlessSession::ReadProfile(COMPANION_PROFILE)};
    enum class Step { Starting, Idle, Holding, Releasing, Answering } step = Step::Starting;
    std::future<Clock::time_point> release;
    std::mt19937 random(period);
    Clock::time_point pressedAt{}, releasedAt{}, idleSince{};
    std::atomic<std::int64_t> playedAt{0}, heardAt{0};
    std::atomic<bool> announced{false};
    std::optional<companion::Subscription> played, heard, whole;
    int turn = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60 + turns * 20);
    companion::DesktopRunOptions run;
    run.speakerPeriodFrames = period;
    run.afterFrame = [&](companion::DesktopSession& session) {
        if (Clock::now() > deadline) return false;
        companion::CompanionScene& app = session.runtime.Components();
        const bool idle = !app.Voice->IsPlaying() &&
                          app.TextToSpeech->TextToSpeachState() == companion::TextToSpeachState::NotStarted;
        switch (step) {
            case Step::Starting: {
                companion::SceneObject* ava = session.runtime.GetScene().FindObject("Ava");
                if (app.Wizard->IsMenuVisible() || app.Configuration->PlayerBotConfiguration() == nullptr ||
                    ava == nullptr || !ava->ActiveInHierarchy())
                    return true;
                if (companion::SceneObject* welcome =
                        companion::FindObjectByPath(session.runtime.GetScene(), "Canvas/InitialTutorial/Panel");
                    welcome != nullptr && welcome->ActiveInHierarchy()) {
                    companion::FindObjectByPath(*welcome, "CloseInitialTutorialButton")
                        ->GetComponent<companion::Button>()
                        ->Click();
                    return true;
                }
                played = app.TextToSpeech->OnPlayingSoundStarted.Subscribe(
                    [&] { playedAt.store(Clock::now().time_since_epoch().count()); });
                // A streamed line's clip is whole once its length is announced.
                whole = app.TextToSpeech->OnTextConvertedToSpeach.Subscribe([&](float) { announced.store(true); });
                heard = app.SpeechToText->OnSpeechToTextCompleted.Subscribe(
                    [&](const std::string&) { heardAt.store(Clock::now().time_since_epoch().count()); });
                step = Step::Idle;
                idleSince = Clock::now();
                return true;
            }
            case Step::Idle: {
                if (!idle) idleSince = Clock::now();
                if (Clock::now() - idleSince < std::chrono::milliseconds(300)) return true;
                if (turn == turns + 1) return false;
                SDL_Event press{};
                press.type = SDL_KEYDOWN;
                press.key.keysym.sym = SDLK_SPACE;
                press.key.state = SDL_PRESSED;
                SDL_PushEvent(&press);
                pressedAt = Clock::now();
                step = Step::Holding;
                return true;
            }
            case Step::Holding:
                // Released as the question ends, before the recognizer would hear its end in the
                // silence after it; at a moment of the user's own, not the frame's.
                if (Clock::now() - pressedAt < std::chrono::duration<double>(questionSeconds)) return true;
                playedAt.store(0);
                heardAt.store(0);
                announced.store(false);
                release = ReleaseLater(std::chrono::microseconds(30000 + random() % kReleaseSpread));
                step = Step::Releasing;
                return true;
            case Step::Releasing:
                if (release.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
                releasedAt = release.get();
                step = Step::Answering;
                [[fallthrough]];
            case Step::Answering: {
                const auto audible = Pulls().FirstAudibleAfter(releasedAt, 22050);
                const std::int64_t play = playedAt.load();
                if ((!audible || play == 0 || !announced.load()) &&
                    Clock::now() - releasedAt < std::chrono::seconds(10))
                    return true;
                if (play != 0 && Clock::time_point(Clock::duration(play)) < releasedAt) {
                    // The recognizer heard the end before the release: not a turn of this measure.
                    ++result.early;
                } else if (audible && play != 0 && app.Voice->clip != nullptr) {
                    const int rate = app.Voice->clip->Frequency();
                    const auto exact = Pulls().FirstAudibleAfter(releasedAt, rate);
                    if (turn > 0) {
                        result.releaseToAudible.push_back(Ms(*exact - releasedAt));
                        result.releaseToPlay.push_back(Ms(Clock::time_point(Clock::duration(play)) - releasedAt));
                        if (const std::int64_t text = heardAt.load(); text != 0)
                            result.releaseToText.push_back(Ms(Clock::time_point(Clock::duration(text)) - releasedAt));
                        const auto& synthesis = session.runtime.SynthesisTimes();
                        if (synthesis.LastStarted() > releasedAt) {
                            result.synthesisStart.push_back(Ms(synthesis.LastStarted() - releasedAt));
                            if (synthesis.LastFirstBlock() > releasedAt)
                                result.synthesisFirst.push_back(Ms(synthesis.LastFirstBlock() - releasedAt));
                            result.synthesisEnd.push_back(Ms(synthesis.LastCompleted() - releasedAt));
                        }
                    }
                    const auto clip = app.Voice->clip->Data();
                    result.answers.push_back({{clip.begin(), clip.end()}, rate});
                } else if (turn > 0) {
                    ++result.failed;
                }
                app.TextToSpeech->StopSpeakingAsync().Forget();
                ++turn;
                idleSince = Clock::now();
                step = Step::Idle;
                return true;
            }
        }
        return true;
    };
    companion::RunDesktopApp(options, run);
    played.reset();
    heard.reset();
    whole.reset();
    std::filesystem::remove_all(data);
    return result;
}

struct BareRun {
    std::vector<double> playback, capture;
};

class CaptureWait {
public:
    static void Captured(void* self, Uint8*, int) {
        auto& wait = *static_cast<CaptureWait*>(self);
        {
            std::lock_guard lock(wait.mutex_);
            ++wait.periods_;
        }
        wait.changed_.notify_all();
    }
    void NextPeriod() {
        std::unique_lock lock(mutex_);
        const auto before = periods_;
        changed_.wait_for(lock, companion::SdlMicrophone::CatchUpBound, [&] { return periods_ != before; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t periods_ = 0;
};

BareRun RunBare(int period, int turns, const std::vector<Answer>& answers) {
    BareRun result;
    if (answers.empty()) return result;
    SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_AUDIO);
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, 64, 64, 0);
    SDL_AudioSpec wanted{};
    wanted.freq = answers.front().rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = static_cast<Uint16>(period);
    const SDL_AudioDeviceID speaker = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    CaptureWait capture;
    SDL_AudioSpec heard{};
    heard.freq = 16000;
    heard.format = AUDIO_F32SYS;
    heard.channels = 1;
    heard.samples = companion::SdlMicrophone::CapturePeriodFrames;
    heard.callback = &CaptureWait::Captured;
    heard.userdata = &capture;
    const SDL_AudioDeviceID microphone = SDL_OpenAudioDevice(nullptr, 1, &heard, nullptr, 0);
    SDL_PauseAudioDevice(speaker, 0);
    SDL_PauseAudioDevice(microphone, 0);
    std::mt19937 random(period + 1);
    for (int trial = 0; trial <= 2 * turns + 1; ++trial) {
        const Answer& answer = answers[static_cast<std::size_t>(trial / 2) % answers.size()];
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        const auto releasedAt = ReleaseAfter(std::chrono::microseconds(random() % kReleaseSpread));
        SDL_Event event;
        while (SDL_WaitEvent(&event) != 0 && event.type != SDL_KEYUP) {}
        const bool withCapture = trial % 2 == 1;
        if (withCapture) capture.NextPeriod();
        SDL_QueueAudio(speaker, answer.samples.data(), static_cast<Uint32>(answer.samples.size() * sizeof(float)));
        std::optional<Clock::time_point> audible;
        const auto until = Clock::now() + std::chrono::seconds(3);
        while (!(audible = Pulls().FirstAudibleAfter(releasedAt, answer.rate)) && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        SDL_ClearQueuedAudio(speaker);
        if (audible && trial >= 2)
            (withCapture ? result.capture : result.playback).push_back(Ms(*audible - releasedAt));
    }
    SDL_CloseAudioDevice(microphone);
    SDL_CloseAudioDevice(speaker);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_AUDIO);
    return result;
}

void Print(const char* what, const std::vector<double>& values) {
    const Spread s = Of(values);
    std::printf("  %-34s median %6.1f ms   p90 %6.1f ms   (n=%zu)\n", what, s.median, s.p90, s.count);
}

// The headless app's own timing of the same question: its microphone is the WAV file, in engine
// time, so nothing waits for a capture device there.
std::vector<double> HeadlessTurns(int turns, const std::filesystem::path& folder) {
    std::string command = std::string("'") + COMPANION_APP + "' --headless --json --profile '" + COMPANION_PROFILE +
                          "' --data-dir '" + (folder / "headless-data").string() + "' --out '" +
                          (folder / "headless").string() + "'";
    for (int i = 0; i <= turns; ++i) command += std::string(" --say '") + COMPANION_QUESTION + "'";
    std::vector<double> values;
    FILE* out = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (out == nullptr) return values;
    char line[4096];
    bool first = true;
    while (std::fgets(line, sizeof line, out) != nullptr) {
        const char* at = std::strstr(line, "\"release_to_first_audio\":");
        if (at == nullptr) continue;
        if (!first) values.push_back(std::atof(at + std::strlen("\"release_to_first_audio\":")));
        first = false;
    }
    ::pclose(out);
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    int turns = 12;
    std::vector<int> periods{256, 512, 1024};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--turns" && i + 1 < argc) {
            turns = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--periods" && i + 1 < argc) {
            periods.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) periods.push_back(std::atoi(item.c_str()));
        } else if (arg.rfind("--benchmark_min_time", 0) == 0) {
            // The short pass of CI, which only proves that the program still runs.
            turns = 1;
            periods = {companion::SdlAudioSink::DefaultPeriodFrames};
        } else if (arg.rfind("--benchmark", 0) != 0) {
            std::fprintf(stderr, "usage: voice_latency [--turns N] [--periods 256,512,1024]\n");
            return 2;
        }
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("companion-voice-latency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto capture = folder / "capture.raw";
    const auto playback = folder / "playback.raw";
    const std::string convert = "sox '" + std::string(COMPANION_QUESTION) +
                                "' -t raw -e floating-point -b 32 -r 16000 -c 1 '" + capture.string() + "' 2>/dev/null";
    if (std::system(convert.c_str()) != 0) {
        std::fprintf(stderr, "voice_latency: sox could not convert %s\n", COMPANION_QUESTION);
        return 1;
    }
    const double questionSeconds = static_cast<double>(std::filesystem::file_size(capture)) / (4.0 * 16000.0);
    std::ofstream(playback).flush();
    Pulls().Watch(playback);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", capture.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", playback.c_str(), 1);

    std::printf("release to the answer's first audible sample, %d turns per period\n", turns);
    Print("headless app (release to Play)", HeadlessTurns(turns, folder));
    for (const int period : periods) {
        const WindowRun window = RunWindow(period, turns, questionSeconds, folder / "data");
        const BareRun bare = RunBare(period, turns, window.answers);
        const int rate = window.answers.empty() ? 22050 : window.answers.front().rate;
        std::printf(
            "speaker period %d frames (%.1f ms at the answers' %d Hz); %d turns unanswered, %d answered before the "
            "release\n",
            period, period * 1000.0 / rate, rate, window.failed, window.early);
        Print("window", window.releaseToAudible);
        Print("bare SDL, capture then playback", bare.capture);
        Print("bare SDL, playback only", bare.playback);
        Print("  in it: release to the text", window.releaseToText);
        Print("  in it: release to synthesis asked", window.synthesisStart);
        Print("  in it: release to first block made", window.synthesisFirst);
        Print("  in it: release to synthesis done", window.synthesisEnd);
        Print("  in it: release to Play", window.releaseToPlay);
        std::printf("  window - bare (capture then playback): %+.1f ms at the median\n",
                    Of(window.releaseToAudible).median - Of(bare.capture).median);
        std::printf("  Play to audible, window - bare playback: %+.1f ms at the median\n",
                    Of(window.releaseToAudible).median - Of(window.releaseToPlay).median - Of(bare.playback).median);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
