#pragma once
// Typing a question instead of speaking it: a text field with a send key on the main screen. The
// send key, or Return (keypad Enter too) while the main screen shows, hands the field's text to
// the conversation controller (AskTypedQuestion), which runs the turn as it runs a recognised
// question from the completed text on; the field is emptied once the question is taken. A question
// is not taken while a turn is in progress or the speak button is held, nor when it is blank or
// longer than MaxQuestionLength UTF-16 units: the send key is then not interactable and the text
// stays in the field, so nothing typed is lost. Closing the field's keyboard (done, or a click
// elsewhere) keeps the text for the send key. The field's placeholder is in the profile's language.
//
// Threads: main thread only.

#include <string>
#include <vector>

#include "conversation/ScreenTexts.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class Button;
class ConfigurationManager;
class ConversationController;
class InputField;
class RichTextLabel;
class SceneObject;
class SetupMenu;
class SpeechButton;

class TypedQuestion : public Component {
public:
    using Messages = ScreenTexts::Messages;

    // As long as a spoken question may reasonably be: a pasted page is not a question.
    static constexpr std::size_t MaxQuestionLength = 500;

    // Scene references.
    SceneRef<InputField> Input;
    SceneRef<Button> Send;
    SceneRef<RichTextLabel> Placeholder;
    SceneRef<companion::ConversationController> ConversationController;
    SceneRef<companion::SpeechButton> SpeechButton;
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    // Return sends only while none of these covers the main screen.
    SceneRef<SetupMenu> Wizard;
    std::vector<const SceneObject*> CoveredBy;

    static const Messages _placeholderMessages;

    // Whether the field's text can be asked now.
    bool CanSend() const;
    // Asks the field's text; true when the controller took it (the field is then empty).
    bool SendQuestion();

protected:
    void Start() override;
    void Update() override;

private:
    bool Covered() const;

    Subscription clickSubscription_;
};

}  // namespace companion
