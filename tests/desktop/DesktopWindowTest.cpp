// A real window on a virtual display: pointer events sent to the window drive the pages, the
// window's own picture reads right, and closing the window is the app's quit.
#include "desktop/DesktopWindow.h"

#include <gtest/gtest.h>

#include "desktop/DesktopFont.h"
#include "platform/engine/Component.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "tests/desktop/Ocr.h"
#include "tests/desktop/OnVirtualDisplay.h"
#include "tests/desktop/TestWizardScene.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::test {
namespace {

// Counts the quit callbacks, so a test can tell one call from none or from a repeated one.
class QuitProbe : public Component {
public:
    int quits = 0;

protected:
    void OnApplicationQuit() override { ++quits; }
};

class DesktopWindowTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. SDL_Init returns 0 on success.
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    // SDL stays up to the end: unloading its X libraries would hide where their buffers came from.

    DesktopWindowTest() : pages(scene), window(scene, {"Companion test", 540, 960, true}) {
        probe = &scene.CreateObject("Probe").AddComponent<QuitProbe>();
        // One whole frame runs before each test body, so a test can start with a click or a
        // picture.
        Frame();
    }

    // Time moves first, then waiting events go into the loop, then the loop steps, and the picture
    // is drawn last, so it shows what the events changed. The clock is manual: the 16 ms pass
    // without any waiting.
    void Frame() {
        clock.Advance(std::chrono::milliseconds(16));
        window.PumpEvents(loop);
        loop.Step();
        window.Present(0.0);
    }
    // A click at the centre of the object, sent to the window as the system sends one.
    void Click(const SceneObject& object) {
        // The object's rectangle is in screen coordinates, while SDL events carry window
        // coordinates, so the centre is converted before it is sent.
        const Rect r = object.GetComponent<RectTransform>()->rect;
        const SDL_Point at = window.WindowPointOf(r.x + r.width / 2, r.y + r.height / 2);
        // Press and release each get a frame of their own, so the loop steps once with the button
        // down before it comes up.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.windowID = SDL_GetWindowID(window.Window());
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = at.x;
            event.button.y = at.y;
            // A failed ASSERT here leaves only this helper; the calling test goes on.
            // SDL_PushEvent returns 1 when the event was queued.
            ASSERT_EQ(SDL_PushEvent(&event), 1);
            Frame();
        }
    }
    std::string Screen(const std::string& name, const std::string& language = "eng") {
        const auto path = directory.Path() / name;
        EXPECT_TRUE(window.SaveScreenshot(path));
        // With this variable set to an existing folder, the pictures outlive the temporary
        // directory. copy_file throws if the folder is missing.
        if (const char* keep = std::getenv("DESKTOP_TEST_SHOTS")) {
            std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        return ReadText(path, language);
    }

    TemporaryDirectory directory;
    ManualClock clock;
    // Members are built in this order and destroyed in reverse: the pages, the loop and the window
    // all refer to the scene, so it must stand before them.
    Scene scene;
    TestWizardScene pages;
    FrameLoop loop{scene, clock};
    DesktopWindow window;
    QuitProbe* probe = nullptr;
};

TEST_F(DesktopWindowTest, ClicksDriveThePagesToTheMainScreenAndSpanishRelabelsAtOnce) {
    const std::string first = Screen("window-page1.png");
    EXPECT_NE(first.find("Welcome!"), std::string::npos) << first;
    EXPECT_NE(first.find("Choose the application language"), std::string::npos) << first;

    Click(*pages.page1->FindChild("OptionEspañol"));
    EXPECT_EQ(pages.title->text, "Bienvenido!");
    const std::string spanish = Screen("window-page1-es.png", "spa");
    EXPECT_NE(spanish.find("Bienvenido!"), std::string::npos) << spanish;
    EXPECT_NE(spanish.find("aplicación"), std::string::npos) << spanish;
    // Text recognition can miss a wrong accent, so the glyphs are also checked directly: 0 means
    // the font has every character of the text.
    for (const auto& drawn : window.Canvas().Drawer().DrawnTexts()) {
        EXPECT_EQ(DesktopFont::MissingGlyph(window.Canvas().Font(), drawn.text), 0u) << drawn.text;
    }

    Click(pages.next1->GetObject());
    ASSERT_TRUE(pages.page2->ActiveSelf());
    Click(pages.nameField->GetObject());
    // The typed text that follows carries no target of its own, so the field must have the focus
    // first.
    ASSERT_TRUE(window.Widgets().Focused() == pages.nameField);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Ana");
    SDL_PushEvent(&text);
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_KP_ENTER;
    // Text and Enter wait in the queue together and are handled in that order by the single frame
    // below, so the field holds "Ana" when Enter ends the editing.
    SDL_PushEvent(&enter);
    Frame();
    EXPECT_EQ(pages.nameField->text, "Ana");
    EXPECT_EQ(pages.nameField->GetKeyboardStatus(), KeyboardStatus::Done);
    Click(pages.next2->GetObject());
    EXPECT_TRUE(pages.mainScreen->ActiveInHierarchy());
    EXPECT_NE(Screen("window-main.png").find("while talking"), std::string::npos);
}

TEST_F(DesktopWindowTest, ResizingKeepsThePhoneLayout) {
    SDL_SetWindowSize(window.Window(), 1000, 700);
    // The new size comes back through the window system's events, so a few frames are run before
    // the view is read.
    for (int i = 0; i < 3; ++i) Frame();
    const PhoneView view = window.Canvas().View();
    EXPECT_EQ(view.height, 700);
    // The height decides here: 700 * 9 / 16 = 393.75, rounded to 394.
    EXPECT_EQ(view.width, 394);
    // The page keeps its layout: the title stays centred at the top of the narrower view.
    const Rect title = pages.title->GetObject().GetComponent<RectTransform>()->rect;
    EXPECT_NEAR(title.x + title.width / 2, view.width / 2.0f, 1.0f);
    EXPECT_NE(Screen("window-wide.png").find("Welcome!"), std::string::npos);
}

TEST_F(DesktopWindowTest, EscapeIsTheBackKeyAndClosingTheWindowQuits) {
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&escape);
    // The steps of Frame without the drawing. The key is read straight after the step, while the
    // press still belongs to the current frame.
    clock.Advance(std::chrono::milliseconds(16));
    window.PumpEvents(loop);
    loop.Step();
    EXPECT_TRUE(scene.GetInput().GetKeyDown(KeyCode::Escape));

    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
    // No step follows: PumpEvents itself returns false on the close event, and by then the quit
    // has already reached the probe.
    EXPECT_FALSE(window.PumpEvents(loop));
    EXPECT_TRUE(loop.QuitRequested());
    EXPECT_EQ(probe->quits, 1);
}

}  // namespace
}  // namespace companion::test
