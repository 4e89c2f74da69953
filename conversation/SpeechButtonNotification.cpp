/*
 * Shows one message in the bubble and runs its pulse until it hides. A request picks a table by
 * notification type and a text by language, writes that text to the label and activates the
 * object; OnEnable then starts the Scale routine, which copies the label's text and alternates two
 * prepared versions of it. The routine ends by deactivating the object, which lets the next
 * request through. The steps are tied by order: Awake has to record the font size before OnEnable
 * uses it, and the text has to be on the label before activation.
 */
#include "conversation/SpeechButtonNotification.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "config/ConfigurationManager.h"
#include "platform/async/MainThread.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/WaitForSeconds.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/log/Log.h"
#include "platform/text/RichTextSizeTags.h"

namespace companion {

namespace {
// How much the text grows in the large phase of a pulse, and how long each phase lasts.
constexpr float kPulseScale = 1.1f;
// A pulse is one large and one small phase, so Scale looks at the elapsed time only every 0.6 s or
// so. Durations are in effect rounded up to that step: 2 s would hide the bubble at about 2.4 s.
constexpr double kPulsePhaseSeconds = 0.3;
}  // namespace

// The size tags set sizes of their own, which the label's base font size does not change, so Scale
// has to rewrite their numbers as well. The sprite tag is not a size tag and stays as it is.
const SpeechButtonNotification::Messages SpeechButtonNotification::_messagesKeepButtonPressed = {
    {"English", "Hold <size=80><sprite=15><size=46> while talking!"},
    {"Español", "Mantenga presionado <size=80><sprite=15><size=46>\nmientras hablas!"},
    {"Română", "Ține <size=80><sprite=15><size=46> apăsat în timp ce vorbești!"},
};
const SpeechButtonNotification::Messages SpeechButtonNotification::_messagesRequestTookToLongToProcess = {
    {"English", "Open AI took too long to respond.\nPlease try again!"},
    {"Español", "La IA tardó demasiado en responder.\nInténtalo de nuevo!"},
    {"Română", "Răspunsul Open AI nu a venit.\nÎncearcă din nou!"},
};
// The Spanish text joins its last words with no-break spaces, written as UTF-8 bytes. The literal
// is split after each one because a hex escape takes in every hex digit that follows: "\xA0de"
// would read the d and e as part of the number.
const SpeechButtonNotification::Messages SpeechButtonNotification::_messagesTheAppNeedsMicrofone = {
    {"English", "The app requires access to your microphone, to receive speech input."},
    {"Español",
     "La aplicación requiere acceso al micrófono para recibir entrada\xC2\xA0"
     "de\xC2\xA0"
     "voz."},
    {"Română", "Aplicația necesită acces la microfon pentru a primi comenzi vocale."},
};
const SpeechButtonNotification::Messages SpeechButtonNotification::_messagesNoMicrofone = {
    {"English", "You don't have\na microphone enabled."},
    {"Español", "No tienes activado el micrófono."},
    {"Română", "Nu exista nici un microfon activ."},
};
const SpeechButtonNotification::Messages SpeechButtonNotification::_messagesTryAgain = {
    {"English", "Please try again!"},
    {"Español", "Inténtalo de nuevo!"},
    {"Română", "Încearcă din nou!"},
};

// The user has another way to talk: the field for typing a question lies below the bubble.
const SpeechButtonNotification::Messages SpeechButtonNotification::_messagesNoSpeechRecognitionForLanguage = {
    {"English", "Speech recognition is not available\nfor this language on this device.\nType your question below."},
    {"Español",
     "El reconocimiento de voz no está disponible\npara este idioma en este dispositivo.\nEscribe tu pregunta abajo."},
    {"Română",
     "Recunoașterea vocală nu este disponibilă\npentru această limbă pe acest dispozitiv.\nScrie întrebarea mai jos."},
};

void SpeechButtonNotification::Awake() {
    if (notificationText != nullptr) notificationTextInitialSize = notificationText->fontSize;
}

// Starts each showing from the size Awake recorded, not from whatever size the label holds now.
// The duration is passed by value, so changing SecondsBeforeDisabling affects the next showing and
// not the current one.
void SpeechButtonNotification::OnEnable() {
    if (notificationText == nullptr) return;
    notificationText->fontSize = notificationTextInitialSize;
    StartRoutine(Scale(kPulseScale, SecondsBeforeDisabling));
}

void SpeechButtonNotification::ShowSpeakButtonNotification(NotifcationType notifcationType) {
    COMPANION_ASSERT_MAIN_THREAD();
    SceneObject& bubble = GetObject();
    // Dropping the request also protects the running pulse: Scale keeps writing strings made from
    // the text it found at its start, so a tagged message would soon overwrite a text set in
    // between.
    if (bubble.ActiveSelf()) return;
    if (const Messages* messages = MessagesFor(notifcationType); messages != nullptr && notificationText != nullptr) {
        // Stays empty without a manager, a profile or a chosen language; no table has such a key,
        // so the lookup falls back to English.
        std::string language;
        if (ConfigurationManager != nullptr) {
            const auto profile = ConfigurationManager->PlayerBotConfiguration();
            if (profile != nullptr && profile->Language) language = *profile->Language;
        }
        notificationText->text = GetLocalizedMessage(*messages, language);
    }
    // Has to come after the text is set, because activation leads to OnEnable and Scale derives
    // both pulse texts from what the label holds then.
    bubble.SetActive(true);
}

// Returns a pointer to a static table, so the caller owns nothing. A value outside the listed
// cases gives null, and the caller then leaves the label's text alone. Without a default label,
// compilers that check enumeration switches can report a newly added type that has no case here.
const SpeechButtonNotification::Messages* SpeechButtonNotification::MessagesFor(NotifcationType notifcationType) {
    switch (notifcationType) {
        case NotifcationType::ButtonReleasedTooSoon:
            return &_messagesKeepButtonPressed;
        case NotifcationType::RequestTookToLongToProcess:
            return &_messagesRequestTookToLongToProcess;
        case NotifcationType::MicrofonePermissionNotGranted:
            return &_messagesTheAppNeedsMicrofone;
        case NotifcationType::NoMicrofone:
            return &_messagesNoMicrofone;
        case NotifcationType::TryAgain:
            return &_messagesTryAgain;
        case NotifcationType::NoSpeechRecognitionForLanguage:
            return &_messagesNoSpeechRecognitionForLanguage;
    }
    return nullptr;
}

// The name must match a key exactly, accents and case included: "español" finds nothing and gets
// the English text. Unlike ScreenTexts::For, the name is not normalised first. The tables'
// std::less<> comparator allows the search by string_view without building a string.
std::string SpeechButtonNotification::GetLocalizedMessage(const Messages& messages, std::string_view language) {
    if (const auto found = messages.find(language); found != messages.end()) return found->second;
    if (const auto english = messages.find("English"); english != messages.end()) return english->second;
    Log::Error("Could not find localized message for " + std::string(language));
    return {};
}

// Uses the same search as GetSizes, so entry i of both lists describes the same tag. For the
// English keep-pressed text the positions are 11 and 31 and the sizes 80 and 46.
std::vector<std::size_t> SpeechButtonNotification::GetSizePositions(std::string_view str) {
    std::vector<std::size_t> positions;
    for (const RichTextSizeTag& tag : RichTextSizeTags::Find(str)) positions.push_back(tag.position);
    return positions;
}

std::vector<std::int32_t> SpeechButtonNotification::GetSizes(std::string_view str) {
    std::vector<std::int32_t> sizes;
    for (const RichTextSizeTag& tag : RichTextSizeTags::Find(str)) sizes.push_back(tag.value);
    return sizes;
}

// Needs a non-null label, which OnEnable checks before starting it; the label is used again after
// every wait, so it must outlive the routine.
Routine SpeechButtonNotification::Scale(float scaleValue, float duration) {
    RichTextLabel* const label = notificationText;
    const float startSize = notificationTextInitialSize;
    const float largeSize = startSize * scaleValue;

    // Both texts are made once: the pulse only switches between them.
    const std::string text = label->text;
    const std::vector<RichTextSizeTag> tags = RichTextSizeTags::Find(text);
    std::vector<std::string> scaled;
    std::vector<std::string> unscaled;
    for (const RichTextSizeTag& tag : tags) {
        // With a scale of 1.1, a tag of 80 becomes 88 and one of 46 about 50.6, hence a number
        // formatter here where the unscaled list needs only whole numbers.
        scaled.push_back(RichTextSizeTags::FormatNumber(static_cast<float>(tag.value) * scaleValue));
        unscaled.push_back(std::to_string(tag.value));
    }
    // Both versions are built from the original text, because the tags' positions are valid only
    // for that string.
    const std::string largeText = RichTextSizeTags::Replace(text, tags, scaled);
    const std::string smallText = RichTextSizeTags::Replace(text, tags, unscaled);

    // Counted in the engine's whole nanoseconds, so a 3 s bubble hides exactly at the 3 s check.
    const auto start = GetTime().ScaledElapsed();
    const auto limit = std::chrono::nanoseconds(std::llround(static_cast<double>(duration) * 1e9));
    while (true) {
        // Checked only before a large phase, when the label already holds the small text, so just
        // the font size needs restoring. With 3 s the checks fall at 0, 0.6 and so on up to 3.0,
        // giving five full pulses. A duration of zero or less hides the bubble before it grows at
        // all.
        if (GetTime().ScaledElapsed() - start >= limit) {
            label->fontSize = startSize;
            GetObject().SetActive(false);
            co_return;
        }
        label->fontSize = largeSize;
        if (!tags.empty()) label->text = largeText;
        co_await WaitForSeconds{kPulsePhaseSeconds};
        label->fontSize = startSize;
        if (!tags.empty()) label->text = smallText;
        co_await WaitForSeconds{kPulsePhaseSeconds};
    }
}

}  // namespace companion
