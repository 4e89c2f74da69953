#include "conversation/ChatLogPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversation/ChatData.h"
#include "platform/json/Json.h"
#include "tests/conversation/ScreenScene.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using turn_test::ChatAnswer;
using turn_test::ScreenScene;

ChatData StoredHistory(int pairs) {
    ChatData history;
    history.language = "English";
    history.quotedCharacter = "None";  // as the profile of the scene has it
    for (int i = 1; i <= pairs; ++i) {
        history.chatMessagePairs.push_back(
            {{"Ana: question " + std::to_string(i), "user"}, {"Max: answer " + std::to_string(i) + ".", "assistant"}});
    }
    return history;
}

// The label of row N (from 1, the oldest), "" when there is none.
std::string RowText(ScreenScene& s, int n) {
    for (SceneObject* child : s.panel->Children()) {
        if (child->Name() == "Row" + std::to_string(n)) return child->GetComponent<RichTextLabel>()->text;
    }
    return {};
}

RectTransform* RowRect(ScreenScene& s, int n) {
    for (SceneObject* child : s.panel->Children()) {
        if (child->Name() == "Row" + std::to_string(n)) return child->GetComponent<RectTransform>();
    }
    return nullptr;
}

bool RowShown(ScreenScene& s, int n) {
    for (SceneObject* child : s.panel->Children()) {
        if (child->Name() == "Row" + std::to_string(n)) return child->ActiveSelf();
    }
    return false;
}

// After a restart the log holds what the last run stored: each question under the user's name
// (the name and colon the history keeps before it taken away), each answer under the companion's
// (its own name prefix taken away, as it is spoken), oldest first, the newest lowest.
TEST(ChatLogPanelTest, AfterARestartTheLogShowsTheStoredHistoryNewestAtTheBottom) {
    ScreenScene s;
    s.settings.SetString(ChatGenerator::PreviousChatsKey, Json::Write(StoredHistory(2)));
    s.Ready();
    s.Frame();
    EXPECT_FALSE(s.panel->ActiveSelf()) << "closed until its key is clicked";
    ASSERT_TRUE(s.openLog->Click());
    s.Frame();
    ASSERT_TRUE(s.log->IsOpen());
    ASSERT_EQ(s.log->Rows().size(), 4u);
    std::vector<std::string> texts;
    std::vector<std::string> names;
    for (const auto& row : s.log->Rows()) {
        texts.push_back(row.text);
        names.push_back(row.name);
    }
    EXPECT_THAT(texts, ElementsAre("question 1", "answer 1.", "question 2", "answer 2."));
    EXPECT_THAT(names, ElementsAre("Ana", "Max", "Ana", "Max"));
    EXPECT_FALSE(s.log->Rows()[0].companion);
    EXPECT_TRUE(s.log->Rows()[1].companion);
    // The name sits above the line, on one label.
    EXPECT_THAT(RowText(s, 1), HasSubstr(">Ana</color></size>\nquestion 1"));
    EXPECT_THAT(RowText(s, 4), HasSubstr(">Max</color></size>\nanswer 2."));
    ASSERT_NE(RowRect(s, 4), nullptr);
    EXPECT_LT(RowRect(s, 4)->anchoredPosition.y, RowRect(s, 1)->anchoredPosition.y) << "newest at the bottom";
    EXPECT_FALSE(s.log->EmptyLabel->GetObject().ActiveSelf());

    ASSERT_TRUE(s.backLog->Click());
    EXPECT_FALSE(s.log->IsOpen());
    EXPECT_FALSE(s.log->Back()) << "the back key has nothing to close";
}

// An answer of this run is shown in full; the history keeps only its leading sentences. A turn
// that ends while the log is open adds its lines; an emptied history empties the log.
TEST(ChatLogPanelTest, ShowsThisRunsAnswersInFullAndFollowsTheHistory) {
    ScreenScene s;
    s.Ready();
    const std::string answer =
        "Max: I like long walks by the sea. The waves are loud and the air is fresh and salty. "
        "Then we can have an ice cream together.";
    ASSERT_TRUE(s.openLog->Click());
    s.Frame();
    EXPECT_TRUE(s.log->Rows().empty());
    EXPECT_TRUE(s.log->EmptyLabel->GetObject().ActiveSelf());
    EXPECT_EQ(s.log->EmptyLabel->text, "Nothing has been said yet.\nHold the button to talk, or type a question.");
    s.log->Close();

    s.chatHttp.EnqueueAnswer(200, ChatAnswer(answer));
    ASSERT_TRUE(s.TypeAndSend("what do you like"));
    s.log->Open();
    ASSERT_TRUE(s.WaitForTurnsOver(1));
    s.Frame();
    ASSERT_EQ(s.log->Rows().size(), 2u) << "the turn's lines came in while the log was open";
    EXPECT_EQ(s.log->Rows()[1].text, answer.substr(5));
    ASSERT_EQ(s.generator->PreviousChats().chatMessagePairs.size(), 1u);
    EXPECT_LT(s.generator->PreviousChats().chatMessagePairs[0].Answer.content.size(), answer.size())
        << "the history keeps less";

    s.generator->ClearPreviossChats();
    s.log->Close();
    s.log->Open();
    EXPECT_TRUE(s.log->Rows().empty());
    EXPECT_FALSE(RowShown(s, 1));
}

// A long conversation scrolls: it opens at its newest line; the wheel, a drag and the keys move
// the view within its length, and only rows wholly in view show.
TEST(ChatLogPanelTest, ScrollsWithTheWheelADragAndTheKeys) {
    ScreenScene s;
    s.settings.SetString(ChatGenerator::PreviousChatsKey, Json::Write(StoredHistory(12)));
    s.Ready();
    s.Frame();
    s.log->Open();
    s.Frame();
    ASSERT_EQ(s.log->Rows().size(), 24u);
    ASSERT_GT(s.log->MaxScroll(), 0.0f);
    EXPECT_EQ(s.log->ScrollOffset(), 0.0f);
    EXPECT_TRUE(RowShown(s, 24));
    EXPECT_FALSE(RowShown(s, 1));

    Input& input = s.scene.GetInput();
    input.Scroll({0.0f, 1.0f});
    s.Frame();
    EXPECT_EQ(s.log->ScrollOffset(), ChatLogPanel::WheelStep) << "the wheel up shows older lines";

    // A drag down by 100 screen pixels (one reference pixel each here) moves the view as far.
    input.MoveMouse({500.0f, 900.0f});
    input.PressMouseButton(MouseButton::Primary);
    s.Frame();
    input.MoveMouse({500.0f, 800.0f});
    s.Frame();
    input.ReleaseMouseButton(MouseButton::Primary);
    s.Frame();
    EXPECT_FLOAT_EQ(s.log->ScrollOffset(), ChatLogPanel::WheelStep + 100.0f);

    const auto key = [&](KeyCode code) {
        input.PressKey(code);
        s.Frame();
        input.ReleaseKey(code);
        s.Frame();
    };
    key(KeyCode::Home);
    EXPECT_EQ(s.log->ScrollOffset(), s.log->MaxScroll()) << "Home: the oldest";
    EXPECT_TRUE(RowShown(s, 1));
    EXPECT_FALSE(RowShown(s, 24));
    key(KeyCode::UpArrow);
    EXPECT_EQ(s.log->ScrollOffset(), s.log->MaxScroll()) << "never past the oldest line";
    key(KeyCode::DownArrow);
    EXPECT_EQ(s.log->ScrollOffset(), s.log->MaxScroll() - ChatLogPanel::LineStep);
    key(KeyCode::End);
    EXPECT_EQ(s.log->ScrollOffset(), 0.0f) << "End: the newest";
    key(KeyCode::PageDown);
    EXPECT_EQ(s.log->ScrollOffset(), 0.0f) << "never past the newest line";
    key(KeyCode::PageUp);
    EXPECT_FLOAT_EQ(s.log->ScrollOffset(), s.log->RowsArea.height * 0.8f);

    // Rows in view lie wholly inside the rows' area.
    for (int n = 1; n <= 24; ++n) {
        if (!RowShown(s, n)) continue;
        const RectTransform& rect = *RowRect(s, n);
        EXPECT_GE(rect.anchoredPosition.y, s.log->RowsArea.y - 0.5f) << n;
        EXPECT_LE(rect.anchoredPosition.y + rect.size.y, s.log->RowsArea.y + s.log->RowsArea.height + 0.5f) << n;
    }
    // Closed, it takes no scrolling.
    s.log->Close();
    input.Scroll({0.0f, -3.0f});
    s.Frame();
    s.log->Open();
    EXPECT_EQ(s.log->ScrollOffset(), 0.0f) << "it opens at the newest line";
}

TEST(ChatLogPanelTest, RowHeightGrowsWithTheLinesOfItsText) {
    const float one = ChatLogPanel::RowHeight("short");
    EXPECT_GT(ChatLogPanel::RowHeight(std::string(200, 'a')), one) << "a word longer than a line";
    EXPECT_GT(ChatLogPanel::RowHeight("one\ntwo"), one);
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word ";
    EXPECT_GT(ChatLogPanel::RowHeight(words), ChatLogPanel::RowHeight("word word word"));
}

}  // namespace
}  // namespace companion
