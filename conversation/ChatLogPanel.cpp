/*
 * Shows the conversation as a scrollable column of cards with the newest at the bottom. Opening
 * the panel, or a turn that ends while it is open, runs Rebuild, which copies the generator's
 * history, puts back the full answers kept from this run, estimates row heights and fills one
 * reusable scene object per row. LayOut then places those objects for the current scroll, and
 * scrolling repeats just that last step. Answers and turn ends can arrive on other threads, so
 * their handlers store a text under a mutex or set an atomic flag that Update collects.
 */
#include "conversation/ChatLogPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "conversation/ChatData.h"
#include "conversation/ChatGenerator.h"
#include "conversation/ChatResponse.h"
#include "conversation/ConversationController.h"
#include "conversation/OpenAI.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/Input.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/engine/ui/UiLayout.h"
#include "platform/text/Trim.h"

namespace companion {

// The four tables share the same three keys, each language's own name for itself. A language added
// to one needs an entry in the others too, or the title, the empty text and the speaker names
// would not agree in language.
const ChatLogPanel::Messages ChatLogPanel::_titleMessages = {
    {"English", "Conversation"},
    {"Română", "Conversația"},
    {"Español", "Conversación"},
};
const ChatLogPanel::Messages ChatLogPanel::_emptyMessages = {
    {"English", "Nothing has been said yet.\nHold the button to talk, or type a question."},
    {"Română", "Încă nu s-a spus nimic.\nȚine butonul apăsat ca să vorbești sau scrie o întrebare."},
    {"Español", "Todavía no se ha dicho nada.\nMantén pulsado el botón para hablar o escribe una pregunta."},
};
const ChatLogPanel::Messages ChatLogPanel::_youMessages = {
    {"English", "You"},
    {"Română", "Tu"},
    {"Español", "Tú"},
};
const ChatLogPanel::Messages ChatLogPanel::_companionMessages = {
    {"English", "Companion"},
    {"Română", "Companion"},
    {"Español", "Compañero"},
};

namespace {

// A multiple of the font size: 38 gives 43.7 per text line, and 30 gives 34.5 for the name line.
constexpr float kLineSpacing = 1.15f;
// Wider than an average glyph, so a row's card is rather too tall than too short.
constexpr float kGlyphWidth = 0.56f;

// Channels are clamped to 0..1 first, so each fits two hex digits: 0.5 becomes 127.5, rounds to
// 128 and prints as 80. Eight digits and the terminating zero then fit the buffer.
std::string HexColor(const Color& color) {
    const auto channel = [](float value) {
        return static_cast<unsigned>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    char hex[10];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", channel(color.r), channel(color.g), channel(color.b),
                  channel(color.a));
    return hex;
}

// Counts the bytes that do not continue a UTF-8 sequence, so "Tú" is three bytes but counts as 2.
// Counting bytes instead would make accented text look wider and its card too tall.
std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

// A name that is set but empty counts as missing, so a card does not end up without a speaker.
std::string NameOr(const std::optional<std::string>& name, const ChatLogPanel::Messages& fallback,
                   const PlayerBotConfiguration* profile) {
    if (name && !name->empty()) return *name;
    return ScreenTexts::For(fallback, profile);
}

}  // namespace

float ChatLogPanel::RowHeight(const std::string& text) {
    const float width = RowWidth - 2.0f * RowPadding;
    const auto perLine = std::max<std::size_t>(1, static_cast<std::size_t>(width / (TextFontSize * kGlyphWidth)));
    // A greedy word wrap over code points, as the label's layout wraps (line breaks kept).
    std::size_t lines = 1, column = 0;
    std::size_t at = 0;
    // The last word ends at text.size(), which moves at one past it and ends the loop.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::size_t word = CodePoints(std::string_view(text).substr(at, end - at));
        // The added 1 is the space before the word: after 30 columns a word of 6 still fits in 37,
        // while one of 7 wraps.
        if (column > 0 && column + 1 + word > perLine) {
            ++lines;
            column = 0;
        }
        // A word longer than a line takes the lines it fills.
        if (word > perLine) {
            // A word of 80 adds 79 / 37 = 2 lines and leaves 80 % 37 = 6 columns in use. The minus
            // one keeps a word of exactly 74 at two lines instead of three.
            lines += (word - 1) / perLine;
            column = word % perLine;
        } else {
            column += (column > 0 ? 1 : 0) + word;
        }
        if (end < text.size() && text[end] == '\n') {
            ++lines;
            column = 0;
        }
        at = end + 1;
    }
    return 2.0f * RowPadding + NameFontSize * kLineSpacing + static_cast<float>(lines) * TextFontSize * kLineSpacing;
}

// A null profile is allowed: both names then come from the fallback tables and no prefix is
// removed. Each pair gives two rows, question first, so the result keeps the history's order.
std::vector<ChatLogPanel::Row> ChatLogPanel::RowsOf(const ChatData& history, const PlayerBotConfiguration* profile,
                                                    const std::function<std::string(const std::string&)>& fullAnswer) {
    const std::string user = NameOr(profile ? profile->PlayerName : std::nullopt, _youMessages, profile);
    const std::string companion = NameOr(profile ? profile->BotName : std::nullopt, _companionMessages, profile);
    // The history keeps each question as the request asked it, after the player's name and a colon.
    const std::string prefix = profile && profile->PlayerName ? *profile->PlayerName + ": " : std::string();
    std::vector<Row> rows;
    rows.reserve(history.chatMessagePairs.size() * 2);
    for (const ChatMessagePair& pair : history.chatMessagePairs) {
        std::string question = pair.Question.content;
        // With the player name "Sam", "Sam: Hello" is shown as "Hello". A question that starts
        // differently, for example one stored under another name, stays whole.
        if (!prefix.empty() && question.starts_with(prefix)) question.erase(0, prefix.size());
        std::string answer = fullAnswer ? fullAnswer(pair.Answer.content) : std::string();
        // Covers both a missing callback and one that returns nothing. It has to come before
        // RowHeight, which must measure the text that is really shown.
        if (answer.empty()) answer = pair.Answer.content;
        rows.push_back({false, user, question, RowHeight(question)});
        rows.push_back({true, companion, answer, RowHeight(answer)});
    }
    return rows;
}

void ChatLogPanel::Start() {
    if (OpenButton != nullptr) openSubscription_ = OpenButton->onClick.Subscribe(Bind(this, &ChatLogPanel::Open));
    if (BackButton != nullptr) backSubscription_ = BackButton->onClick.Subscribe(Bind(this, &ChatLogPanel::Close));
    // The handler may run on a turn's thread, hence the lock. The 65th answer pushes out the
    // first, whose row then falls back to the shortened text.
    if (OpenAI != nullptr) {
        answerSubscription_ =
            OpenAI->OnOpenAiResponse.Subscribe(Bind(this, [](ChatLogPanel& self, const ChatResponse& response) {
                std::lock_guard lock(self.answersMutex_);
                self.sessionAnswers_.push_back(response.content);
                if (self.sessionAnswers_.size() > SessionAnswers) self.sessionAnswers_.pop_front();
            }));
    }
    // Sets the flag and leaves the rows alone, because scene objects belong to the main thread.
    // The release store pairs with the exchange in Update.
    if (ConversationController != nullptr) {
        dialogProcessedSubscription_ = ConversationController->OnDialogProcessed.Subscribe(
            Bind(this, [](ChatLogPanel& self) { self.turnOver_.store(true, std::memory_order_release); }));
    }
    if (Panel != nullptr) Panel->SetActive(false);
}

// The history holds shortened answers, so a kept answer is recognised by shortening it with the
// generator's own function and comparing. The match is copied while the lock is held, because a
// new answer may drop that element from the deque as soon as the lock is released.
std::string ChatLogPanel::FullAnswer(const std::string& shortened) const {
    std::string raw;
    {
        std::lock_guard lock(answersMutex_);
        // The newest first: a repeated answer is most likely the latest.
        for (auto it = sessionAnswers_.rbegin(); it != sessionAnswers_.rend(); ++it) {
            if (ChatGenerator::TrimCompletedPhrase(*it) == shortened) {
                raw = *it;
                break;
            }
        }
    }
    // Nothing matches for an answer from an earlier run or one already pushed out, so the
    // shortened text stands in.
    if (raw.empty()) raw = shortened;
    // As it is spoken: without the companion's name before it.
    return TrimUnicode(OpenAI != nullptr ? OpenAI->RemoveBotNamePrefix(raw) : raw);
}

bool ChatLogPanel::IsOpen() const { return Panel != nullptr && Panel->ActiveSelf(); }

// Without a panel it must return early, because Rebuild creates the row objects as children of the
// panel. Scroll 0 is the newest line.
void ChatLogPanel::Open() {
    COMPANION_ASSERT_MAIN_THREAD();
    if (Panel == nullptr) return;
    Panel->SetActive(true);
    scroll_ = 0.0f;
    Rebuild();
}

void ChatLogPanel::Close() {
    COMPANION_ASSERT_MAIN_THREAD();
    if (Panel != nullptr) Panel->SetActive(false);
}

// The result tells the caller whether the key was used here; false means the log was already
// closed and nothing changed.
bool ChatLogPanel::Back() {
    if (!IsOpen()) return false;
    Close();
    return true;
}

// contentHeight_ counts a gap after each row. Ten one-line rows take 10 * 146.2 = 1462, less than
// the area's 1580, so nothing scrolls; an eleventh makes 1608.2 and allows 28.2.
float ChatLogPanel::MaxScroll() const { return std::max(0.0f, contentHeight_ - RowsArea.height); }

void ChatLogPanel::ScrollBy(float referencePixels) {
    scroll_ = std::clamp(scroll_ + referencePixels, 0.0f, MaxScroll());
    LayOut();
}

// Profile and history are fetched once, so the names, texts and rows of one rebuild agree. The
// steps depend on their order: heights are summed before the scroll is clamped against them, and
// row objects exist before LayOut uses them.
void ChatLogPanel::Rebuild() {
    const auto profile = ConfigurationManager != nullptr ? ConfigurationManager->PlayerBotConfiguration() : nullptr;
    const ChatData history = ChatGenerator != nullptr ? ChatGenerator->PreviousChats() : ChatData{};
    rows_ = RowsOf(history, profile.get(), [this](const std::string& shortened) { return FullAnswer(shortened); });
    contentHeight_ = 0.0f;
    for (const Row& row : rows_) contentHeight_ += row.height + RowGap;
    if (Title != nullptr) Title->text = ScreenTexts::For(_titleMessages, profile.get());
    if (EmptyLabel != nullptr) {
        EmptyLabel->text = ScreenTexts::For(_emptyMessages, profile.get());
        EmptyLabel->GetObject().SetActive(rows_.empty());
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        SceneObject& object = RowObject(i);
        const Row& row = rows_[i];
        const Color name = row.companion ? CompanionNameColor : UserNameColor;
        auto* label = object.GetComponent<RichTextLabel>();
        label->color = row.companion ? CompanionTextColor : UserTextColor;
        label->fontSize = TextFontSize;
        // The label interprets tags, so the name and text pass through Literal while the size and
        // colour tags around the name are added as markup.
        label->text = "<size=" + std::to_string(static_cast<int>(NameFontSize)) + "><color=#" + HexColor(name) + ">" +
                      ScreenTexts::Literal(row.name) + "</color></size>\n" + ScreenTexts::Literal(row.text);
        object.GetComponent<Image>()->color = row.companion ? CompanionCardColor : UserCardColor;
    }
    // Row objects are kept for reuse when the history shrinks. LayOut visits just the current
    // rows, so leftovers would stay visible unless hidden here.
    for (std::size_t i = rows_.size(); i < rowObjects_.size(); ++i) rowObjects_[i]->SetActive(false);
    scroll_ = std::clamp(scroll_, 0.0f, MaxScroll());
    LayOut();
}

// Creates the missing objects up to the index, so index 0 is Row1. The stored pointers are later
// used without a check, so other code must not destroy these children.
SceneObject& ChatLogPanel::RowObject(std::size_t index) {
    while (rowObjects_.size() <= index) {
        SceneObject& row = Panel->CreateChild("Row" + std::to_string(rowObjects_.size() + 1));
        auto& rect = row.AddComponent<RectTransform>();
        rect.anchor = {0.0f, 0.0f};
        rect.pivot = {0.0f, 0.0f};
        auto& card = row.AddComponent<Image>();
        card.sprite = "panel";
        row.AddComponent<RichTextLabel>();
        rowObjects_.push_back(&row);
    }
    return *rowObjects_[index];
}

void ChatLogPanel::LayOut() {
    // From the newest row up: content y 0 is the bottom of the newest row, and the view shows
    // content from scroll_ to scroll_ + the area's height.
    float bottom = 0.0f;
    for (std::size_t i = rows_.size(); i-- > 0;) {
        const Row& row = rows_[i];
        SceneObject& object = *rowObjects_[i];
        const float top = bottom + row.height;
        // A row must lie wholly inside the view: at scroll 50 a row whose bottom is 0 is hidden.
        // The half pixel keeps rounding from hiding a row that just touches an edge.
        const bool inside = bottom >= scroll_ - 0.5f && top <= scroll_ + RowsArea.height + 0.5f;
        object.SetActive(inside);
        auto* rect = object.GetComponent<RectTransform>();
        // User cards end at the area's right edge: 40 + 1000 - 840 gives x = 200, against 40 for
        // the companion.
        const float x = row.companion ? RowsArea.x : RowsArea.x + RowsArea.width - RowWidth;
        rect->anchoredPosition = {x, RowsArea.y + bottom - scroll_};
        rect->size = {RowWidth, row.height};
        bottom = top + RowGap;
    }
}

void ChatLogPanel::HandleScrollInput() {
    const companion::Input& input = GetInput();
    const Screen& screen = GetScene().GetScreen();
    // Pointer movement is in screen pixels and the scroll in reference pixels, so drags are
    // divided by the scale. The lower limit prevents a division by zero.
    const float scale = std::max(1e-3f, UiLayout::ScaleFor(screen.Width(), screen.Height()));
    float by = input.ScrollDelta().y * WheelStep;
    // The content follows the pointer: dragging down shows older lines.
    if (input.GetMouseButton(MouseButton::Primary) && !input.GetMouseButtonDown(MouseButton::Primary))
        by -= input.MouseDelta().y / scale;
    for (const Touch& touch : input.Touches()) {
        if (touch.phase == TouchPhase::Moved) by -= touch.deltaPosition.y / scale;
    }
    if (input.GetKeyDown(KeyCode::UpArrow)) by += LineStep;
    if (input.GetKeyDown(KeyCode::DownArrow)) by -= LineStep;
    if (input.GetKeyDown(KeyCode::PageUp)) by += RowsArea.height * 0.8f;
    if (input.GetKeyDown(KeyCode::PageDown)) by -= RowsArea.height * 0.8f;
    // Home and End replace the sum gathered so far instead of adding to it, so the view lands
    // exactly on the oldest or newest line.
    if (input.GetKeyDown(KeyCode::Home)) by = MaxScroll() - scroll_;
    if (input.GetKeyDown(KeyCode::End)) by = -scroll_;
    if (by != 0.0f) ScrollBy(by);
}

void ChatLogPanel::Update() {
    // The flag is taken even while the log is closed. Nothing is lost by that, because Open
    // rebuilds from the current history.
    const bool turnOver = turnOver_.exchange(false, std::memory_order_acq_rel);
    if (!IsOpen()) return;
    // A turn that ended while the log is open adds its lines, and the view goes to them.
    if (turnOver) {
        scroll_ = 0.0f;
        Rebuild();
    }
    HandleScrollInput();
}

}  // namespace companion
