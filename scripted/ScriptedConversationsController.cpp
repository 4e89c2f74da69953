/*
 * Turns start-up events and the passing of game time into spoken lines. A conversation start sets
 * the clock and fills two queues of thresholds; the frame step compares the time since the last
 * interaction with the front of a queue and builds a request when it is exceeded. The delayed
 * greeting and the frame step both send their requests through PlayScriptedLine, which either
 * hands the line to synthesis or drops it and restarts the silence. Button presses and the end of
 * speech move the same clock, so these handlers and the frame step depend on each other through
 * it.
 */
#include "scripted/ScriptedConversationsController.h"

#include <exception>
#include <string>
#include <utility>

#include "config/ConfigurationManager.h"
#include "config/PlayerBotConfiguration.h"
#include "conversation/ConversationController.h"
#include "platform/engine/Bind.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Time.h"
#include "platform/engine/WaitForSeconds.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/log/Log.h"
#include "platform/wizard/SetupMenu.h"
#include "scripted/ScriptedLines.h"
#include "speech/TextToSpeech.h"

namespace companion {

ScriptedConversationsController::ScriptedConversationsController(Settings& settings) : settings_(settings) {}

void ScriptedConversationsController::Awake() {
    // Without the wizard reference nothing here triggers StartConversation, so there is no
    // greeting and no short-silence threshold; a press on the speak button can still fill the
    // long-pause queue.
    if (StartAppMenuController == nullptr) return;
    menuClosedAfterAppStart_ = StartAppMenuController->OnMenuClosedAfterAppStart.Subscribe(
        Bind(this, &ScriptedConversationsController::StartConversation));
    menuOpenAtStartNotNeeded_ = StartAppMenuController->OnMenuOpenAtStartNotNeeded.Subscribe(
        Bind(this, &ScriptedConversationsController::StartConversation));
}

void ScriptedConversationsController::Start() {
    if (SpeakButton != nullptr) {
        // One relay per object: the speak button's own component may have attached it already, and a
        // front-end raises the pointer events of an object on its relay.
        SceneObject& buttonObject = SpeakButton->GetObject();
        PointerEventRelay* relay = buttonObject.GetComponent<PointerEventRelay>();
        if (relay == nullptr) relay = &buttonObject.AddComponent<PointerEventRelay>();
        speakButtonPointerDown_ =
            relay->Subscribe(PointerEventType::PointerDown,
                             Bind(this, [](ScriptedConversationsController& self, const PointerEventData&) {
                                 self.speakButtonHeld_ = true;
                                 self.ResetConversationProperties(false);
                             }));
        // A turn may end while the button is still held (the recognizer heard the end of the
        // sentence), and the speak button then abandons the press; the finger is still on it until
        // the front-end reports the release, so that time is no silence either.
        speakButtonPointerUp_ = relay->Subscribe(
            PointerEventType::PointerUp, Bind(this, [](ScriptedConversationsController& self, const PointerEventData&) {
                // The release does not touch the clock: silence keeps counting from the press,
                // unless a dropped line or the end of speech has moved it meanwhile.
                self.speakButtonHeld_ = false;
            }));
    }
    if (TextToSpeech != nullptr) {
        playingSoundStopped_ =
            TextToSpeech->OnPlayingSoundStopped.Subscribe(Bind(this, [](ScriptedConversationsController& self) {
                // Only the clock moves; the queues stay as they are, so each remaining threshold
                // counts from the end of the latest speech. If the 100 s line ends at time 140,
                // the 200 s line comes due after 340, not after 200.
                self._timeSinceLastSpeakInteraction = self.GetTime().GameTime();
            }));
    }
}

// Makes StartConversation a no-op if a wizard event still arrives after destruction.
void ScriptedConversationsController::OnDestroy() { _destroyed = true; }

void ScriptedConversationsController::StartConversation() {
    if (_destroyed) return;
    ResetConversationProperties(true);
    StartRoutine(GreetingsMessage());
}

// Clock and queues are reset together; refilled thresholds measured against an old clock could
// come due at once. assign replaces what was left, so repeated calls do not pile up duplicates.
void ScriptedConversationsController::ResetConversationProperties(bool includeAreYouStillThere) {
    _timeSinceLastSpeakInteraction = GetTime().GameTime();
    if (includeAreYouStillThere) {
        _pendingtimeStampsAreYouStilThere.assign(_timeInSecondsAreYouStilThereLines.begin(),
                                                 _timeInSecondsAreYouStilThereLines.end());
    }
    _pendingtimeStampsLongPauseLines.assign(_timeInSecondsLongPauseLines.begin(), _timeInSecondsLongPauseLines.end());
}

Routine ScriptedConversationsController::GreetingsMessage() {
    co_await WaitForSeconds{1.0};
    TextToSpeechRequest request;
    request.responseFeeling = ResponseFeeling::Greetings;
    AddAnimationsToTextToSpeechRequest(request, DrawFrom(_greetingsMessageAnimations));
    const auto language = ProfileLanguage();
    // A missing key reads as 0 and so counts as a first meeting; a positive value selects the
    // ordinary greeting.
    if (settings_.GetInt(NiceToMeetYouConsumedKey, 0) <= 0) {
        request.responseContent = ScriptedLines::GetNiceToMeetYouLine(language);
        PlayScriptedLine(request, ScriptedLineKind::NiceToMeetYou);
        try {
            settings_.SetInt(NiceToMeetYouConsumedKey, 1);
        } catch (const std::exception& error) {
            // The first-meeting line then simply comes again at the next start.
            Log::Error(std::string("Could not store NiceToMeetYouConsumed: ") + error.what());
        }
    } else {
        request.responseContent = ScriptedLines::GetGreetingsLine(language);
        PlayScriptedLine(request, ScriptedLineKind::Greetings);
    }
}

void ScriptedConversationsController::Update() {
    const double silence = GetTime().GameTime() - _timeSinceLastSpeakInteraction;
    // While the short-silence threshold is pending the long pauses are not examined, not even in
    // the frame that removes it, so one frame plays at most one line.
    if (!_pendingtimeStampsAreYouStilThere.empty()) {
        if (silence > _pendingtimeStampsAreYouStilThere.front()) {
            _pendingtimeStampsAreYouStilThere.pop_front();
            TextToSpeechRequest request;
            request.responseContent = ScriptedLines::GetAreYouStilThere(ProfileLanguage());
            AddAnimationsToTextToSpeechRequest(request, DrawFrom(_areYouStilThereFeelings));
            PlayScriptedLine(request, ScriptedLineKind::AreYouStilThere);
        }
        // The long pauses wait until the short silence has had its turn.
        return;
    }
    if (!_pendingtimeStampsLongPauseLines.empty() && silence > _pendingtimeStampsLongPauseLines.front()) {
        // Removed before playing, because a drop inside PlayScriptedLine refills this queue;
        // removing afterwards would take away the fresh 100 instead of the threshold that came
        // due.
        _pendingtimeStampsLongPauseLines.pop_front();
        TextToSpeechRequest request;
        request.responseContent = ScriptedLines::GetLongPauseLine(ProfileLanguage());
        AddAnimationsToTextToSpeechRequest(request, DrawFrom(_longPauseFeelings));
        PlayScriptedLine(request, ScriptedLineKind::LongPause);
    }
}

void ScriptedConversationsController::AddAnimationsToTextToSpeechRequest(TextToSpeechRequest& request,
                                                                         AnimationId animation) {
    request.responseAnimation = animation;
}

bool ScriptedConversationsController::PlayScriptedLine(const TextToSpeechRequest& textToSpeachRequest,
                                                       ScriptedLineKind kind) {
    const bool turnInProgress =
        ConversationController != nullptr && ConversationController->DialogProcessingInProgress();
    // A missing voice counts as speaking, so the line is dropped and the dereference below is
    // reached only with a voice present. A missing conversation controller, by contrast, counts as
    // no turn in progress.
    const bool speaking = TextToSpeech == nullptr || TextToSpeech->TextToSpeachState() != TextToSpeachState::NotStarted;
    const bool wizardShown = StartAppMenuController != nullptr && StartAppMenuController->IsMenuVisible();
    if (turnInProgress || speakButtonHeld_ || speaking || wizardShown) {
        // Restarts the silence so that the next line needs a full wait: a short-silence line
        // dropped at 31 s is followed by the first long pause after about 131 s.
        ResetConversationProperties(false);
        return false;
    }
    const CancellationToken token = ConversationController != nullptr
                                        ? ConversationController->QuestionProcessingTaskCancelation().Token()
                                        : CancellationToken();
    TextToSpeech->ConvertTextToSpeech(textToSpeachRequest, token).Forget();
    OnScriptedLine.Raise(ScriptedUtterance{kind, textToSpeachRequest.responseContent,
                                           textToSpeachRequest.responseAnimation.value_or(BaseAnimations::Generic),
                                           textToSpeachRequest.responseFeeling, GetTime().GameTime()});
    return true;
}

// Empty when the configuration reference, the profile or its language is absent; the line lookups
// then use English. It is read again for each line, so a changed profile takes effect with the
// next one.
std::optional<std::string> ScriptedConversationsController::ProfileLanguage() const {
    if (ConfigurationManager == nullptr) return std::nullopt;
    const auto profile = ConfigurationManager->PlayerBotConfiguration();
    return profile ? profile->Language : std::nullopt;
}

template <class Id, std::size_t N>
Id ScriptedConversationsController::DrawFrom(const std::array<Id, N>& ids) {
    // Both bounds are inclusive, so six ids give indexes 0 to 5. The array must not be empty,
    // since N - 1 would wrap around for N = 0.
    std::uniform_int_distribution<std::size_t> index(0, N - 1);
    return ids[index(random_)];
}

}  // namespace companion
