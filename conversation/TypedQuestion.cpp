/*
 * Sends the typed text to the conversation controller from either of two triggers, the send
 * button's click or the Return key seen in Update. Both end in SendQuestion, which applies the
 * same CanSend test that Update uses to enable the button. Only Return also depends on the main
 * screen being uncovered and the field's keyboard being closed.
 */
#include "conversation/TypedQuestion.h"

#include <utility>

#include "config/ConfigurationManager.h"
#include "conversation/ConversationController.h"
#include "conversation/SpeechButton.h"
#include "platform/engine/Bind.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/text/Trim.h"
#include "platform/text/Utf16.h"
#include "platform/wizard/SetupMenu.h"

namespace companion {

const TypedQuestion::Messages TypedQuestion::_placeholderMessages = {
    {"English", "Type a question\u2026"},
    {"Română", "Scrie o întrebare\u2026"},
    {"Español", "Escribe una pregunta\u2026"},
};

void TypedQuestion::Start() {
    if (Send != nullptr) {
        clickSubscription_ =
            Send->onClick.Subscribe(Bind(this, [](TypedQuestion& self) { (void)self.SendQuestion(); }));
    }
}

bool TypedQuestion::CanSend() const {
    if (Input == nullptr || ConversationController == nullptr) return false;
    if (ConversationController->DialogProcessingInProgress()) return false;
    if (SpeechButton != nullptr && SpeechButton->IsButtonPressed()) return false;
    // A view into the field's text, valid only while that text is unchanged. Spaces around the
    // question do not count towards the limit.
    const std::string_view question = TrimUnicodeView(Input->text);
    // Counted in UTF-16 units, not bytes: "ă" is two bytes in UTF-8 but one unit, while an emoji
    // outside the basic plane takes two, so 250 of those fill the limit.
    return !question.empty() && Utf16Length(question) <= MaxQuestionLength;
}

bool TypedQuestion::SendQuestion() {
    // Tested again here because the button's state dates from the last Update, and Return does not
    // look at the button at all.
    if (!CanSend()) return false;
    // The controller can still refuse, so the field is cleared only after it accepts. It receives
    // the text untrimmed.
    if (!ConversationController->AskTypedQuestion(Input->text)) return false;
    Input->text.clear();
    return true;
}

bool TypedQuestion::Covered() const {
    if (Wizard != nullptr && Wizard->IsMenuVisible()) return true;
    for (const SceneObject* cover : CoveredBy) {
        if (cover != nullptr && cover->ActiveInHierarchy()) return true;
    }
    return false;
}

void TypedQuestion::Update() {
    if (Send != nullptr) Send->interactable = CanSend();
    if (Placeholder != nullptr) {
        const auto profile = ConfigurationManager != nullptr ? ConfigurationManager->PlayerBotConfiguration() : nullptr;
        std::string placeholder = ScreenTexts::For(_placeholderMessages, profile.get());
        if (Placeholder->text != placeholder) Placeholder->text = std::move(placeholder);
    }
    // The qualified name is needed because the member Input hides the class of that name.
    const companion::Input& input = GetInput();
    const bool enter = input.GetKeyDown(KeyCode::Return) || input.GetKeyDown(KeyCode::KeypadEnter);
    // While the field's keyboard is open, Return belongs to the field; the front-end closes it first.
    if (enter && Input != nullptr && !Input->IsKeyboardVisible() && !Covered()) (void)SendQuestion();
}

}  // namespace companion
