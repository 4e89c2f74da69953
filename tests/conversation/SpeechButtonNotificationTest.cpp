/*
 * Tests the hint bubble of the speak button: its text in each language, its pulse, when it hides,
 * and how it treats requests and size tags it cannot use. The fixture builds a small scene around
 * one label and drives it by hand: a test sets a language, asks for a hint, then steps frames on a
 * manual clock. Since time moves only through those steps, a phase change or the end of the
 * display can be pinned to one frame. Two tests call the static text helpers directly instead.
 */
#include "conversation/SpeechButtonNotification.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "platform/async/MainThread.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/ManualClock.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/log/Log.h"
#include "tests/doubles/FakeHttpClient.h"

namespace companion {
namespace {

constexpr float kInitialSize = 46.0f;
const std::string kEnglishHint = "Hold <size=80><sprite=15><size=46> while talking!";
// The large phase multiplies every size tag by 1.1, so 80 becomes 88 and 46 becomes 50.6, while
// the sprite number stays 15. The label's own font size grows by the same factor.
const std::string kEnglishHintLarge = "Hold <size=88><sprite=15><size=50.6> while talking!";

class SpeechButtonNotificationTest : public ::testing::Test {
protected:
    // The test's thread is bound as the main thread before any component exists, and the
    // destructor clears that binding again. Label and notification sit on the same object, which
    // is switched off before the first frame so that each test starts with no hint showing.
    SpeechButtonNotificationTest() {
        MainThread::BindCurrentThread();
        configuration = &scene.CreateObject("Configuration").AddComponent<ConfigurationManager>(backend);
        SceneObject& bubble = scene.CreateObject("SpeakButton").CreateChild("Notification");
        label = &bubble.AddComponent<RichTextLabel>();
        label->fontSize = kInitialSize;
        notification = &bubble.AddComponent<SpeechButtonNotification>();
        notification->ConfigurationManager = configuration;
        notification->notificationText = label;
        bubble.SetActive(false);
        Frame();
    }
    ~SpeechButtonNotificationTest() override { MainThread::Clear(); }

    // Adding 0.5 before the cast rounds to the nearest nanosecond instead of cutting off.
    // Otherwise a product just under a whole number would lose a nanosecond, and three frames of
    // 0.1 s could fall short of the 0.3 s phase change.
    void Frame(double seconds = 0.1) {
        clock.Advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9 + 0.5)));
        loop.Step();
    }
    void Frames(int count, double seconds = 0.1) {
        for (int i = 0; i < count; ++i) Frame(seconds);
    }
    // Installs a fresh profile on each call. Passing nullopt gives a profile that exists but names
    // no language, which is a different case from having no profile.
    void SetLanguage(std::optional<std::string> language) {
        auto profile = std::make_shared<PlayerBotConfiguration>();
        profile->Language = std::move(language);
        configuration->SetPlayerBotConfiguration(profile);
    }
    // Showing and hiding switch the whole object on and off, so the object's own active flag tells
    // whether a hint is up.
    bool Visible() const { return notification->GetObject().ActiveSelf(); }

    // The order of these members matters, because they are destroyed in reverse: the loop goes
    // before the scene and clock it was built on, and the scene, whose configuration manager was
    // given the backend, goes before the backend.
    LogCapture log;
    ManualClock clock;
    FakeHttpClient backend;
    Scene scene;
    FrameLoop loop{scene, clock};
    ConfigurationManager* configuration = nullptr;
    RichTextLabel* label = nullptr;
    SpeechButtonNotification* notification = nullptr;
};

TEST_F(SpeechButtonNotificationTest, EnglishHintPulsesEveryThreeTenthsAndHidesAtThreeSecondsRestored) {
    SetLanguage("English");
    notification->ShowSpeakButtonNotification(NotifcationType::ButtonReleasedTooSoon);
    // Frames of 0.1 s: 0.3 s large, 0.3 s small, five times, then hidden at the check at 3 s.
    for (int frame = 0; frame < 30; ++frame) {
        ASSERT_TRUE(Visible()) << "frame " << frame;
        // Frames 0 to 2 are large, 3 to 5 small, 6 to 8 large again; frame 29 gives 29 / 3 = 9,
        // which is odd, so the last visible frame is a small one.
        const bool large = (frame / 3) % 2 == 0;
        EXPECT_EQ(label->text, large ? kEnglishHintLarge : kEnglishHint) << "frame " << frame;
        EXPECT_FLOAT_EQ(label->fontSize, large ? kInitialSize * 1.1f : kInitialSize) << "frame " << frame;
        Frame();
    }
    EXPECT_FALSE(Visible());
    EXPECT_EQ(label->text, kEnglishHint);
    EXPECT_FLOAT_EQ(label->fontSize, kInitialSize);
    EXPECT_TRUE(log.ConsoleLines(LogLevel::Error).empty());
}

// At half speed a frame of 0.1 s adds 0.05 s of game time. The change to small therefore comes at
// the sixth frame (0.30 s), and the bubble hides at the sixtieth (3.0 s): after 6 + 53 = 59
// frames, at 2.95 s, it is still up.
TEST_F(SpeechButtonNotificationTest, PulseFollowsScaledGameTime) {
    SetLanguage("English");
    scene.GetTime().SetTimeScale(0.5);
    Frame();
    notification->ShowSpeakButtonNotification(NotifcationType::ButtonReleasedTooSoon);
    Frames(5);  // 0.25 s of game time: still the large phase
    EXPECT_EQ(label->text, kEnglishHintLarge);
    Frame();
    EXPECT_EQ(label->text, kEnglishHint);
    Frames(53);
    EXPECT_TRUE(Visible());
    Frame();
    EXPECT_FALSE(Visible());
}

TEST_F(SpeechButtonNotificationTest, RequestWhileOneShowsIsDroppedNotQueued) {
    SetLanguage("English");
    notification->ShowSpeakButtonNotification(NotifcationType::NoMicrofone);
    Frames(10);
    notification->ShowSpeakButtonNotification(NotifcationType::TryAgain);
    EXPECT_EQ(label->text, "You don't have\na microphone enabled.");
    Frames(20);
    EXPECT_FALSE(Visible());
    // Four more seconds would be enough for a queued hint to show and hide again, so the
    // visibility check alone could miss it. The unchanged text is what proves that the dropped
    // request never appeared.
    Frames(40);
    EXPECT_FALSE(Visible());
    EXPECT_EQ(label->text, "You don't have\na microphone enabled.");
    // Once hidden, the next request shows.
    notification->ShowSpeakButtonNotification(NotifcationType::TryAgain);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(label->text, "Please try again!");
}

// Some literals are split after a hex escape because an escape takes in every hex digit that
// follows: without the split, the f of "fono" would be read as part of \xB3.
TEST_F(SpeechButtonNotificationTest, TextsOfEveryLanguageByteForByte) {
    struct Row {
        std::optional<std::string> language;
        NotifcationType type;
        std::string expected;
    };
    // Non-ASCII characters as UTF-8 bytes, so the table does not depend on the source encoding.
    const std::vector<Row> table = {
        {"Rom\xC3\xA2n\xC4\x83", NotifcationType::ButtonReleasedTooSoon,
         "\xC8\x9A"
         "ine <size=80><sprite=15><size=46> ap\xC4\x83sat \xC3\xAEn timp ce vorbe\xC8\x99ti!"},
        {"Rom\xC3\xA2n\xC4\x83", NotifcationType::RequestTookToLongToProcess,
         "R\xC4\x83spunsul Open AI nu a venit.\n\xC3\x8E"
         "ncearc\xC4\x83 din nou!"},
        {"Rom\xC3\xA2n\xC4\x83", NotifcationType::MicrofonePermissionNotGranted,
         "Aplica\xC8\x9Bia necesit\xC4\x83 acces la microfon pentru a primi comenzi vocale."},
        {"Rom\xC3\xA2n\xC4\x83", NotifcationType::NoMicrofone, "Nu exista nici un microfon activ."},
        {"Rom\xC3\xA2n\xC4\x83", NotifcationType::TryAgain,
         "\xC3\x8E"
         "ncearc\xC4\x83 din nou!"},
        {"Espa\xC3\xB1ol", NotifcationType::ButtonReleasedTooSoon,
         "Mantenga presionado <size=80><sprite=15><size=46>\nmientras hablas!"},
        {"Espa\xC3\xB1ol", NotifcationType::RequestTookToLongToProcess,
         "La IA tard\xC3\xB3 demasiado en responder.\nInt\xC3\xA9ntalo de nuevo!"},
        {"Espa\xC3\xB1ol", NotifcationType::MicrofonePermissionNotGranted,
         "La aplicaci\xC3\xB3n requiere acceso al micr\xC3\xB3"
         "fono para recibir entrada\xC2\xA0"
         "de\xC2\xA0voz."},
        {"Espa\xC3\xB1ol", NotifcationType::NoMicrofone,
         "No tienes activado el micr\xC3\xB3"
         "fono."},
        {"Espa\xC3\xB1ol", NotifcationType::TryAgain, "Int\xC3\xA9ntalo de nuevo!"},
        {"English", NotifcationType::RequestTookToLongToProcess,
         "Open AI took too long to respond.\nPlease try again!"},
        {"English", NotifcationType::MicrofonePermissionNotGranted,
         "The app requires access to your microphone, to receive speech input."},
        // Anything that is not a language's name, an absent one included, reads the English text.
        {"Deutsch", NotifcationType::TryAgain, "Please try again!"},
        {std::nullopt, NotifcationType::NoMicrofone, "You don't have\na microphone enabled."},
    };
    for (const auto& row : table) {
        SetLanguage(row.language);
        notification->ShowSpeakButtonNotification(row.type);
        ASSERT_TRUE(Visible());
        Frames(3);  // the small phase shows the tags unscaled
        EXPECT_EQ(label->text, row.expected) << row.language.value_or("(none)") << " " << static_cast<int>(row.type);
        Frames(30);
        // The bubble must be hidden before the next row, whose request would otherwise be dropped.
        // The 3 + 30 frames make 3.3 s, past the 3 s limit.
        ASSERT_FALSE(Visible());
    }
    EXPECT_TRUE(log.ConsoleLines(LogLevel::Error).empty());
}

TEST_F(SpeechButtonNotificationTest, MissingTextFallsBackToEnglishAndWithoutEnglishLogsAnError) {
    const SpeechButtonNotification::Messages onlyEnglish{{"English", "hello"}};
    EXPECT_EQ(SpeechButtonNotification::GetLocalizedMessage(onlyEnglish, "Rom\xC3\xA2n\xC4\x83"), "hello");
    const SpeechButtonNotification::Messages noEnglish{{"Espa\xC3\xB1ol", "hola"}};
    EXPECT_EQ(SpeechButtonNotification::GetLocalizedMessage(noEnglish, "Espa\xC3\xB1ol"), "hola");
    EXPECT_EQ(SpeechButtonNotification::GetLocalizedMessage(noEnglish, "Deutsch"), "");
    // Exactly one line is expected, so the earlier fallback from Romanian to English is also shown
    // to log nothing.
    EXPECT_EQ(log.ConsoleLines(LogLevel::Error),
              std::vector<std::string>{"Could not find localized message for Deutsch"});
}

// Positions and sizes are parallel lists, and a position is the offset of the first digit, not of
// the tag. In the English hint "Hold " takes 5 characters and "<size=" 6, which puts the 80 at 11.
// A tag counts only if plain digits that fit in 32 signed bits are closed by ">": 007 reads as 7,
// while 2147483648, one above the limit, is left out.
TEST_F(SpeechButtonNotificationTest, SizeTagsAreReadOnlyWhenWellFormed) {
    struct Row {
        std::string text;
        std::vector<std::size_t> positions;
        std::vector<std::int32_t> sizes;
    };
    const std::vector<Row> table = {
        {kEnglishHint, {11, 31}, {80, 46}},
        {"Please try again!", {}, {}},
        {"<size=<size=12>> x <size=007>", {12, 25}, {12, 7}},
        {"Hold <size=80 while talking", {}, {}},
        {"<size=>a<size=big>b<size=50%>c<size=+10>d<size=-3>", {}, {}},
        {"<size=2147483647>max <size=2147483648>over", {6}, {2147483647}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(SpeechButtonNotification::GetSizePositions(row.text), row.positions) << row.text;
        EXPECT_EQ(SpeechButtonNotification::GetSizes(row.text), row.sizes) << row.text;
    }
}

// A tag that cannot be read must not stop the pulse: readable tags beside it still scale, and the
// font size changes even when the text does not. A scaled whole number is written without
// decimals, so 10 becomes 11, not 11.0.
TEST_F(SpeechButtonNotificationTest, MalformedSizeTagsStayAsTheyAreAndThePulseGoesOn) {
    struct Row {
        std::string text;
        std::string large;
    };
    const std::vector<Row> table = {
        {"Hold <size=80 while talking", "Hold <size=80 while talking"},
        {"Hold <size=> and <size=46>!", "Hold <size=> and <size=50.6>!"},
        {"<size=big>x<size=50%>y<size=+10>", "<size=big>x<size=50%>y<size=+10>"},
        {"<size=99999999999>huge <size=10>", "<size=99999999999>huge <size=11>"},
        {"Please try again!", "Please try again!"},
    };
    // A notification type without a text keeps the label's text, so any text can be pulsed.
    const auto keepText = static_cast<NotifcationType>(99);
    for (const auto& row : table) {
        // The text is set while the bubble is hidden, so it is the unscaled text that the coming
        // request starts from and must later restore exactly.
        label->text = row.text;
        notification->ShowSpeakButtonNotification(keepText);
        ASSERT_TRUE(Visible()) << row.text;
        EXPECT_EQ(label->text, row.large);
        EXPECT_FLOAT_EQ(label->fontSize, kInitialSize * 1.1f) << row.text;
        Frames(3);
        EXPECT_EQ(label->text, row.text);
        EXPECT_FLOAT_EQ(label->fontSize, kInitialSize) << row.text;
        Frames(3);
        EXPECT_FLOAT_EQ(label->fontSize, kInitialSize * 1.1f) << row.text;
        // With the two steps of 3 frames before it, this reaches 30 frames, the full 3 s.
        Frames(24);
        EXPECT_FALSE(Visible()) << row.text;
        EXPECT_EQ(label->text, row.text);
    }
    EXPECT_TRUE(log.ConsoleLines(LogLevel::Error).empty());
    EXPECT_TRUE(log.ConsoleLines(LogLevel::Exception).empty());
}

}  // namespace
}  // namespace companion
