#pragma once
// The chat log: a panel over the main screen with the conversation so far, as the companion
// remembers it (the chat generator's history, so the stored history of earlier runs is there after
// a restart, and what the history forgets, a new language or a deleted account, goes from the log
// too). The newest line is at the bottom; each line sits on a card under its speaker's name, the
// companion's on the left, the user's on the right. An answer of this run shows in full; the
// history keeps only its leading sentences, which is what an answer of an earlier run shows.
//
// The open key on the main screen opens it, at its newest line; its Back key or the back key
// (Escape, through Back) closes it. While open it scrolls with the mouse wheel, a drag (mouse or
// finger) and the keyboard (arrows a line, Page Up / Page Down a page, Home the oldest, End the
// newest). Rows are child objects of the panel named Row1 (the oldest shown) to RowN; a row that
// does not lie wholly inside the rows' area at the current scroll is hidden. Row heights are
// estimated from the text (a wide glyph per character), so a label whose text runs longer than
// its estimate is drawn smaller by the front-end rather than cut.
//
// Threads: the frame step, Open, Close, Back and the scroll run on the main thread. The backend
// client's answers and the end of a turn arrive on the turn's threads: their handlers keep the
// answer's text under a mutex or set a flag, which the frame step applies.

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "conversation/ScreenTexts.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/Rect.h"
#include "platform/engine/SceneRef.h"
#include "platform/engine/ui/Color.h"

namespace companion {

class Button;
class ChatGenerator;
class ConfigurationManager;
class ConversationController;
class OpenAI;
class RichTextLabel;
class SceneObject;
struct ChatData;
struct PlayerBotConfiguration;

class ChatLogPanel : public Component {
public:
    using Messages = ScreenTexts::Messages;

    struct Row {
        bool companion = false;
        std::string name;
        std::string text;
        // Reference pixels, as estimated.
        float height = 0.0f;
    };

    // Row geometry and steps, in reference pixels.
    static constexpr float RowWidth = 840.0f;
    static constexpr float RowGap = 24.0f;
    static constexpr float RowPadding = 22.0f;
    static constexpr float NameFontSize = 30.0f;
    static constexpr float TextFontSize = 38.0f;
    static constexpr float LineStep = 90.0f;
    static constexpr float WheelStep = 120.0f;
    // How many answers of this run are kept in full, for the rows the history still has.
    static constexpr std::size_t SessionAnswers = 64;

    // Scene references.
    SceneRef<companion::ChatGenerator> ChatGenerator;
    SceneRef<companion::OpenAI> OpenAI;
    SceneRef<companion::ConversationController> ConversationController;
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    // The panel (inactive while closed), its open key on the main screen and its Back key.
    SceneRef<SceneObject> Panel;
    SceneRef<Button> OpenButton;
    SceneRef<Button> BackButton;
    SceneRef<RichTextLabel> Title;
    SceneRef<RichTextLabel> EmptyLabel;
    // Scene data: where the rows lie in the panel (from its lower-left corner), and their colours.
    Rect RowsArea{40.0f, 60.0f, 1000.0f, 1580.0f};
    Color CompanionCardColor;
    Color UserCardColor;
    Color CompanionNameColor;
    Color UserNameColor;
    Color CompanionTextColor;
    Color UserTextColor;

    static const Messages _titleMessages;
    static const Messages _emptyMessages;
    static const Messages _youMessages;
    static const Messages _companionMessages;

    void Open();
    void Close();
    // The back key: closes the panel when it is open; true when it did.
    bool Back();
    bool IsOpen() const;
    // Moves the view by that many reference pixels towards the older lines (negative: newer),
    // within the conversation's length.
    void ScrollBy(float referencePixels);
    float ScrollOffset() const { return scroll_; }
    float MaxScroll() const;
    const std::vector<Row>& Rows() const { return rows_; }

    // The rows of a history: each question under the user's name (the name and colon the history
    // keeps before it taken away), each answer under the companion's, in full when `fullAnswer`
    // knows it (given the history's shortened answer, empty when it does not).
    static std::vector<Row> RowsOf(const ChatData& history, const PlayerBotConfiguration* profile,
                                   const std::function<std::string(const std::string&)>& fullAnswer);
    // The estimated height of a row's card for its text.
    static float RowHeight(const std::string& text);

protected:
    void Start() override;
    void Update() override;

private:
    void Rebuild();
    void LayOut();
    void HandleScrollInput();
    SceneObject& RowObject(std::size_t index);
    std::string FullAnswer(const std::string& shortened) const;

    mutable std::mutex answersMutex_;
    std::deque<std::string> sessionAnswers_;  // guarded by answersMutex_
    std::atomic<bool> turnOver_{false};

    // Main thread only.
    std::vector<Row> rows_;
    std::vector<SceneObject*> rowObjects_;
    float scroll_ = 0.0f;
    float contentHeight_ = 0.0f;
    Subscription openSubscription_;
    Subscription backSubscription_;
    Subscription answerSubscription_;
    Subscription dialogProcessedSubscription_;
};

}  // namespace companion
