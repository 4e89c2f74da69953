#include "conversation/ConversationSubtitles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/conversation/ScreenScene.h"

namespace companion {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using turn_test::ChatAnswer;
using turn_test::ScreenScene;

// The whole life of a spoken turn's subtitles, on the manual clock: the partial text while held,
// the question once heard, the thinking indicator until the voice starts, the answer shown as it
// is spoken (the 2-second clip of the synthesizer double), then held and faded.
TEST(ConversationSubtitlesTest, ShowTheTurnAsItHappensThenHoldAndFade) {
    ScreenScene s;
    s.Ready();
    s.chatHttp.EnqueueAnswer(200, ChatAnswer("Hello Ana, nice to see you."));
    s.PressAndStartListening();
    const auto recognizer = s.recognizers.Latest();
    ASSERT_TRUE(recognizer->RaiseSessionStarted());
    ASSERT_TRUE(recognizer->RaiseSpeechStartDetected());
    ASSERT_TRUE(recognizer->RaiseRecognizing("what is your new", std::chrono::milliseconds(400)));
    s.Frame();
    EXPECT_EQ(ScreenScene::Shown(s.heard), "what is your new") << "the hypothesis, without its mark";
    EXPECT_FALSE(s.thinking->ActiveSelf());

    s.PointerUp();
    s.Frame();
    EXPECT_TRUE(s.thinking->ActiveSelf()) << "thinking from the end of the press";
    EXPECT_EQ(s.thinkingLabel->text, "Thinking\u2026");
    const float angle = s.wheel->GetObject().GetTransform().EulerAngles().z;
    s.Frame();
    EXPECT_NE(s.wheel->GetObject().GetTransform().EulerAngles().z, angle) << "the wheel turns";

    ASSERT_TRUE(recognizer->RaiseRecognized("what is your name"));
    ASSERT_TRUE(recognizer->RaiseSpeechEndDetected());
    ASSERT_TRUE(s.WaitForTurnsOver(1));
    s.Frame();
    EXPECT_EQ(ScreenScene::Shown(s.heard), "what is your name") << "the question as it was asked";
    ASSERT_TRUE(s.harness.RunUntil([&] { return s.answer->GetObject().ActiveSelf(); }, 5, 0.02));
    EXPECT_FALSE(s.thinking->ActiveSelf()) << "the voice has started";
    EXPECT_THAT(s.answer->text, StartsWith("Hello<color=#FFFFFF66> Ana,")) << "the first word, the rest faint";

    s.Run(1.0);
    EXPECT_THAT(s.answer->text, StartsWith("Hello Ana, nice<color=#FFFFFF66> to see you.")) << "half of it spoken";
    s.Run(1.1);
    ASSERT_FALSE(s.voice->IsPlaying());
    EXPECT_EQ(s.answer->text, "Hello Ana, nice to see you.") << "all of it, once spoken";

    // Held for six seconds after the voice ended, then faded over one.
    s.Run(5.8);
    EXPECT_EQ(s.answer->color.a, 1.0f);
    EXPECT_EQ(s.heardCard->color.a, 0.5f);
    s.Run(0.6);
    EXPECT_GT(s.answer->color.a, 0.0f);
    EXPECT_LT(s.answer->color.a, 1.0f);
    EXPECT_LT(s.heardCard->color.a, 0.5f) << "the cards fade with their text";
    s.Run(0.6);
    EXPECT_FALSE(s.answer->GetObject().ActiveSelf());
    EXPECT_FALSE(s.heard->GetObject().ActiveSelf());

    // The next press starts with clear lines at full strength.
    s.chatHttp.EnqueueAnswer(200, ChatAnswer("Again."));
    s.PressAndStartListening();
    ASSERT_TRUE(s.recognizers.Latest()->RaiseSessionStarted());
    ASSERT_TRUE(s.recognizers.Latest()->RaiseSpeechStartDetected());
    ASSERT_TRUE(s.recognizers.Latest()->RaiseRecognizing("and", std::chrono::milliseconds(200)));
    s.Frame();
    EXPECT_EQ(ScreenScene::Shown(s.heard), "and");
    EXPECT_EQ(s.heard->color.a, 1.0f);
}

// A new press while the answer is still being said clears it at once.
TEST(ConversationSubtitlesTest, APressClearsTheLinesOfTheTurnBefore) {
    ScreenScene s;
    s.Ready();
    s.chatHttp.EnqueueAnswer(200, ChatAnswer("A long answer to hear."));
    s.PressAndStartListening();
    s.SaySentence("tell me something");
    ASSERT_TRUE(s.WaitForTurnsOver(1));
    ASSERT_TRUE(s.harness.RunUntil([&] { return s.answer->GetObject().ActiveSelf(); }, 5, 0.02));
    s.PressAndStartListening();
    s.Frame();
    EXPECT_FALSE(s.answer->GetObject().ActiveSelf());
    EXPECT_FALSE(s.heard->GetObject().ActiveSelf()) << "nothing heard yet in this press";
}

struct SilentPressCase {
    const char* name;
    const char* language;
    double heldSeconds;
    bool unsupportedLanguage;
    // The subtitle line, "" for none; the bubble's text, "" for none.
    const char* line;
    const char* bubble;
};

class ConversationSubtitlesSilentPressTest : public ::testing::TestWithParam<SilentPressCase> {};

// A press that heard nothing says so in the subtitle line, in the profile's language, and creates
// no notification of its own; where the bubble already tells why (released too soon, a language
// without speech recognition), the line stays empty.
TEST_P(ConversationSubtitlesSilentPressTest, SaysNothingWasHeardOnlyWhereTheBubbleDoesNot) {
    const SilentPressCase& c = GetParam();
    ScreenScene s;
    if (c.unsupportedLanguage) s.recognizers.SetUnsupportedLanguage("es-ES");
    s.Ready(/*withProfile=*/false);
    s.SetLanguage(c.language);
    s.Frame();
    s.PointerDown();
    s.Run(c.heldSeconds);
    s.PointerUp();
    s.Run(0.2);
    EXPECT_EQ(ScreenScene::Shown(s.heard), c.line);
    EXPECT_THAT(s.BubbleShown() ? s.bubbleText->text : std::string(), HasSubstr(c.bubble));
    if (*c.bubble == '\0') {
        EXPECT_FALSE(s.BubbleShown());
    }
    EXPECT_FALSE(s.thinking->ActiveSelf());
    EXPECT_EQ(s.chatHttp.RequestCount(), 0u);
    if (*c.line != '\0') {
        s.Run(ConversationSubtitles::NothingHeardSeconds + ConversationSubtitles::FadeSeconds);
        EXPECT_FALSE(s.heard->GetObject().ActiveSelf()) << "it fades like the others";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversationSubtitlesSilentPressTest,
    ::testing::Values(
        SilentPressCase{"English", "English", 1.0, false, "Nothing was heard. Hold the button while you speak.", ""},
        SilentPressCase{"Romanian", "Română", 1.0, false, "Nu s-a auzit nimic. Ține butonul apăsat cât timp vorbești.",
                        ""},
        SilentPressCase{"Spanish", "Español", 1.0, false, "No se oyó nada. Mantén pulsado el botón mientras hablas.",
                        ""},
        SilentPressCase{"ReleasedTooSoon", "English", 0.04, false, "", "while talking!"},
        SilentPressCase{"NoSpeechForTheLanguage", "Español", 1.0, true, "", "Escribe tu pregunta abajo."}),
    [](const ::testing::TestParamInfo<SilentPressCase>& info) { return std::string(info.param.name); });

TEST(ConversationSubtitlesTest, RevealedTextShowsWholeWordsAndReadsMarkupLiterally) {
    const Color white{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(ConversationSubtitles::RevealedText("one two three", 0.0, white),
              "one<color=#FFFFFF66> two three</color>");
    EXPECT_EQ(ConversationSubtitles::RevealedText("one two three", 0.35, white),
              "one two<color=#FFFFFF66> three</color>");
    EXPECT_EQ(ConversationSubtitles::RevealedText("one two three", 0.9, white), "one two three");
    EXPECT_EQ(ConversationSubtitles::RevealedText("one two three", 1.0, white), "one two three");
    // A line holding a tag is shown as written: the "<" is followed by a zero-width space.
    EXPECT_EQ(ConversationSubtitles::RevealedText("a <size=200>b", 1.0, white), "a <\u200Bsize=200>b");
}

}  // namespace
}  // namespace companion
