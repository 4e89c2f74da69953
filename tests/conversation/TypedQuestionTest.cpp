#include "conversation/TypedQuestion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/json/Json.h"
#include "tests/conversation/ScreenScene.h"

namespace companion {
namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;
using turn_test::ChatAnswer;
using turn_test::ScreenScene;

// What a turn leaves behind, to compare a typed question's turn with a spoken one's.
struct TurnTrace {
    HttpRequest request;
    std::string history;
    std::vector<std::string> spoken;
    std::string heard;
    int processingEvents = 0;
};

TurnTrace Trace(ScreenScene& s) {
    s.Frame();
    return {s.chatHttp.LastRequest(), Json::Write(s.generator->PreviousChats()), s.synthesizers.SpokenSsml(),
            ScreenScene::Shown(s.heard), s.processingEvents.load()};
}

void Prepare(ScreenScene& s) {
    s.generator->LocalNow = [] { return DateTime{2024, 5, 17, 9, 30, 0}; };
    s.Ready();
    s.chatHttp.EnqueueAnswer(200, ChatAnswer("I am Max, your friend.", "Happy"));
}

// From the completed text on, a typed question is a recognised one: the same chat request (body,
// address, headers), the same history, the same synthesis, the same subtitle and events.
TEST(TypedQuestionTest, ATypedQuestionTakesTheRecognisedQuestionsPath) {
    TurnTrace spoken;
    {
        ScreenScene s;
        Prepare(s);
        s.PressAndStartListening();
        s.Run(0.5);
        s.SaySentence("what is your name");
        ASSERT_TRUE(s.WaitForTurnsOver(1));
        spoken = Trace(s);
    }
    TurnTrace typed;
    {
        ScreenScene s;
        Prepare(s);
        // The answer waits, so that the turn can be seen in progress.
        s.chatHttp.SetDelivery(FakeHttpClient::Delivery::Held);
        ASSERT_TRUE(s.TypeAndSend("  what is your name  ")) << "blanks around a question are not part of it";
        EXPECT_TRUE(s.input->text.empty()) << "the field is emptied once the question is taken";
        EXPECT_TRUE(s.controller->DialogProcessingInProgress());
        EXPECT_FALSE(s.speakButton->IsInteractable()) << "no press during the typed turn";
        ASSERT_TRUE(s.chatHttp.WaitForRequests(1, turn_test::kBound));
        s.chatHttp.ReleaseAll();
        ASSERT_TRUE(s.WaitForTurnsOver(1));
        typed = Trace(s);
        EXPECT_TRUE(s.speakButton->IsInteractable()) << "the speak button is back after the turn";
    }
    EXPECT_EQ(typed.request.body, spoken.request.body);
    EXPECT_EQ(typed.request.url, spoken.request.url);
    EXPECT_EQ(typed.request.headers, spoken.request.headers);
    EXPECT_THAT(typed.request.body, HasSubstr("Ana: what is your name"));
    EXPECT_EQ(typed.history, spoken.history);
    EXPECT_EQ(typed.spoken, spoken.spoken);
    EXPECT_THAT(typed.spoken, SizeIs(1));
    EXPECT_EQ(typed.heard, "what is your name");
    EXPECT_EQ(typed.heard, spoken.heard);
    EXPECT_EQ(typed.processingEvents, 1);
    EXPECT_EQ(spoken.processingEvents, 1);
}

// An answer that does not come is told as for a spoken question: TryAgain in the bubble.
TEST(TypedQuestionTest, AFailedAnswerShowsTheSameNotificationAsASpokenQuestion) {
    ScreenScene s;
    s.Ready();
    s.chatHttp.EnqueueAnswer(500, "backend down");
    ASSERT_TRUE(s.TypeAndSend("are you there"));
    ASSERT_TRUE(s.WaitForTurnsOver(1));
    s.Frame();
    EXPECT_TRUE(s.BubbleShown());
    EXPECT_EQ(s.bubbleText->text, "Please try again!");
    EXPECT_TRUE(s.synthesizers.SpokenSsml().empty());
}

// A question is not taken while it cannot be asked; the text stays in the field, nothing is sent.
TEST(TypedQuestionTest, RefusedQuestionsStayInTheFieldAndSendNothing) {
    ScreenScene s;
    s.Ready();
    const std::string tooLong(TypedQuestion::MaxQuestionLength + 1, 'a');
    for (const std::string& question : {std::string("   "), tooLong}) {
        s.input->SetTextFromUser(question);
        s.Frame();
        EXPECT_FALSE(s.send->IsInteractable());
        EXPECT_FALSE(s.typing->SendQuestion());
        EXPECT_EQ(s.input->text, question);
    }
    const std::string longest(TypedQuestion::MaxQuestionLength, 'a');
    s.input->SetTextFromUser(longest);
    s.Frame();
    EXPECT_TRUE(s.send->IsInteractable()) << "the limit itself is allowed";

    // While the speak button is held.
    s.PressAndStartListening();
    s.input->SetTextFromUser("hello");
    s.Frame();
    EXPECT_FALSE(s.send->IsInteractable());
    EXPECT_FALSE(s.controller->AskTypedQuestion("hello"));
    s.PointerUp();
    ASSERT_TRUE(s.WaitForTurnsOver(1));
    s.Frame();

    // While a typed turn is in progress: the second question waits in the field.
    s.chatHttp.SetDelivery(FakeHttpClient::Delivery::Held);
    s.chatHttp.EnqueueAnswer(200, ChatAnswer("Hello."));
    ASSERT_TRUE(s.typing->SendQuestion());
    s.input->SetTextFromUser("and another");
    s.Frame();
    EXPECT_FALSE(s.send->IsInteractable());
    EXPECT_FALSE(s.typing->SendQuestion());
    EXPECT_EQ(s.input->text, "and another");
    EXPECT_EQ(s.chatHttp.RequestCount(), 1u);
    s.chatHttp.ReleaseAll();
    ASSERT_TRUE(s.WaitForTurnsOver(2));
}

// Return sends what the field holds, unless the field's keyboard is open or something covers the
// main screen (the wizard, the chat log).
TEST(TypedQuestionTest, ReturnSendsOnlyWhileTheMainScreenShows) {
    ScreenScene s;
    s.Ready();
    s.chatHttp.SetDelivery(FakeHttpClient::Delivery::Held);
    s.chatHttp.EnqueueAnswer(200, ChatAnswer("Hello."));
    const auto pressReturn = [&] {
        s.scene.GetInput().PressKey(KeyCode::Return);
        s.Frame();
        s.scene.GetInput().ReleaseKey(KeyCode::Return);
        s.Frame();
    };
    s.input->SetTextFromUser("hello there");
    s.wizard.visible = true;
    pressReturn();
    s.wizard.visible = false;
    s.panel->SetActive(true);
    pressReturn();
    s.panel->SetActive(false);
    s.input->SetKeyboardStatus(KeyboardStatus::Visible);
    pressReturn();
    EXPECT_EQ(s.chatHttp.RequestCount(), 0u);
    EXPECT_EQ(s.input->text, "hello there");

    s.input->SetKeyboardStatus(KeyboardStatus::Done);
    pressReturn();
    EXPECT_TRUE(s.chatHttp.WaitForRequests(1, turn_test::kBound));
    EXPECT_TRUE(s.input->text.empty());
    s.chatHttp.ReleaseAll();
    ASSERT_TRUE(s.WaitForTurnsOver(1));
}

TEST(TypedQuestionTest, ThePlaceholderFollowsTheProfilesLanguage) {
    ScreenScene s;
    s.Ready(/*withProfile=*/false);
    s.Frame();
    EXPECT_EQ(s.placeholder->text, "Type a question\u2026");
    s.SetLanguage("Română");
    s.Frame();
    EXPECT_EQ(s.placeholder->text, "Scrie o întrebare\u2026");
    s.SetLanguage("Español");
    s.Frame();
    EXPECT_EQ(s.placeholder->text, "Escribe una pregunta\u2026");
}

}  // namespace
}  // namespace companion
