// The whole app in a real window on a virtual display, against the embedded backend, with SDL's
// disk audio driver standing in for the sound card: capture reads a raw file made from the bundled
// question, playback writes a raw file. Space held while the question plays gets a spoken answer.
#include "desktop/DesktopApp.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adapters/sdl/SdlAudioSink.h"
#include "app/CompanionScene.h"
#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "conversation/ChatGenerator.h"
#include "conversation/ConversationController.h"
#include "conversation/SpeechButton.h"
#include "desktop/DesktopFont.h"
#include "desktop/DesktopWindow.h"
#include "headless/HeadlessSession.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "settings/DeploymentSettings.h"
#include "speech/TextToSpeech.h"
#include "speech/TextToSpeechRequest.h"
#include "tests/desktop/Ocr.h"
#include "tests/desktop/OnVirtualDisplay.h"
#include "tests/desktop/PlayedClips.h"
#include "tests/headless/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"
#include "wizard/BotConfigurationMenuController.h"

namespace companion::test {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<float> ReadRaw(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<float> samples;
    float sample = 0.0f;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    return samples;
}

float Loudest(const std::vector<float>& samples) {
    float loudest = 0.0f;
    for (float s : samples) loudest = std::max(loudest, std::abs(s));
    return loudest;
}

void PushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

class DesktopAppTest : public ::testing::Test {
protected:
    // Held to the end of the program, so SDL keeps its X libraries loaded while the leak checker
    // looks (the app's own start and stop of the video subsystem then only counts up and down).
    static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }

    AppRuntime::Options Options() {
        DeploymentSettings::Flags flags;
        const auto settings =
            DeploymentSettings::Load(flags, [](const std::string&) { return std::optional<std::string>(); });
        return {settings, directory.Path() / "data", HeadlessSession::ReadProfile(COMPANION_PROFILE)};
    }
    static bool Ready(DesktopSession& session) {
        SceneObject* ava = session.runtime.GetScene().FindObject("Ava");
        const CompanionScene& app = session.runtime.Components();
        return !app.Wizard->IsMenuVisible() && app.Configuration->PlayerBotConfiguration() != nullptr &&
               ava != nullptr && ava->ActiveInHierarchy();
    }
    bool DrewText(DesktopSession& session, const std::string& text) {
        for (const auto& drawn : session.window.Canvas().Drawer().DrawnTexts()) {
            if (drawn.text.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // SDL's disk driver for the sound card: capture reads `in` (silence when it is missing), playback
    // writes `out`.
    static void DiskAudioFiles(const std::filesystem::path& in, const std::filesystem::path& out) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    }

    TemporaryDirectory directory;
};

TEST_F(DesktopAppTest, HeldSpaceWhileTheQuestionPlaysGetsASpokenAnswer) {
    const auto in = directory.Path() / "capture.raw";
    const auto out = directory.Path() / "playback.raw";
    const std::string convert = "sox '" + std::string(COMPANION_QUESTION) +
                                "' -t raw -e floating-point -b 32 -r 16000 -c 1 '" + in.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    const double questionSeconds = static_cast<double>(std::filesystem::file_size(in)) / (4.0 * 16000.0);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);

    enum class Step { Starting, Holding, Answering } step = Step::Starting;
    Clock::time_point pressedAt{}, releasedAt{};
    const auto deadline = Clock::now() + std::chrono::seconds(100);
    bool sawMain = false, sawListening = false, spoke = false;
    std::string heard;
    std::string failure;
    DesktopRunOptions run;
    run.afterFrame = [&](DesktopSession& session) {
        if (Clock::now() > deadline) {
            failure = "timed out in step " + std::to_string(static_cast<int>(step));
            return false;
        }
        switch (step) {
            case Step::Starting:
                if (!Ready(session)) return true;
                // A first start shows the welcome panel over the avatar; the user closes it.
                if (SceneObject* welcome = FindObjectByPath(session.runtime.GetScene(), "Canvas/InitialTutorial/Panel");
                    welcome != nullptr && welcome->ActiveInHierarchy()) {
                    FindObjectByPath(*welcome, "CloseInitialTutorialButton")->GetComponent<Button>()->Click();
                    return true;
                }
                {
                    // The main screen: the avatar stands above the speak button.
                    const auto shot = directory.Path() / "main.png";
                    EXPECT_TRUE(session.window.SaveScreenshot(shot));
                    if (const char* keep = std::getenv("DESKTOP_TEST_SHOTS")) {
                        std::filesystem::copy_file(shot, std::filesystem::path(keep) / "app-main.png",
                                                   std::filesystem::copy_options::overwrite_existing);
                    }
                    int width = 0, height = 0;
                    const auto pixels = session.window.Capture(width, height);
                    const auto count = [&](auto match) {
                        int n = 0;
                        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
                            n += match(pixels[i], pixels[i + 1], pixels[i + 2]) ? 1 : 0;
                        return n;
                    };
                    // Ava's purple top, and the speak button's idle blue.
                    const int avatar =
                        count([](int r, int g, int b) { return r > 120 && r < 160 && g < 90 && b > 150; });
                    const int button =
                        count([](int r, int g, int b) { return r < 60 && g > 110 && g < 150 && b > 160; });
                    sawMain = avatar > width * height / 100 && button > width * height / 100;
                }
                PushKey(SDL_KEYDOWN, SDLK_SPACE);
                pressedAt = Clock::now();
                step = Step::Holding;
                return true;
            case Step::Holding:
                if (!sawListening && Clock::now() - pressedAt > std::chrono::seconds(1)) {
                    // While held, the speak button shows the listening red.
                    int width = 0, height = 0;
                    const auto pixels = session.window.Capture(width, height);
                    int red = 0;
                    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
                        // The listening red, as drawn while held (a little darker).
                        red += pixels[i] > 160 && pixels[i + 1] > 40 && pixels[i + 1] < 100 && pixels[i + 2] > 30 &&
                               pixels[i + 2] < 80;
                    }
                    sawListening = red > width * height / 100;
                    if (const char* keep = std::getenv("DESKTOP_TEST_SHOTS")) {
                        session.window.SaveScreenshot(std::filesystem::path(keep) / "app-listening.png");
                    }
                }
                if (Clock::now() - pressedAt < std::chrono::duration<double>(questionSeconds + 1.5)) return true;
                PushKey(SDL_KEYUP, SDLK_SPACE);
                releasedAt = Clock::now();
                step = Step::Answering;
                return true;
            case Step::Answering: {
                const bool playing = session.runtime.Components().Voice->IsPlaying();
                if (playing) spoke = true;
                heard = session.runtime.Components().Chat->LastUserQuestion().content;
                // Done once the voice has played and finished, and its sound has reached the file.
                return !(spoke && !playing && Clock::now() - releasedAt > std::chrono::seconds(1));
            }
        }
        return true;
    };
    EXPECT_EQ(RunDesktopApp(Options(), run), 0);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(sawMain);
    EXPECT_TRUE(sawListening);
    EXPECT_TRUE(spoke);
    // The question reached the chat through SDL's capture and the recogniser.
    EXPECT_NE(heard.find("weather"), std::string::npos) << heard;
    const auto played = ReadRaw(out);
    // The answer, not silence, went out through SDL's playback.
    EXPECT_GT(Loudest(played), 0.05f);
    // The window's session wrote the chat history when it quit.
    EXPECT_TRUE(std::filesystem::exists(directory.Path() / "data"));
}

// Ten answers in the window, spoken by the app's voice onto SDL's disk driver: every pull the device
// makes while an answer sounds finds a full period queued, so nothing of the voice is padded with
// silence and every sample arrives in order.
TEST_F(DesktopAppTest, TenAnswersPlayWithoutAPaddedDevicePull) {
    const auto out = directory.Path() / "playback.raw";
    DiskAudioFiles(directory.Path() / "capture.raw", out);
    const std::vector<std::string> answers{"Hello!",
                                           "I hope it is a sunny day where you are.",
                                           "Yes.",
                                           "Tell me more about it, I would love to hear what happened next.",
                                           "That sounds lovely, Ana.",
                                           "Hmm.",
                                           "What would you like to talk about today?",
                                           "Okay!",
                                           "I am always happy to listen to you.",
                                           "Goodbye for now, see you soon."};
    std::vector<std::vector<float>> played;  // each clip as the sink was given it
    const AudioClip* lastClip = nullptr;
    std::size_t asked = 0;
    std::optional<Clock::time_point> doneAt;
    std::string failure;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    DesktopRunOptions run;
    run.afterFrame = [&](DesktopSession& session) {
        if (Clock::now() > deadline) {
            failure = "timed out after " + std::to_string(played.size()) + " clips";
            return false;
        }
        if (!Ready(session)) return true;
        CompanionScene& app = session.runtime.Components();
        if (SceneObject* welcome = FindObjectByPath(session.runtime.GetScene(), "Canvas/InitialTutorial/Panel");
            welcome != nullptr && welcome->ActiveInHierarchy()) {
            FindObjectByPath(*welcome, "CloseInitialTutorialButton")->GetComponent<Button>()->Click();
            return true;
        }
        // Whatever the voice plays is recorded, a scripted line as well as the answers.
        if (app.Voice->IsPlaying() && app.Voice->clip.get() != lastClip) {
            lastClip = app.Voice->clip.get();
            EXPECT_EQ(lastClip->Channels(), 1);
            const float gain = app.Voice->volume * app.VoiceOutput().volume;
            std::vector<float> samples;
            for (float sample : lastClip->Data()) samples.push_back(sample * gain);
            played.push_back(std::move(samples));
        }
        const bool idle =
            !app.Voice->IsPlaying() && app.TextToSpeech->TextToSpeachState() == TextToSpeachState::NotStarted;
        if (idle && asked < answers.size()) {
            TextToSpeechRequest request;
            request.responseContent = answers[asked++];
            request.responseFeeling = ResponseFeeling::Happy;
            app.TextToSpeech->ConvertTextToSpeech(request).Forget();
        } else if (idle && asked == answers.size() && !doneAt) {
            doneAt = Clock::now();
        }
        // The last answer's end has left SDL's queue for the file by then.
        return !(doneAt && Clock::now() - *doneAt > std::chrono::milliseconds(500));
    };
    EXPECT_EQ(RunDesktopApp(Options(), run), 0);
    ASSERT_EQ(failure, "");
    ASSERT_GE(played.size(), answers.size());
    const auto file = ReadRaw(out);
    std::size_t from = 0, pulls = 0, padded = 0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        const PlayedClip clip = FindPlayedClip(file, played[i], from, SdlAudioSink::DefaultPeriodFrames);
        ASSERT_TRUE(clip.found) << "clip " << i << " is not in the played file";
        EXPECT_EQ(clip.paddedPulls, 0u) << "clip " << i << ": " << clip.paddedFrames << " frames of silence in "
                                        << clip.paddedPulls << " of its " << clip.pulls << " pulls";
        EXPECT_EQ(clip.wrongFrames, 0u) << "clip " << i;
        pulls += clip.pulls;
        padded += clip.paddedPulls;
        from = clip.end;
    }
    std::printf("%zu clips, %zu device pulls while they sounded, %zu padded\n", played.size(), pulls, padded);
}

TEST_F(DesktopAppTest, WithoutACaptureDeviceSpaceShowsTheNoMicrophoneNotification) {
    // A machine without sound: SDL has no audio driver to offer, so no capture device either.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    bool pressed = false, notified = false;
    int frames = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    DesktopRunOptions run;
    run.afterFrame = [&](DesktopSession& session) {
        if (Clock::now() > deadline) return false;
        if (!pressed) {
            if (!Ready(session)) return true;
            PushKey(SDL_KEYDOWN, SDLK_SPACE);
            pressed = true;
            return true;
        }
        if (++frames == 10) PushKey(SDL_KEYUP, SDLK_SPACE);
        notified = notified || DrewText(session, "a microphone enabled.");
        return !notified;
    };
    EXPECT_EQ(RunDesktopApp(Options(), run), 0);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(notified);
}

// A first start as a person with a mouse and a keyboard makes it: no stored profile, so the setup
// wizard opens on its first page; every choice is a mouse click at the widget's place in the window
// and the names are typed, until Finish closes the wizard onto the main screen.
class FirstStartWalk {
public:
    using Step = std::function<bool(DesktopSession&)>;

    explicit FirstStartWalk(const std::filesystem::path& shots) : shots_(shots) {}

    // A press and a release at the centre of the object, one frame apart, once it is shown and laid out.
    Step Click(std::string path) {
        auto pressed = std::make_shared<bool>(false);
        return [this, path, pressed](DesktopSession& session) {
            SceneObject* object = FindObjectByPath(session.runtime.GetScene(), path);
            if (object == nullptr || !object->ActiveInHierarchy()) return false;
            const Rect r = object->GetComponent<RectTransform>()->rect;
            if (r.width <= 0.0f || r.height <= 0.0f) return false;
            const SDL_Point at = session.window.WindowPointOf(r.x + r.width / 2, r.y + r.height / 2);
            PushButton(session, *pressed ? SDL_MOUSEBUTTONUP : SDL_MOUSEBUTTONDOWN, at);
            if (*pressed) return true;
            *pressed = true;
            return false;
        };
    }
    // After the click on the field: it has the keyboard focus, takes the text and Enter.
    Step TypeInto(std::string path, std::string text) {
        auto sent = std::make_shared<bool>(false);
        return [this, path, text, sent](DesktopSession& session) {
            const InputField* field = FindObjectByPath(session.runtime.GetScene(), path)->GetComponent<InputField>();
            if (!*sent) {
                if (session.window.Widgets().Focused() != field)
                    return Fail(path + " has no keyboard focus after its click");
                SDL_Event typed{};
                typed.type = SDL_TEXTINPUT;
                std::snprintf(typed.text.text, sizeof typed.text.text, "%s", text.c_str());
                SDL_PushEvent(&typed);
                PushKey(SDL_KEYDOWN, SDLK_KP_ENTER);
                *sent = true;
                return false;
            }
            if (field->text != text) return Fail(path + " holds \"" + field->text + "\", not \"" + text + "\"");
            return true;
        };
    }
    // Waits (within the walk's bound) until a drawn text reads exactly so.
    Step Shows(std::string text) {
        return [text](DesktopSession& session) { return Drawn(session, text, true); };
    }

    static bool Drawn(DesktopSession& session, const std::string& text, bool exact) {
        for (const auto& drawn : session.window.Canvas().Drawer().DrawnTexts()) {
            if (exact ? drawn.text == text : drawn.text.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::string Screenshot(DesktopSession& session, const std::string& name, const std::string& language) {
        const auto path = shots_ / name;
        EXPECT_TRUE(session.window.SaveScreenshot(path));
        if (const char* keep = std::getenv("DESKTOP_TEST_SHOTS")) {
            std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        return ReadText(path, language);
    }
    bool Fail(std::string why) {
        if (failure.empty()) failure = std::move(why);
        return false;
    }

    std::vector<Step> steps;
    std::size_t at = 0;
    std::string failure;

private:
    static void PushButton(DesktopSession& session, Uint32 type, SDL_Point at) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(session.window.Window());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = at.x;
        event.button.y = at.y;
        SDL_PushEvent(&event);
    }

    std::filesystem::path shots_;
};

TEST_F(DesktopAppTest, AFirstStartWalksTheWizardWithTheMouseToTheMainScreen) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AppRuntime::Options options = Options();
    options.profile = nullptr;
    ASSERT_FALSE(std::filesystem::exists(options.dataDirectory));

    FirstStartWalk walk(directory.Path());
    using Session = DesktopSession;
    std::string firstPageRead, spanishMissing;
    int framesAfterEspanol = 0;
    bool spanishAtOnce = false, sawMain = false;
    PlayerBotConfiguration saved;
    auto& s = walk.steps;
    s.push_back(walk.Shows("1/9"));
    s.push_back(walk.Shows("Welcome!"));
    s.push_back([&](Session& session) {
        if (!FirstStartWalk::Drawn(session, "Choose the application language", false)) return false;
        firstPageRead = walk.Screenshot(session, "app-wizard-page1.png", "eng");
        return true;
    });
    s.push_back(walk.Click("BotConfigurationMenu/LanguagePage/Options/Español"));
    // The frame that handles the release, or the one after it, shows the page in Spanish.
    s.push_back([&](Session& session) {
        ++framesAfterEspanol;
        if (!FirstStartWalk::Drawn(session, "Bienvenido!", true)) {
            return framesAfterEspanol >= 2 ? walk.Fail("\"Bienvenido!\" not drawn the frame after the click") : false;
        }
        spanishAtOnce =
            FirstStartWalk::Drawn(session, "Español", true) && FirstStartWalk::Drawn(session, "Siguiente", true);
        for (const auto& drawn : session.window.Canvas().Drawer().DrawnTexts()) {
            if (DesktopFont::MissingGlyph(session.window.Canvas().Font(), drawn.text) != 0)
                spanishMissing += drawn.text + "; ";
        }
        return true;
    });
    s.push_back(walk.Click("BotConfigurationMenu/NextButton"));
    s.push_back(walk.Shows("2/9"));
    s.push_back(walk.Click("BotConfigurationMenu/PlayerNamePage/Input"));
    s.push_back(walk.TypeInto("BotConfigurationMenu/PlayerNamePage/Input", "Ana"));
    s.push_back(walk.Click("BotConfigurationMenu/NextButton"));
    s.push_back(walk.Shows("3/9"));
    s.push_back(walk.Shows("Holla, Ana!"));
    s.push_back(walk.Click("BotConfigurationMenu/PlayerPronounsPage/Options/she"));
    s.push_back(walk.Click("BotConfigurationMenu/NextButton"));
    s.push_back(walk.Shows("4/9"));
    s.push_back(walk.Click("BotConfigurationMenu/BotNamePage/Input"));
    s.push_back(walk.TypeInto("BotConfigurationMenu/BotNamePage/Input", "Max"));
    s.push_back(walk.Click("BotConfigurationMenu/NextButton"));
    s.push_back(walk.Shows("5/9"));
    s.push_back(walk.Click("BotConfigurationMenu/BotPronounsPage/Options/he"));
    s.push_back(walk.Click("BotConfigurationMenu/NextButton"));
    s.push_back(walk.Shows("6/9"));
    s.push_back(walk.Click("BotConfigurationMenu/BotAvatarPage/NextAvatarButton"));
    s.push_back(walk.Click("BotConfigurationMenu/NextButton"));
    s.push_back(walk.Shows("7/9"));
    for (const char* trait : {"Funny", "Kind", "Curious", "Calm", "Optimistic"}) {
        s.push_back(walk.Click(std::string("BotConfigurationMenu/BotTraitsPage/Options/") + trait));
    }
    s.push_back(walk.Click("BotConfigurationMenu/NextButton"));
    s.push_back(walk.Shows("8/9"));
    s.push_back(walk.Click("BotConfigurationMenu/RelationPage/Options/friend"));
    s.push_back(walk.Click("BotConfigurationMenu/NextButton"));
    s.push_back(walk.Shows("9/9"));
    s.push_back(walk.Shows("Finalizar"));
    s.push_back(walk.Click("BotConfigurationMenu/NextButton"));
    // Finish: the wizard closes onto the companion; a first start also shows the welcome panel,
    // which the user closes with its button.
    s.push_back([&](Session& session) {
        const CompanionScene& app = session.runtime.Components();
        return !FindObjectByPath(session.runtime.GetScene(), "BotConfigurationMenu")->ActiveInHierarchy() &&
               !app.Wizard->IsMenuVisible() && app.Configuration->PlayerBotConfiguration() != nullptr;
    });
    s.push_back([&, close = walk.Click("Canvas/InitialTutorial/Panel/CloseInitialTutorialButton")](Session& session) {
        SceneObject* welcome = FindObjectByPath(session.runtime.GetScene(), "Canvas/InitialTutorial/Panel");
        if (welcome == nullptr || !welcome->ActiveInHierarchy()) return true;
        close(session);
        return false;
    });
    s.push_back([&](Session& session) {
        SceneObject* speak = FindObjectByPath(session.runtime.GetScene(), "Canvas/SpeakButton");
        if (speak == nullptr || !speak->ActiveInHierarchy()) return walk.Fail("no speak button after Finish");
        walk.Screenshot(session, "app-wizard-finished.png", "eng");
        int width = 0, height = 0;
        const auto pixels = session.window.Capture(width, height);
        int button = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            // The speak button's idle blue.
            button += pixels[i] < 60 && pixels[i + 1] > 110 && pixels[i + 1] < 150 && pixels[i + 2] > 160;
        }
        sawMain = button > width * height / 100;
        saved = *session.runtime.Components().Configuration->PlayerBotConfiguration();
        return true;
    });

    const auto deadline = Clock::now() + std::chrono::seconds(120);
    DesktopRunOptions run;
    run.afterFrame = [&](Session& session) {
        if (!walk.failure.empty()) return false;
        if (Clock::now() > deadline) return walk.Fail("timed out at step " + std::to_string(walk.at));
        if (walk.at < walk.steps.size() && walk.steps[walk.at](session)) ++walk.at;
        return walk.failure.empty() && walk.at < walk.steps.size();
    };
    EXPECT_EQ(RunDesktopApp(options, run), 0);
    EXPECT_EQ(walk.failure, "");
    EXPECT_EQ(walk.at, walk.steps.size());
    // What a reader of the window sees on the first page.
    EXPECT_NE(firstPageRead.find("Welcome!"), std::string::npos) << firstPageRead;
    EXPECT_NE(firstPageRead.find("Choose the application language"), std::string::npos) << firstPageRead;
    EXPECT_TRUE(spanishAtOnce);
    EXPECT_EQ(spanishMissing, "");
    EXPECT_TRUE(sawMain);
    // What was clicked and typed is the companion's setup.
    EXPECT_EQ(saved.PlayerName.value_or(""), "Ana");
    EXPECT_EQ(saved.BotName.value_or(""), "Max");
    EXPECT_EQ(saved.RelationDesc.value_or(""), "friend");
    EXPECT_EQ(saved.ChoosenBotTraits.value_or(std::vector<std::string>{}).size(), 5u);
    EXPECT_EQ(saved.Language.value_or(""), "Español");
}

struct ConversationShotsCase {
    const char* name;
    const char* language;
    // tesseract's language data.
    const char* ocr;
    std::vector<std::string> questions;
    // A word of the companion's first answer, and one of the log's title, as a reader finds them.
    const char* answerWord;
    const char* logTitle;
};

class DesktopConversationTest : public DesktopAppTest, public ::testing::WithParamInterface<ConversationShotsCase> {};

// The conversation on screen in a real window, in each language: a question typed into the field
// (the typing shot) and sent with Enter, its subtitles while the answer is spoken, a second turn,
// the chat log with both (its shot), then Escape closes the log and the app goes on. Each shot is
// read by tesseract in the profile's language.
TEST_P(DesktopConversationTest, TypedTurnsShowAsSubtitlesAndInTheChatLog) {
    const ConversationShotsCase& c = GetParam();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AppRuntime::Options options = Options();
    auto profile = std::make_shared<PlayerBotConfiguration>(*options.profile);
    profile->Language = c.language;
    profile->BotName = "Max";
    profile->PlayerName = "Ana";
    options.profile = profile;

    FirstStartWalk walk(directory.Path());
    using Session = DesktopSession;
    const std::string suffix = std::string("-") + c.name + ".png";
    std::string typingRead, subtitlesRead, logRead;
    bool logClosed = false;
    auto& s = walk.steps;
    s.push_back([&](Session& session) { return Ready(session); });
    s.push_back([&, close = walk.Click("Canvas/InitialTutorial/Panel/CloseInitialTutorialButton")](Session& session) {
        SceneObject* welcome = FindObjectByPath(session.runtime.GetScene(), "Canvas/InitialTutorial/Panel");
        if (welcome == nullptr || !welcome->ActiveInHierarchy()) return true;
        close(session);
        return false;
    });
    // The greeting is over before the first question, so its subtitle is not the one in the shot.
    s.push_back([&](Session& session) { return !session.runtime.Components().Voice->IsPlaying(); });
    const auto input = [](Session& session) {
        return FindObjectByPath(session.runtime.GetScene(), "Canvas/Conversation/Input")->GetComponent<InputField>();
    };
    const auto answer = [](Session& session) {
        return FindObjectByPath(session.runtime.GetScene(), "Canvas/Conversation/Answer")
            ->GetComponent<RichTextLabel>();
    };
    for (std::size_t q = 0; q < c.questions.size(); ++q) {
        const std::string question = c.questions[q];
        s.push_back(walk.Click("Canvas/Conversation/Input"));
        s.push_back([&, question, sent = std::make_shared<bool>(false)](Session& session) {
            if (!*sent) {
                if (session.window.Widgets().Focused() != input(session))
                    return walk.Fail("the typing field has no focus after its click");
                SDL_Event typed{};
                typed.type = SDL_TEXTINPUT;
                std::snprintf(typed.text.text, sizeof typed.text.text, "%s", question.c_str());
                SDL_PushEvent(&typed);
                *sent = true;
                return false;
            }
            return input(session)->text == question;
        });
        if (q == 0) {
            s.push_back([&](Session& session) {
                typingRead = walk.Screenshot(session, "app-typing" + suffix, c.ocr);
                return true;
            });
        }
        // Enter in the field sends the question.
        s.push_back([&](Session& session) {
            PushKey(SDL_KEYDOWN, SDLK_RETURN);
            PushKey(SDL_KEYUP, SDLK_RETURN);
            (void)session;
            return true;
        });
        s.push_back([&](Session& session) {
            const RichTextLabel* line = answer(session);
            return input(session)->text.empty() && line->GetObject().ActiveInHierarchy() && !line->text.empty() &&
                   line->text.find("<color") == std::string::npos;
        });
        if (q == 0) {
            s.push_back([&](Session& session) {
                subtitlesRead = walk.Screenshot(session, "app-subtitles" + suffix, c.ocr);
                return true;
            });
        }
        s.push_back([&](Session& session) {
            return !session.runtime.Components().Conversation->DialogProcessingInProgress() &&
                   !session.runtime.Components().Voice->IsPlaying();
        });
    }
    s.push_back(walk.Click("Canvas/ChatLogButton"));
    s.push_back([&](Session& session) {
        if (!FindObjectByPath(session.runtime.GetScene(), "Canvas/ChatLog")->ActiveInHierarchy()) return false;
        logRead = walk.Screenshot(session, "app-chatlog" + suffix, c.ocr);
        PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
        PushKey(SDL_KEYUP, SDLK_ESCAPE);
        return true;
    });
    s.push_back([&, frames = std::make_shared<int>(0)](Session& session) {
        logClosed = !FindObjectByPath(session.runtime.GetScene(), "Canvas/ChatLog")->ActiveInHierarchy();
        // A few frames more: the back key closed the log and did not quit the app.
        return logClosed && ++*frames > 10;
    });

    const auto deadline = Clock::now() + std::chrono::seconds(120);
    DesktopRunOptions run;
    run.afterFrame = [&](Session& session) {
        if (!walk.failure.empty()) return false;
        if (Clock::now() > deadline) return walk.Fail("timed out at step " + std::to_string(walk.at));
        if (walk.at < walk.steps.size() && walk.steps[walk.at](session)) ++walk.at;
        return walk.failure.empty() && walk.at < walk.steps.size();
    };
    EXPECT_EQ(RunDesktopApp(options, run), 0);
    EXPECT_EQ(walk.failure, "");
    EXPECT_EQ(walk.at, walk.steps.size()) << "the app quit before the walk was over";
    EXPECT_TRUE(logClosed);
    EXPECT_NE(subtitlesRead.find(c.answerWord), std::string::npos) << subtitlesRead;
    EXPECT_NE(logRead.find(c.logTitle), std::string::npos) << logRead;
    EXPECT_NE(logRead.find("Ana"), std::string::npos) << logRead;
    EXPECT_NE(logRead.find(c.answerWord), std::string::npos) << logRead;
    EXPECT_FALSE(typingRead.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, DesktopConversationTest,
    ::testing::Values(
        ConversationShotsCase{
            "english", "English", "eng", {"What is your name?", "How are you?"}, "name", "Conversation"},
        ConversationShotsCase{
            "romanian", "Rom\u00e2n\u0103", "ron", {"Cum te cheam\u0103?", "Ce faci?"}, "numesc", "Conversa"},
        ConversationShotsCase{"spanish",
                              "Espa\u00f1ol",
                              "spa",
                              {"\u00bfC\u00f3mo te llamas?", "\u00bfC\u00f3mo est\u00e1s?"},
                              "llamo",
                              "Conversaci"}),
    [](const ::testing::TestParamInfo<ConversationShotsCase>& info) { return std::string(info.param.name); });

// The companion program with a display named that cannot be reached: SDL used to fall back to its
// offscreen driver, so the app ran with no window for ever. Now it says so in one line and stops
// before anything starts. The run is bounded, so the old behaviour fails here instead of hanging.
TEST_F(DesktopAppTest, AnUnreachableDisplayIsSaidInOneLineWithStatusTwo) {
    const Outcome run =
        SpawnWithin({COMPANION_APP, "--data-dir", (directory.Path() / "data").string()}, directory.Path(),
                    std::chrono::seconds(30), {"DISPLAY=:987", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_FALSE(run.timedOut) << "still running after 30 s";
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("no window can be opened: the display (DISPLAY=:987) cannot be reached"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "data")) << "nothing started";
}

// The display going away (its X server ends, the session is closed) ends the app. Xlib exits the
// process then; that exit used to hang for ever in the main-thread queue's destructor, on which a
// thread of the frame pacer was still waiting, and the hung app kept its database locked.
TEST_F(DesktopAppTest, TheDisplayGoingAwayEndsTheApp) {
    const int display = 300 + static_cast<int>(::getpid() % 600);
    const std::string name = ":" + std::to_string(display);
    const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(display);
    std::vector<std::string> xvfb{"Xvfb", name, "-screen", "0", "640x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& argument : xvfb) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t server = 0;
    ASSERT_EQ(::posix_spawnp(&server, "Xvfb", nullptr, nullptr, argv.data(), environ), 0);
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); })) << "Xvfb " << name << " did not start";

    // The hang needed the pacer's thread to be in its wait when the display went: three rounds,
    // each with the window up for a few seconds, met it in most runs of the old app.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            ASSERT_EQ(::posix_spawnp(&server, "Xvfb", nullptr, nullptr, argv.data(), environ), 0);
            ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); }));
        }
        const std::filesystem::path data = directory.Path() / ("data-" + std::to_string(round));
        std::promise<Outcome> ended;
        auto outcome = ended.get_future();
        std::thread app([&] {
            ended.set_value(
                SpawnWithin({COMPANION_APP, "--data-dir", data.string()}, directory.Path(), std::chrono::seconds(30),
                            {"DISPLAY=" + name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"}));
        });
        const bool up = waitFor([&] {
            return FileContent(data / "companion.log").find("OnApplicationConfigurationReady") != std::string::npos;
        });
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
        app.join();
        const Outcome run = outcome.get();
        ASSERT_TRUE(up) << "the app did not come up: " << run.err;
        EXPECT_FALSE(run.timedOut) << "still running 30 s after its display went away";
        EXPECT_NE(run.status, 0) << run.err;
    }
}

}  // namespace
}  // namespace companion::test
