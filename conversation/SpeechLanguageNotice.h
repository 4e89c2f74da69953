#pragma once
// Tells the user, where the app language is chosen (the wizard's language page), that speech in the
// chosen language cannot be recognised on this device, and that questions can be typed instead.
// The label's text is the notice in the chosen language, or empty (nothing shown) while the
// language can be heard or it is not known yet (no configuration, so no engine).
//
// Whether a language can be heard is what the recognizer said the last time it was created for it
// (SpeechToText), or else what the engine of the configured region answers when a recognizer for
// the language is made and dropped at once: UnsupportedRecognitionLanguageError means no. Each
// answer is kept for the run, by region and language.
//
// Threads: main thread only.

#include <functional>
#include <map>
#include <string>

#include "conversation/ScreenTexts.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class ConfigurationManager;
class RichTextLabel;
class SpeechRecognizerFactory;
class SpeechToText;

class SpeechLanguageNotice : public Component {
public:
    using Messages = ScreenTexts::Messages;

    // The engine the app recognises speech with, chosen by the composition root.
    explicit SpeechLanguageNotice(SpeechRecognizerFactory& recognizers) : recognizers_(recognizers) {}

    // Scene references.
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<companion::SpeechToText> SpeechToText;
    SceneRef<RichTextLabel> Notice;
    // The language chosen on the page, as a Languages name.
    std::function<std::string()> ChosenLanguage;

    static const Messages _noSpeechInputMessages;

    // Whether speech in the language (a Languages name) can be recognised; true while unknown.
    bool HasSpeechInput(const std::string& language);

protected:
    void Update() override;

private:
    SpeechRecognizerFactory& recognizers_;
    std::map<std::string, bool, std::less<>> known_;
};

}  // namespace companion
