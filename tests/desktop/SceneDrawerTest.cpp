// The labels as the desktop lays them out, drawn offscreen: a text that fits its rectangle keeps its
// size, one that would not is shrunk into it; and on a first start of the whole app, walked through
// the wizard in each of its three languages, every line of every page, of the main screen, its
// panels and its notifications lies inside the rectangle of its label.
#include "desktop/SceneDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppRuntime.h"
#include "app/CompanionScene.h"
#include "app/HeadlessApplicationService.h"
#include "conversation/SpeechButtonNotification.h"
#include "desktop/SceneCanvas.h"
#include "desktop/ScreenshotWriter.h"
#include "headless/UiScriptParser.h"
#include "headless/UiScriptRunner.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/engine/ui/UiLayout.h"
#include "settings/DeploymentSettings.h"
#include "tests/desktop/TestWizardScene.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::test {
namespace {

constexpr int kWidth = 540, kHeight = 960;
// Half a pixel: what rounding of the layout's sums may leave.
constexpr float kSlack = 0.5f;

// Every line drawn in the writer's last shot that sticks out of its box, told with where it was.
std::vector<std::string> LinesOutside(ScreenshotWriter& writer, const std::string& where) {
    std::vector<std::string> outside;
    for (const auto& line : writer.Canvas()->Drawer().DrawnTexts()) {
        if (line.left < line.boxLeft - kSlack || line.right > line.boxRight + kSlack ||
            line.top < line.boxTop - kSlack || line.bottom > line.boxBottom + kSlack) {
            std::ostringstream told;
            told << where << ": \"" << line.text << "\" at [" << line.left << ", " << line.top << ", " << line.right
                 << ", " << line.bottom << "] outside [" << line.boxLeft << ", " << line.boxTop << ", " << line.boxRight
                 << ", " << line.boxBottom << "]";
            outside.push_back(told.str());
        }
    }
    return outside;
}

// How many lines of the writer's last shot were laid out in the object's rectangle.
int LinesIn(ScreenshotWriter& writer, const SceneObject& object) {
    const PhoneView& view = writer.Canvas()->View();
    const Rect r = object.GetComponent<RectTransform>()->rect;
    const auto near = [](float a, float b) { return std::abs(a - b) < kSlack; };
    int lines = 0;
    for (const auto& line : writer.Canvas()->Drawer().DrawnTexts()) {
        lines += near(line.boxLeft, view.WindowX(r.x)) && near(line.boxRight, view.WindowX(r.XMax())) &&
                 near(line.boxTop, view.WindowY(r.YMax())) && near(line.boxBottom, view.WindowY(r.y));
    }
    return lines;
}

const SceneDrawer::DrawnText* Drawn(ScreenshotWriter& writer, const std::string& text) {
    for (const auto& line : writer.Canvas()->Drawer().DrawnTexts()) {
        if (line.text == text) return &line;
    }
    return nullptr;
}

TEST(SceneDrawerTest, ALabelThatFitsKeepsItsSizeAndOneThatWouldNotShrinksIntoItsRect) {
    TemporaryDirectory directory;
    Scene scene;
    TestWizardScene pages(scene);
    scene.Load();
    // A word wider than its rectangle, and three lines in the height of one.
    RichTextLabel& wide = Label(*pages.page1, "Wide", "Confidențialitate", 60, {0.5f, 0.5f}, {0, -300}, {200, 100});
    RichTextLabel& tall =
        Label(*pages.page1, "Tall", "one two three\nfour\nfive", 60, {0.5f, 0.5f}, {0, -450}, {900, 90});
    ScreenshotWriter writer(scene);
    ASSERT_TRUE(writer.Write(directory.Path() / "fit.png", kWidth, kHeight));
    EXPECT_EQ(LinesOutside(writer, "page 1"), std::vector<std::string>());

    // At half scale, the 96-pixel title keeps its 48 pixels (its line is 1.15 times that).
    const auto* title = Drawn(writer, "Welcome!");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->bottom - title->top, 48.0f * 1.15f, 0.01f);
    // The wide word stays one word on one line, as wide as its box at most, and smaller.
    const auto* word = Drawn(writer, wide.text);
    ASSERT_NE(word, nullptr);
    EXPECT_LT(word->bottom - word->top, 30.0f * 1.15f);
    EXPECT_GT(word->right - word->left, 0.8f * (word->boxRight - word->boxLeft)) << "shrunk more than needed";
    // The three lines stay three lines, in the box's height.
    const auto* four = Drawn(writer, "four");
    ASSERT_NE(four, nullptr);
    EXPECT_GE(four->top, four->boxTop);
    EXPECT_TRUE(Drawn(writer, "one two three") != nullptr && Drawn(writer, "five") != nullptr);
    EXPECT_EQ(tall.fontSize, 60.0f) << "the label itself is left as it is";
}

// A first start of the whole app on the embedded backend, its wizard walked in one language.
class SceneDrawerAppTest : public ::testing::Test {
protected:
    // Walks the wizard in `language`, then looks at the main screen, its panels and its
    // notifications; each shot is checked as it is taken. Returns the lines outside their label.
    std::vector<std::string> WalkIn(const std::string& language) {
        DeploymentSettings::Flags flags;
        const auto settings = DeploymentSettings::Load(flags, [](const std::string&) { return std::nullopt; });
        AppRuntime runtime({settings, directory.Path() / "data", nullptr});
        Scene& scene = runtime.GetScene();
        ScreenshotWriter writer(scene);
        std::vector<std::string> outside;
        const auto shoot = [&](const std::string& name) {
            const auto path = directory.Path() / (language + "-" + name + ".png");
            if (!writer.Write(path, kWidth, kHeight)) return ScreenshotResult::Failed;
            ++shots;
            for (auto& line : LinesOutside(writer, language + " " + name)) outside.push_back(std::move(line));
            if (const char* keep = std::getenv("DESKTOP_TEST_SHOTS")) {
                std::filesystem::copy_file(path, std::filesystem::path(keep) / path.filename(),
                                           std::filesystem::copy_options::overwrite_existing);
            }
            return ScreenshotResult::Saved;
        };
        runtime.HeadlessApplication().SetScreenshotWriter(shoot);

        UiScriptRunner runner(
            scene,
            [&] {
                UiLayout::Apply(scene);
                runtime.Step();
            },
            &runtime.Application(),
            [this](const std::string& line) {
                if (line.find("\"pass\":false") != std::string::npos) failedExpects.push_back(line);
            });
        runner.Run(UiScriptParser::Parse(Walk(language)));

        // The notifications of the speak button, each in the bubble as it shows it.
        SceneObject* bubble = FindObjectByPath(scene, "Canvas/SpeechButtonNotification");
        EXPECT_NE(bubble, nullptr);
        if (bubble != nullptr) {
            bubble->SetActive(true);
            int index = 0;
            for (const auto* messages :
                 {&SpeechButtonNotification::_messagesKeepButtonPressed,
                  &SpeechButtonNotification::_messagesRequestTookToLongToProcess,
                  &SpeechButtonNotification::_messagesTheAppNeedsMicrofone,
                  &SpeechButtonNotification::_messagesNoMicrofone, &SpeechButtonNotification::_messagesTryAgain,
                  &SpeechButtonNotification::_messagesNoSpeechRecognitionForLanguage}) {
                bubble->GetComponent<RichTextLabel>()->text =
                    SpeechButtonNotification::GetLocalizedMessage(*messages, language);
                shoot("notification-" + std::to_string(++index));
                EXPECT_GT(LinesIn(writer, *bubble), 0) << "notification " << index << " not drawn";
            }
            bubble->SetActive(false);
        }
        // The panels that say their texts in every language at once.
        for (const char* panel : {"NoInternetConnectionScreen", "LoginScreen"}) {
            SceneObject* object = FindObjectByPath(scene, panel);
            EXPECT_NE(object, nullptr) << panel;
            if (object == nullptr) continue;
            object->SetActive(true);
            shoot(panel);
            object->SetActive(false);
        }
        runtime.Quit();
        return outside;
    }

    // The first start's walk, a shot on every page; the option of the language is its own name.
    static std::string Walk(const std::string& language) {
        const std::string menu = "BotConfigurationMenu/";
        const auto next = [&](int page) {
            return "click " + menu + "NextButton\nexpect text " + menu + "TopBar/Counter \"" + std::to_string(page) +
                   "/9\" within 10\n";
        };
        return "expect text " + menu + "TopBar/Counter \"1/9\" within 30\n" + "click " + menu +
               "LanguagePage/Options/" + language + "\nscreenshot 1-language\n" + next(2) + "type " + menu +
               "PlayerNamePage/Input \"Ana\"\nscreenshot 2-player-name\n" + next(3) + "click " + menu +
               "PlayerPronounsPage/Options/she\nscreenshot 3-player-pronouns\n" + next(4) + "type " + menu +
               "BotNamePage/Input \"Max\"\nscreenshot 4-bot-name\n" + next(5) + "click " + menu +
               "BotPronounsPage/Options/he\nscreenshot 5-bot-pronouns\n" + next(6) + "screenshot 6-avatar\n" + next(7) +
               Traits(menu) + "screenshot 7-traits\n" + next(8) + "click " + menu +
               "RelationPage/Options/friend\nscreenshot 8-relation\n" + next(9) + "screenshot 9-celebrity\n" +
               "click " + menu +
               "NextButton\n"
               // The main screen of a first start: the welcome panel, then the prompt panel.
               "expect active Canvas/InitialTutorial/Panel true within 10\nscreenshot 10-welcome\n"
               "click Canvas/InitialTutorial/Panel/CloseInitialTutorialButton\n"
               "expect active Canvas/InitialTutorial/Panel false within 5\nscreenshot 11-main\n"
               "click Canvas/ScriptedPromptScreen/ShowButton\n"
               "expect active Canvas/ScriptedPromptScreen/SceenRoot true within 5\nscreenshot 12-prompt\n"
               "click Canvas/ScriptedPromptScreen/SceenRoot/CloseButton\n"
               "expect active Canvas/ScriptedPromptScreen/SceenRoot false within 5\n";
    }

    static std::string Traits(const std::string& menu) {
        std::string clicks;
        for (const char* trait : {"Funny", "Kind", "Curious", "Calm", "Optimistic"})
            clicks += "click " + menu + "BotTraitsPage/Options/" + trait + "\n";
        return clicks;
    }

    void Expect(const std::string& language) {
        const auto outside = WalkIn(language);
        EXPECT_EQ(failedExpects, std::vector<std::string>());
        // Twelve on the walk, six notifications, two panels.
        EXPECT_EQ(shots, 20);
        EXPECT_EQ(outside, std::vector<std::string>());
    }

    TemporaryDirectory directory;
    std::vector<std::string> failedExpects;
    int shots = 0;
};

TEST_F(SceneDrawerAppTest, EveryLabelFitsItsRectInEnglish) { Expect("English"); }

TEST_F(SceneDrawerAppTest, EveryLabelFitsItsRectInRomanian) { Expect("Română"); }

TEST_F(SceneDrawerAppTest, EveryLabelFitsItsRectInSpanish) { Expect("Español"); }

}  // namespace
}  // namespace companion::test
