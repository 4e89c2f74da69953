#pragma once
// The spoken turn's scene (TurnScene) with the conversation's screen on its canvas, wired as the
// composition root wires it: the subtitles (Heard, Answer, the thinking indicator), the typing
// field and its send key, the chat log's key and panel. The scene data is the tests' own.
// Main thread only.

#include <string>

#include "conversation/ChatLogPanel.h"
#include "conversation/ConversationSubtitles.h"
#include "conversation/TypedQuestion.h"
#include "platform/engine/Input.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/conversation/TurnScene.h"
#include "tests/support/FakeSetupMenu.h"

namespace companion::turn_test {

class ScreenScene : public TurnScene {
public:
    ScreenScene() {
        SceneObject& holder = scene.CreateObject("Conversation");
        subtitles = &holder.AddComponent<ConversationSubtitles>();
        heard = &Line(holder, "Heard", &heardCard);
        answer = &Line(holder, "Answer", &answerCard);
        thinking = &holder.CreateChild("Thinking");
        wheel = &thinking->CreateChild("Wheel").AddComponent<Image>();
        thinkingLabel = &thinking->CreateChild("Label").AddComponent<RichTextLabel>();
        subtitles->Heard = heard;
        subtitles->HeardCard = heardCard;
        subtitles->Answer = answer;
        subtitles->AnswerCard = answerCard;
        subtitles->Thinking = thinking;
        subtitles->ThinkingWheel = wheel;
        subtitles->ThinkingLabel = thinkingLabel;
        subtitles->ConversationController = controller;
        subtitles->SpeechButton = button;
        subtitles->SpeechToText = speechToText;
        subtitles->TextToSpeech = textToSpeech;
        subtitles->ConfigurationManager = configuration;
        subtitles->SpeechButtonNotification = notification;

        typing = &holder.AddComponent<TypedQuestion>();
        SceneObject& field = holder.CreateChild("Input");
        input = &field.AddComponent<InputField>();
        placeholder = &field.CreateChild("Placeholder").AddComponent<RichTextLabel>();
        send = &holder.CreateChild("Send").AddComponent<Button>();
        typing->Input = input;
        typing->Send = send;
        typing->Placeholder = placeholder;
        typing->ConversationController = controller;
        typing->SpeechButton = button;
        typing->ConfigurationManager = configuration;
        wizard.visible = false;
        typing->Wizard = &wizard;

        SceneObject& key = scene.CreateObject("ChatLogButton");
        openLog = &key.AddComponent<Button>();
        panel = &scene.CreateObject("ChatLog");
        backLog = &panel->CreateChild("Back").AddComponent<Button>();
        log = &key.AddComponent<ChatLogPanel>();
        log->Panel = panel;
        log->OpenButton = openLog;
        log->BackButton = backLog;
        log->Title = &panel->CreateChild("Title").AddComponent<RichTextLabel>();
        log->EmptyLabel = &panel->CreateChild("Empty").AddComponent<RichTextLabel>();
        log->ChatGenerator = generator;
        log->OpenAI = openAi;
        log->ConversationController = controller;
        log->ConfigurationManager = configuration;
        typing->CoveredBy.push_back(panel);
        // A phone's screen at the reference size: one screen pixel is one reference pixel.
        scene.GetScreen().SetSize(1080, 1920);
    }

    // Types the question into the field (as a person, one edit) and clicks the send key on the
    // next frame, when it has noticed the text; true when the question was taken.
    bool TypeAndSend(const std::string& question) {
        input->SetTextFromUser(question);
        Frame();
        return send->Click();
    }

    // The label's text while its object shows, else "".
    static std::string Shown(const RichTextLabel* label) {
        return label->GetObject().ActiveInHierarchy() ? label->text : std::string();
    }

    test::FakeSetupMenu wizard;
    ConversationSubtitles* subtitles = nullptr;
    RichTextLabel* heard = nullptr;
    Image* heardCard = nullptr;
    RichTextLabel* answer = nullptr;
    Image* answerCard = nullptr;
    SceneObject* thinking = nullptr;
    Image* wheel = nullptr;
    RichTextLabel* thinkingLabel = nullptr;
    TypedQuestion* typing = nullptr;
    InputField* input = nullptr;
    RichTextLabel* placeholder = nullptr;
    Button* send = nullptr;
    ChatLogPanel* log = nullptr;
    Button* openLog = nullptr;
    Button* backLog = nullptr;
    SceneObject* panel = nullptr;

private:
    static RichTextLabel& Line(SceneObject& holder, const char* name, Image** card) {
        SceneObject& object = holder.CreateChild(name);
        *card = &object.AddComponent<Image>();
        (*card)->color = {0.1f, 0.1f, 0.1f, 0.5f};
        auto& label = object.AddComponent<RichTextLabel>();
        label.color = {1.0f, 1.0f, 1.0f, 1.0f};
        return label;
    }
};

}  // namespace companion::turn_test
