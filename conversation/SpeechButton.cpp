/*
 * Drives the speak button through a conversation turn: press, release, processing, ready again.
 * The event handlers do not touch colours or labels; they store a pending state in an atomic, and
 * the frame step takes it and applies it through SetBtnState, so only the latest state written
 * between two frames is shown. A release disables the button, and OnDialogProcessed later sets a
 * second flag from which Update enables it again. Start makes the subscriptions, so the scene
 * references must be set by then.
 */
#include "conversation/SpeechButton.h"

#include <memory>
#include <utility>

#include "config/ConfigurationManager.h"
#include "config/Languages.h"
#include "conversation/ConversationController.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/WaitForSeconds.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/engine/ui/RichTextLabel.h"

namespace companion {

// The keys must be spelled exactly as LanguageName returns them, accents included, or LabelText
// yields an empty text.
const SpeechButton::Messages SpeechButton::_listeningMessages{
    {"English", "Listening..."},
    {"Español", "Escuchando..."},
    {"Română", "Ascultare..."},
};

const SpeechButton::Messages SpeechButton::_processingMessages{
    {"English", "Processing..."},
    {"Español", "Procesando..."},
    {"Română", "Procesare..."},
};

void SpeechButton::Start() {
    SetBtnColorTargets(DefaultColor);

    if (SpeakButton != nullptr) {
        SceneObject& buttonObject = SpeakButton->GetObject();
        // A relay already on the object is shared; a second one is not added.
        _speakButtonEventTrigger = buttonObject.GetComponent<PointerEventRelay>();
        if (_speakButtonEventTrigger == nullptr)
            _speakButtonEventTrigger = &buttonObject.AddComponent<PointerEventRelay>();
        pointerDownSubscription_ = _speakButtonEventTrigger->Subscribe(
            PointerEventType::PointerDown,
            Bind(this, [](SpeechButton& self, const PointerEventData&) { self.OnPointerDown(); }));
    }

    if (ConversationController != nullptr) {
        startedProcessingSubscription_ = ConversationController->StartedProcessingRecordedSpeach.Subscribe(
            Bind(this, &SpeechButton::OnStartedProcessingRecordedSpeach));
        dialogProcessedSubscription_ =
            ConversationController->OnDialogProcessed.Subscribe(Bind(this, &SpeechButton::OnDialogProcessed));
    }
}

void SpeechButton::OnPointerDown() {
    COMPANION_ASSERT_MAIN_THREAD();
    // A second press while the first is held is ignored, because accepting it would replace the
    // release entry of the first and start another timing routine.
    if (SpeakButton == nullptr || !SpeakButton->IsInteractable() || IsButtonPressed()) return;
    _toBeSetBtnState.store(ButtonState::Recording, std::memory_order_release);
    isButtonPressed_.store(true, std::memory_order_release);
    AddPointerUpForOneOcurence();
    StartRoutine(ShowSpeechButtonNotificationIfNeeded(ReleasedTooSoonSeconds));
    // Raised last, so that subscribers already find IsButtonPressed true and the release entry in
    // place.
    OnPointerDownEvent.Raise();
}

void SpeechButton::AddPointerUpForOneOcurence() {
    if (_speakButtonEventTrigger == nullptr) return;
    // The entry removes itself before it runs, so each accepted press gets exactly one release.
    _speakPointerUp = _speakButtonEventTrigger->Subscribe(PointerEventType::PointerUp,
                                                          Bind(this, [](SpeechButton& self, const PointerEventData&) {
                                                              // Moving the entry into a local empties the member
                                                              // first, so HasPendingPointerUp is already false
                                                              // while OnPointerUp and its subscribers run.
                                                              const Subscription once = std::move(self._speakPointerUp);
                                                              self.OnPointerUp();
                                                          }));
}

void SpeechButton::OnPointerUp() {
    COMPANION_ASSERT_MAIN_THREAD();
    isButtonPressed_.store(false, std::memory_order_release);
    // Until the turn is over no new press may start another one.
    if (SpeakButton != nullptr) SpeakButton->interactable = false;
    OnPointerUpEvent.Raise();
}

Routine SpeechButton::ShowSpeechButtonNotificationIfNeeded(double time) {
    co_await WaitForSeconds{time};
    // Only the flag at this moment counts: a press let go after 0.05 s shows the hint at 0.1 s,
    // while one held for 0.3 s is still down at the check and shows none.
    if (!IsButtonPressed() && SpeechButtonNotification != nullptr) {
        SpeechButtonNotification->ShowSpeakButtonNotification(NotifcationType::ButtonReleasedTooSoon);
    }
}

void SpeechButton::OnStartedProcessingRecordedSpeach() {
    _toBeSetBtnState.store(ButtonState::Processing, std::memory_order_release);
}

// May run on a worker thread, so the button itself is left alone here and Update enables it from
// the flag. The press flag is cleared as well, because a turn can end while the button is still
// held, and OnPointerDown would otherwise refuse the next press.
void SpeechButton::OnDialogProcessed() {
    _setSpeakButtonInteractible.store(true, std::memory_order_release);
    _toBeSetBtnState.store(ButtonState::Interactible, std::memory_order_release);
    isButtonPressed_.store(false, std::memory_order_release);
    MainThread::Post(Bind(this, &SpeechButton::ResetSpeakButton));
}

void SpeechButton::ResetSpeakButton() {
    if (SpeakButton != nullptr) {
        SceneObject& buttonObject = SpeakButton->GetObject();
        // A button that is hidden stays hidden; only an active object is switched off and on.
        if (buttonObject.ActiveSelf()) {
            buttonObject.SetActive(false);
            buttonObject.SetActive(true);
        }
    }
    // With the entry gone, letting go of an abandoned press raises no OnPointerUpEvent.
    _speakPointerUp.Reset();
}

void SpeechButton::Update() {
    if (_setSpeakButtonInteractible.exchange(false, std::memory_order_acq_rel) && SpeakButton != nullptr) {
        SpeakButton->interactable = true;
    }
    // Taking the value leaves nullopt behind, so a state is applied once and not again on each
    // frame.
    if (const auto state = _toBeSetBtnState.exchange(std::nullopt, std::memory_order_acq_rel)) SetBtnState(*state);
}

void SpeechButton::SetBtnState(ButtonState state) {
    const auto show = [](RichTextLabel* label, bool shown) {
        if (label != nullptr) label->GetObject().SetActive(shown);
    };
    switch (state) {
        case ButtonState::Interactible:
            SetBtnColorTargets(DefaultColor);
            show(RecordingLabel, false);
            show(ProcessingLabel, false);
            break;
        case ButtonState::Recording:
            SetBtnColorTargets(RecordingColor);
            // The text is looked up on each change of state, before the label is shown, so a
            // language changed in the profile appears at the next press.
            if (RecordingLabel != nullptr) RecordingLabel->text = LabelText(_listeningMessages);
            show(RecordingLabel, true);
            show(ProcessingLabel, false);
            break;
        case ButtonState::Processing:
            SetBtnColorTargets(ProcessingColor);
            if (ProcessingLabel != nullptr) ProcessingLabel->text = LabelText(_processingMessages);
            show(RecordingLabel, false);
            show(ProcessingLabel, true);
            break;
    }
}

void SpeechButton::SetBtnColorTargets(const Color& color) {
    for (Image* image : BtnColorTargets) {
        if (image != nullptr) image->color = color;
    }
}

std::string SpeechButton::LabelText(const Messages& messages) const {
    const auto profile = ConfigurationManager != nullptr ? ConfigurationManager->PlayerBotConfiguration() : nullptr;
    // Every language decision reads the profile's language the same way, so a language name the
    // tables do not know shows the English text rather than failing the frame step.
    const Languages language = profile ? LanguageFromName(profile->Language) : Languages::English;
    const auto found = messages.find(LanguageName(language));
    return found != messages.end() ? found->second : std::string();
}

}  // namespace companion
