/*
 * Builds one tree of objects under a canvas and keeps plain pointers into it for the tests to
 * click and inspect. Input travels through the components' events: button clicks call Show to
 * switch pages or Choose to relabel the first one, and edits in the name field rewrite the
 * counter. The scene must outlive this object, since the pointers lead into it.
 */
#pragma once
// A small set-up flow built the way the app's scene data builds its pages, for drawing and input
// tests: a first page ("Welcome!", "Choose the application language", three language buttons with
// their colours, Next), a second page (a name field and a counter, Previous and Next) and a main
// screen (the speak button and a notification bubble with size tags and a sprite). The language
// buttons relabel the pages at once. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "platform/async/Subscription.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"

namespace companion::test {

// Adds the object's RectTransform, so call it once for each object. The anchor is a fraction of
// the parent and the position an offset from it with y upwards: anchor {0.5, 1} with position {0,
// -260} lies 260 below the middle of the top edge.
inline RectTransform& Place(SceneObject& object, Vector2 anchor, Vector2 position, Vector2 size) {
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchor = anchor;
    rect.anchoredPosition = position;
    rect.size = size;
    return rect;
}

// Makes a child object holding the text and returns its label, so a caller can change what the
// defaults set, as the language buttons do with the dark colour.
inline RichTextLabel& Label(SceneObject& parent, const std::string& name, const std::string& text, float fontSize,
                            Vector2 anchor, Vector2 position, Vector2 size) {
    SceneObject& object = parent.CreateChild(name);
    Place(object, anchor, position, size);
    auto& label = object.AddComponent<RichTextLabel>();
    label.text = text;
    label.fontSize = fontSize;
    label.color = {0.08f, 0.09f, 0.12f, 1.0f};
    return label;
}

// Keep it at one address for its whole life: the callbacks capture this, so a copied or moved
// object would leave them pointing at the old one.
class TestWizardScene {
public:
    explicit TestWizardScene(Scene& scene) {
        SceneObject& canvas = scene.CreateObject("Canvas");
        // The canvas and the pages stretch over their parents, so the anchors of the items on a
        // page refer to the whole view.
        canvas.AddComponent<RectTransform>().stretch = true;

        page1 = &canvas.CreateChild("Page1");
        page1->AddComponent<RectTransform>().stretch = true;
        title = &Label(*page1, "Title", "Welcome!", 96, {0.5f, 1.0f}, {0, -260}, {1000, 140});
        subtitle =
            &Label(*page1, "Subtitle", "Choose the application language", 52, {0.5f, 1.0f}, {0, -420}, {1000, 120});
        const char* languages[] = {"English", "Español", "Română"};
        const Color colours[] = {{0.16f, 0.50f, 0.73f, 1}, {0.90f, 0.49f, 0.13f, 1}, {0.56f, 0.27f, 0.68f, 1}};
        for (int i = 0; i < 3; ++i) {
            SceneObject& option = page1->CreateChild(std::string("Option") + languages[i]);
            // The centres lie at 200, -20 and -240 around the middle. With a height of 170 and a
            // step of 220, 50 units stay free between two buttons.
            Place(option, {0.5f, 0.5f}, {0, 200.0f - 220.0f * static_cast<float>(i)}, {700, 170});
            auto& button = option.AddComponent<companion::Button>();
            option.AddComponent<Image>().color = colours[i];
            auto& text = Label(option, "Text", languages[i], 60, {0.5f, 0.5f}, {0, 0}, {680, 150});
            text.color = {1, 1, 1, 1};
            // The index is captured by value and picks the texts in Choose, so the order of the
            // languages must be the same in both places.
            subscriptions.push_back(button.onClick.Subscribe([this, i] { Choose(i); }));
        }
        next1 = &MakeButton(*page1, "NextButton", "Next", {0.75f, 0.0f}, {0, 180});
        // page2 is still null at this point. The callback reads the member when the click comes,
        // by which time the constructor has set it.
        subscriptions.push_back(next1->onClick.Subscribe([this] { Show(page2); }));

        page2 = &canvas.CreateChild("Page2");
        page2->AddComponent<RectTransform>().stretch = true;
        nameTitle = &Label(*page2, "Title", "What is your name?", 70, {0.5f, 1.0f}, {0, -300}, {1000, 140});
        SceneObject& field = page2->CreateChild("NameField");
        Place(field, {0.5f, 0.5f}, {0, 200}, {800, 140});
        nameField = &field.AddComponent<InputField>();
        counter = &Label(*page2, "Counter", "0/20", 44, {0.5f, 0.5f}, {300, 90}, {200, 60});
        // The counter changes only through this event: "Ana" gives "3/20". The 20 is fixed text.
        subscriptions.push_back(nameField->onValueChanged.Subscribe(
            [this](const std::string& value) { counter->text = std::to_string(value.size()) + "/20"; }));
        previous2 = &MakeButton(*page2, "PreviousButton", "Previous", {0.25f, 0.0f}, {0, 180});
        next2 = &MakeButton(*page2, "NextButton", "Next", {0.75f, 0.0f}, {0, 180});
        subscriptions.push_back(previous2->onClick.Subscribe([this] { Show(page1); }));
        subscriptions.push_back(next2->onClick.Subscribe([this] { Show(mainScreen); }));

        mainScreen = &canvas.CreateChild("MainScreen");
        mainScreen->AddComponent<RectTransform>().stretch = true;
        SceneObject& speak = mainScreen->CreateChild("SpeakButton");
        // In a 540x960 picture, which is half scale, the centre comes out 130 pixels above the
        // bottom edge.
        Place(speak, {0.5f, 0.0f}, {0, 260}, {300, 300});
        speakButton = &speak.AddComponent<companion::Button>();
        auto& image = speak.AddComponent<Image>();
        image.sprite = "speak-button";
        image.color = {0.161f, 0.502f, 0.725f, 1.0f};
        speakRelay = &speak.AddComponent<PointerEventRelay>();
        bubble = &Label(*mainScreen, "SpeechButtonNotification", "Hold <size=80><sprite=15><size=46> while talking!",
                        46, {0.5f, 0.0f}, {0, 600}, {960, 220});

        // Hidden only once everything is built, which leaves the first page as the one showing,
        // the same state as Show(page1).
        page2->SetActive(false);
        mainScreen->SetActive(false);
    }

    // Pass one of the three pages: any other pointer, null included, matches none of them and
    // hides them all.
    void Show(SceneObject* page) {
        for (SceneObject* each : {page1, page2, mainScreen}) each->SetActive(each == page);
    }

    // Takes 0 to 2, the index into the text tables. Only the first page is relabelled; the main
    // screen stays English, and the window test counts on that when it looks for "while talking"
    // after choosing Spanish.
    void Choose(int language) {
        chosen = language;
        static const char* titles[] = {"Welcome!", "Bienvenido!", "Bine ai venit!"};
        static const char* subtitles[] = {"Choose the application language", "Elige el idioma de la aplicación",
                                          "Alege limba aplicației"};
        static const char* nexts[] = {"Next", "Siguiente", "Înainte"};
        title->text = titles[language];
        subtitle->text = subtitles[language];
        // Finds the label that MakeButton put under the button. The result is used at once, so the
        // button must keep such a child.
        next1->GetObject().GetComponentInChildren<RichTextLabel>()->text = nexts[language];
    }

    SceneObject* page1 = nullptr;
    SceneObject* page2 = nullptr;
    SceneObject* mainScreen = nullptr;
    RichTextLabel* title = nullptr;
    RichTextLabel* subtitle = nullptr;
    RichTextLabel* nameTitle = nullptr;
    RichTextLabel* counter = nullptr;
    RichTextLabel* bubble = nullptr;
    InputField* nameField = nullptr;
    companion::Button* next1 = nullptr;
    companion::Button* previous2 = nullptr;
    companion::Button* next2 = nullptr;
    companion::Button* speakButton = nullptr;
    PointerEventRelay* speakRelay = nullptr;
    // 0 is English, matching the texts the constructor writes.
    int chosen = 0;
    // Held as long as the object whose address their callbacks carry.
    std::vector<Subscription> subscriptions;

private:
    // Every button made here is 400x140 with a centred label of 380x120, which leaves a margin of
    // 10 on each side. The caller subscribes to the click itself.
    companion::Button& MakeButton(SceneObject& page, const std::string& name, const std::string& text, Vector2 anchor,
                                  Vector2 position) {
        SceneObject& object = page.CreateChild(name);
        Place(object, anchor, position, {400, 140});
        auto& button = object.AddComponent<companion::Button>();
        Label(object, "Text", text, 52, {0.5f, 0.5f}, {0, 0}, {380, 120});
        return button;
    }
};

}  // namespace companion::test
