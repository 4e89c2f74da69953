#include "conversation/SpeechButton.h"

#include <memory>
#include <utility>

#include "config/ConfigurationManager.h"
#include "config/Languages.h"
#include "conversation/ConversationController.h"
#include "conversation/SpeechButtonNotification.h"
#include "platform/async/MainThread.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/WaitForSeconds.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/engine/ui/RichTextLabel.h"

namespace companion {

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

    const std::weak_ptr<SpeechButton> weak = WeakSelf<SpeechButton>();
    if (SpeakButton != nullptr) {
        SceneObject& buttonObject = SpeakButton->GetObject();
        _speakButtonEventTrigger = buttonObject.GetComponent<PointerEventRelay>();
        if (_speakButtonEventTrigger == nullptr) _speakButtonEventTrigger = &buttonObject.AddComponent<PointerEventRelay>();
        _speakButtonEventTrigger->AddEntry(PointerEventType::PointerDown, [weak](const PointerEventData&) {
            if (const auto self = weak.lock()) self->OnPointerDown();
        });
        // The relay cannot drop a single entry, so the release entry of each press lives here and
        // this one permanent entry forwards to it.
        _speakButtonEventTrigger->AddEntry(PointerEventType::PointerUp, [weak](const PointerEventData&) {
            const auto self = weak.lock();
            if (!self || !self->_speakPointerUp) return;
            const auto entry = std::move(self->_speakPointerUp);
            self->_speakPointerUp = nullptr;
            entry();
        });
    }

    if (ConversationController != nullptr) {
        startedProcessingHandle_ = ConversationController->StartedProcessingRecordedSpeach.Add([weak] {
            if (const auto self = weak.lock()) self->OnStartedProcessingRecordedSpeach();
        });
        dialogProcessedHandle_ = ConversationController->OnDialogProcessed.Add([weak] {
            if (const auto self = weak.lock()) self->OnDialogProcessed();
        });
    }
}

void SpeechButton::OnDestroy() {
    if (ConversationController != nullptr) {
        ConversationController->StartedProcessingRecordedSpeach.Remove(startedProcessingHandle_);
        ConversationController->OnDialogProcessed.Remove(dialogProcessedHandle_);
    }
}

void SpeechButton::OnPointerDown() {
    COMPANION_ASSERT_MAIN_THREAD();
    if (SpeakButton == nullptr || !SpeakButton->IsInteractable() || IsButtonPressed()) return;
    _toBeSetBtnState.store(ButtonState::Recording, std::memory_order_release);
    isButtonPressed_.store(true, std::memory_order_release);
    AddPointerUpForOneOcurence();
    StartRoutine(ShowSpeechButtonNotificationIfNeeded(ReleasedTooSoonSeconds));
    OnPointerDownEvent.Raise();
}

void SpeechButton::AddPointerUpForOneOcurence() {
    const std::weak_ptr<SpeechButton> weak = WeakSelf<SpeechButton>();
    _speakPointerUp = [weak] {
        if (const auto self = weak.lock()) self->OnPointerUp();
    };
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
    if (!IsButtonPressed() && SpeechButtonNotification != nullptr) {
        SpeechButtonNotification->ShowSpeakButtonNotification(NotifcationType::ButtonReleasedTooSoon);
    }
}

void SpeechButton::OnStartedProcessingRecordedSpeach() {
    _toBeSetBtnState.store(ButtonState::Processing, std::memory_order_release);
}

void SpeechButton::OnDialogProcessed() {
    _setSpeakButtonInteractible.store(true, std::memory_order_release);
    _toBeSetBtnState.store(ButtonState::Interactible, std::memory_order_release);
    isButtonPressed_.store(false, std::memory_order_release);
    MainThread::Post([weak = WeakSelf<SpeechButton>()] {
        if (const auto self = weak.lock()) self->ResetSpeakButton();
    });
}

void SpeechButton::ResetSpeakButton() {
    if (SpeakButton != nullptr) {
        SceneObject& buttonObject = SpeakButton->GetObject();
        if (buttonObject.ActiveSelf()) {
            buttonObject.SetActive(false);
            buttonObject.SetActive(true);
        }
    }
    _speakPointerUp = nullptr;
}

void SpeechButton::Update() {
    if (_setSpeakButtonInteractible.exchange(false, std::memory_order_acq_rel) && SpeakButton != nullptr) {
        SpeakButton->interactable = true;
    }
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
