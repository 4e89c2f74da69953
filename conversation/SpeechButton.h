#pragma once
// The hold-to-talk control. It turns raw pointer presses and releases on the speak button into one
// press event and one release event per press, shows the phase of the turn by colour and label
// (idle, listening, processing) in the profile's language, keeps the button from being pressed
// again from the release until the conversation controller reports the turn over, and shows the
// ButtonReleasedTooSoon hint when a press was released within 0.1 s.
//
// The relay on the speak button's object carries one pointer-down entry for the life of the
// component, and a pointer-up entry (`_speakPointerUp`) only between an accepted press and its
// release or reset; that entry removes itself before it runs. So every accepted press gets exactly
// one release callback, and a pointer-up with no accepted press before it does nothing.
//
// Threads: pointer events, the released-too-soon routine, the frame step and SetBtnState run on the
// main thread. The controller's two events arrive on worker threads: their handlers only write the
// atomics `_toBeSetBtnState`, `_setSpeakButtonInteractible` and `IsButtonPressed`, and post the
// reset of the press to the main thread. IsButtonPressed may be read from any thread.

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conversation/ButtonState.h"
#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneRef.h"
#include "platform/engine/ui/Color.h"

namespace companion {

class Button;
class ConfigurationManager;
class ConversationController;
class Image;
class PointerEventRelay;
class RichTextLabel;
class SpeechButtonNotification;

using SpeakButtonEvents = std::function<void()>;

class SpeechButton : public Component {
public:
    using ButtonState = companion::ButtonState;
    using Messages = std::map<std::string, std::string, std::less<>>;

    // How long a press must be held before its release no longer shows the hint, in seconds.
    static constexpr double ReleasedTooSoonSeconds = 0.1;

    // Scene references.
    SceneRef<Button> SpeakButton;
    std::vector<SceneRef<Image>> BtnColorTargets;
    SceneRef<companion::SpeechButtonNotification> SpeechButtonNotification;
    SceneRef<companion::ConversationController> ConversationController;
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<RichTextLabel> RecordingLabel;
    SceneRef<RichTextLabel> ProcessingLabel;
    // Scene data: the colours of the three states.
    Color DefaultColor;
    Color RecordingColor;
    Color ProcessingColor;

    Event<> OnPointerUpEvent;
    Event<> OnPointerDownEvent;

    // The label texts, keyed by the names of the languages.
    static const Messages _listeningMessages;
    static const Messages _processingMessages;

    // True between an accepted press and its release (or the end of the turn). Any thread.
    bool IsButtonPressed() const { return isButtonPressed_.load(std::memory_order_acquire); }
    // The state waiting for the next frame step, if any. Any thread.
    std::optional<ButtonState> PendingButtonState() const { return _toBeSetBtnState.load(std::memory_order_acquire); }
    // The relay attached to the speak button's object when the component started.
    PointerEventRelay* SpeakButtonEventTrigger() const { return _speakButtonEventTrigger; }
    // Whether a release callback is waiting for the current press. Main thread.
    bool HasPendingPointerUp() const { return static_cast<bool>(_speakPointerUp); }

    // Colours, labels and label texts of a state. Main thread.
    void SetBtnState(ButtonState state);
    void SetBtnColorTargets(const Color& color);

protected:
    void Start() override;
    void Update() override;

private:
    void OnPointerDown();
    void OnPointerUp();
    void AddPointerUpForOneOcurence();
    Routine ShowSpeechButtonNotificationIfNeeded(double time);
    void OnStartedProcessingRecordedSpeach();
    void OnDialogProcessed();
    // Step 4 of the end of a turn, on the main thread: abandons a press in progress.
    void ResetSpeakButton();
    // The text of a label table for the profile's language.
    std::string LabelText(const Messages& messages) const;

    std::atomic<std::optional<ButtonState>> _toBeSetBtnState{std::nullopt};
    std::atomic<bool> _setSpeakButtonInteractible{false};
    std::atomic<bool> isButtonPressed_{false};

    // Main thread only.
    SceneRef<PointerEventRelay> _speakButtonEventTrigger;
    Subscription _speakPointerUp;
    Subscription pointerDownSubscription_;
    Subscription startedProcessingSubscription_;
    Subscription dialogProcessedSubscription_;
};

}  // namespace companion
