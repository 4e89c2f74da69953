#include "conversation/SpeechLanguageNotice.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/conversation/TurnScene.h"

namespace companion {
namespace {

using turn_test::TurnScene;

struct NoticeScene : TurnScene {
    NoticeScene() {
        SceneObject& object = scene.CreateObject("SpeechInputNotice");
        notice = &object.AddComponent<SpeechLanguageNotice>(recognizers);
        label = &object.AddComponent<RichTextLabel>();
        notice->Notice = label;
        notice->ConfigurationManager = configuration;
        notice->SpeechToText = speechToText;
        notice->ChosenLanguage = [this] { return chosen; };
    }
    std::string chosen = "English";
    SpeechLanguageNotice* notice = nullptr;
    RichTextLabel* label = nullptr;
};

// The language page tells, in the language chosen, that speech in it cannot be recognised here
// and that questions can be typed; a language that can be heard shows nothing. The engine is asked
// once per language, and not at all for the recognizer's own language.
TEST(SpeechLanguageNoticeTest, SaysWhereTheChosenLanguageCannotBeHeardAndPointsToTyping) {
    NoticeScene s;
    s.recognizers.SetUnsupportedLanguage("es-ES");
    s.chosen = "Español";
    s.Frame();
    EXPECT_EQ(s.label->text, "") << "no configuration yet: not known";

    s.Ready();
    ASSERT_TRUE(s.recognizers.WaitIdle());
    const std::size_t created = s.recognizers.CreatedCount();
    s.chosen = "English";
    s.Frame();
    EXPECT_EQ(s.label->text, "");
    EXPECT_EQ(s.recognizers.CreatedCount(), created) << "the recognizer's own language is known";

    s.chosen = "Español";
    s.Frame();
    EXPECT_EQ(s.label->text,
              "El reconocimiento de voz no está disponible en español en este dispositivo. Puedes escribir tus "
              "preguntas en la pantalla principal.");
    s.chosen = "Română";
    s.Frame();
    s.Frame();
    EXPECT_EQ(s.label->text, "");
    EXPECT_EQ(s.recognizers.CreatedCount(), created + 1) << "a recognizer made once to ask, then remembered";
    EXPECT_TRUE(s.notice->HasSpeechInput("Română"));
    EXPECT_FALSE(s.notice->HasSpeechInput("Español"));
    EXPECT_EQ(s.recognizers.CreatedCount(), created + 1);
}

// Once the recognizer was made for a language it cannot hear, that is what the page says, whatever
// the engine would answer now.
TEST(SpeechLanguageNoticeTest, TheRecognizersOwnAnswerWins) {
    NoticeScene s;
    s.recognizers.SetUnsupportedLanguage("ro-RO");
    s.Ready(/*withProfile=*/false);
    s.SetLanguage("Română");
    s.Frame();
    ASSERT_TRUE(s.speechToText->RecognitionLanguageUnsupported());
    s.chosen = "Română";
    s.Frame();
    EXPECT_EQ(s.label->text,
              "Recunoașterea vocală nu este disponibilă în limba română pe acest dispozitiv. Poți scrie întrebările pe "
              "ecranul principal.");
}

}  // namespace
}  // namespace companion
