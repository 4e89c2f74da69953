// The offscreen pictures: what a person reads on them (tesseract), that every text drawn has its
// glyphs in the font (no "?" boxes), and that the main screen shows the speak button and the avatar.
#include "desktop/ScreenshotWriter.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>

#include "desktop/DesktopFont.h"
#include "desktop/SceneCanvas.h"
#include "desktop/SceneDrawer.h"
#include "platform/engine/Scene.h"
#include "platform/engine/animation/Animator.h"
#include "tests/desktop/Ocr.h"
#include "tests/desktop/TestWizardScene.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::test {
namespace {

class ScreenshotWriterTest : public ::testing::Test {
protected:
    ScreenshotWriterTest() : pages(scene) { scene.Load(); }

    std::filesystem::path Shoot(const std::string& name) {
        const auto path = directory.Path() / name;
        EXPECT_TRUE(writer.Write(path, 540, 960));
        if (const char* keep = std::getenv("DESKTOP_TEST_SHOTS"))
            std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    bool Drew(const std::string& text) {
        for (const auto& drawn : writer.Canvas()->Drawer().DrawnTexts()) {
            if (drawn.text.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // The first text drawn in the last shot whose glyphs the font lacks, or "" when none.
    std::string TextWithMissingGlyph() {
        for (const auto& drawn : writer.Canvas()->Drawer().DrawnTexts()) {
            if (DesktopFont::MissingGlyph(writer.Canvas()->Font(), drawn.text) != 0) return drawn.text;
        }
        return {};
    }

    TemporaryDirectory directory;
    Scene scene;
    TestWizardScene pages;
    ScreenshotWriter writer{scene};
};

TEST_F(ScreenshotWriterTest, FirstPageReadsAsWelcomeAndTheLanguageQuestion) {
    const auto png = Shoot("page1.png");
    ASSERT_TRUE(std::filesystem::file_size(png) > 1000);
    const std::string text = ReadText(png);
    EXPECT_NE(text.find("Welcome!"), std::string::npos) << text;
    EXPECT_NE(text.find("Choose the application language"), std::string::npos) << text;
    EXPECT_NE(text.find("English"), std::string::npos) << text;
    EXPECT_EQ(TextWithMissingGlyph(), "");
}

TEST_F(ScreenshotWriterTest, SpanishPageDrawsItsAccentsFromTheFont) {
    pages.Choose(1);
    const auto png = Shoot("page1-es.png");
    EXPECT_TRUE(Drew("Bienvenido!"));
    EXPECT_TRUE(Drew("aplicación"));
    EXPECT_EQ(TextWithMissingGlyph(), "");
    const std::string text = ReadText(png, "spa");
    EXPECT_NE(text.find("Bienvenido!"), std::string::npos) << text;
    EXPECT_NE(text.find("aplicación"), std::string::npos) << text;
}

TEST_F(ScreenshotWriterTest, FontHasTheLettersOfTheThreeLanguages) {
    ASSERT_TRUE(writer.Write(directory.Path() / "any.png", 90, 160));
    // Romanian with both comma and cedilla forms, Spanish marks, no-break and narrow no-break spaces.
    EXPECT_EQ(DesktopFont::MissingGlyph(writer.Canvas()->Font(), "ă â î ș ț Ș Ț ş ţ á é í ñ ó ú ü ¿ ¡ \u00A0\u202F…€"),
              0u);
    // A letter outside the ranges is reported, so the check above can fail.
    EXPECT_EQ(DesktopFont::MissingGlyph(writer.Canvas()->Font(), "ok \u4E2D"), 0x4E2Du);
}

TEST_F(ScreenshotWriterTest, MainScreenShowsTheSpeakButtonTheBubbleAndTheAvatar) {
    pages.Show(pages.mainScreen);
    SceneObject& avatar = scene.CreateObject("Ava");
    avatar.AddComponent<Animator>();
    ASSERT_TRUE(writer.Write(directory.Path() / "main.png", 540, 960));
    if (const char* keep = std::getenv("DESKTOP_TEST_SHOTS"))
        std::filesystem::copy_file(directory.Path() / "main.png", std::filesystem::path(keep) / "main.png",
                                   std::filesystem::copy_options::overwrite_existing);
    const auto& pixels = writer.Pixels();
    const auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 540 + static_cast<std::size_t>(x)) * 4;
        return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    // The speak button's centre, 260 reference pixels up at half scale, is its blue or the white
    // microphone on it.
    const auto button = at(270, 960 - 130 + 30);
    EXPECT_TRUE((button[2] > 150 && button[0] < 80) || (button[0] > 240 && button[1] > 240))
        << button[0] << "," << button[1];
    // Ava's purple top at the middle of the view, where characters without a layout stand.
    int purple = 0;
    for (int y = 250; y < 500; ++y) {
        const auto c = at(270, y);
        if (c[0] > 120 && c[0] < 160 && c[1] < 90 && c[2] > 150) ++purple;
    }
    EXPECT_GT(purple, 20);
    EXPECT_TRUE(Drew("while talking!"));
    EXPECT_TRUE(Drew("Hold"));
}

TEST_F(ScreenshotWriterTest, FieldShowsItsTextAndItsPlaceholderOnlyWhileEmpty) {
    pages.Show(pages.page2);
    Label(pages.nameField->GetObject(), "Placeholder", "Your name", 40, {0.5f, 0.5f}, {0, 0}, {760, 120});
    ASSERT_TRUE(writer.Write(directory.Path() / "empty.png", 540, 960));
    EXPECT_TRUE(Drew("Your name"));
    pages.nameField->SetTextFromUser("Ana");
    ASSERT_TRUE(writer.Write(directory.Path() / "typed.png", 540, 960));
    EXPECT_FALSE(Drew("Your name"));
    EXPECT_TRUE(Drew("Ana"));
    EXPECT_TRUE(Drew("3/20"));
}

TEST_F(ScreenshotWriterTest, UnwritablePathFailsWithoutThrowing) {
    EXPECT_FALSE(writer.Write(directory.Path() / "missing" / "folder" / "shot.png", 90, 160));
    EXPECT_FALSE(writer.Write(directory.Path() / "zero.png", 0, 160));
}

}  // namespace
}  // namespace companion::test
