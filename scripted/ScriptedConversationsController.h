#pragma once
// Makes the companion speak without being asked. When the main screen opens after start-up (the
// setup wizard was finished, OnMenuClosedAfterAppStart, or was not needed because a saved profile
// was found, OnMenuOpenAtStartNotNeeded) it greets the user 1 s later: with a first-meeting line the
// very first time on this device ("NiceToMeetYouConsumed" in the settings store, set to 1 once that
// line has been chosen), with an ordinary greeting afterwards. Then it watches for silence, counted
// from the last interaction (the end of the companion's speech or a press on the speak button):
// more than 30 s gives a short-silence line, and then more than 100, 200, 300, 500, 600, 800, 1000,
// 1300, 1500, 2000 and 4000 s give one long-pause line each. A press refills only the long-pause
// thresholds; the short-silence one comes back with the next conversation start.
//
// A line that comes due while a turn is in progress, while the speak button is held (also after
// its turn ended by itself and the press was abandoned, until the release), while the companion is
// speaking (the voice is not idle) or while the wizard is visible is dropped, not postponed, and the silence watch starts
// again without the short-silence threshold. A due threshold is used up even when its line is
// dropped. Lines go to TextToSpeech with the animation of their kind and the conversation
// controller's current cancellation token; the synthesis is not awaited or observed.
//
// OnScriptedLine reports each line handed to synthesis (not the dropped ones), for drivers that
// show what the companion said by itself.
//
// Threads: main thread only. The wizard's events, the frame step, the pointer-down entry, the
// end-of-speech event and the greeting routine all run there.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "avatar/AnimationIds.h"
#include "platform/async/Event.h"
#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneRef.h"
#include "scripted/ScriptedUtterance.h"
#include "speech/TextToSpeechRequest.h"

namespace companion {

class Button;
class ConfigurationManager;
class ConversationController;
class SetupMenu;
class Settings;
class TextToSpeech;

class ScriptedConversationsController : public Component {
public:
    // The device's settings store, which keeps "NiceToMeetYouConsumed".
    explicit ScriptedConversationsController(Settings& settings);

    // Scene references.
    SceneRef<companion::ConversationController> ConversationController;
    SceneRef<companion::ConfigurationManager> ConfigurationManager;
    SceneRef<companion::TextToSpeech> TextToSpeech;
    SceneRef<Button> SpeakButton;
    SceneRef<SetupMenu> StartAppMenuController;

    // Raised for every scripted line handed to speech synthesis.
    Event<const ScriptedUtterance&> OnScriptedLine;

    static constexpr const char* NiceToMeetYouConsumedKey = "NiceToMeetYouConsumed";
    static constexpr std::array<std::int32_t, 1> _timeInSecondsAreYouStilThereLines{30};
    static constexpr std::array<std::int32_t, 11> _timeInSecondsLongPauseLines{100,  200,  300,  500,  600, 800,
                                                                               1000, 1300, 1500, 2000, 4000};
    static constexpr std::array<BaseAnimationsGreeting, 3> _greetingsMessageAnimations{
        BaseAnimationsGreeting::GreetingFast, BaseAnimationsGreeting::GreetingSlow,
        BaseAnimationsGreeting::GreetingVeryFast};
    static constexpr std::array<BaseAnimationsHappy, 1> _areYouStilThereFeelings{
        BaseAnimationsHappy::HappyStandingHappy};
    static constexpr std::array<BaseAnimationsIdle, 6> _longPauseFeelings{
        BaseAnimationsIdle::Idle_SensualLongTimeNoInteraction,
        BaseAnimationsIdle::Idle_AirDanceLongTimeNoInteraction,
        BaseAnimationsIdle::Idle_AerobicDanceLongTimeNoInteraction,
        BaseAnimationsIdle::Idle_GracefulDanceLongTimeNoInteraction,
        BaseAnimationsIdle::Idle3ChangingPose,
        BaseAnimationsIdle::Idle_Waiting_Leaning};

    // What the silence watch still waits for, in seconds since the last interaction.
    const std::deque<std::int32_t>& PendingAreYouStilThere() const { return _pendingtimeStampsAreYouStilThere; }
    const std::deque<std::int32_t>& PendingLongPauseLines() const { return _pendingtimeStampsLongPauseLines; }
    // The scaled game time of the last interaction.
    double TimeOfLastSpeakInteraction() const { return _timeSinceLastSpeakInteraction; }

    // Makes the random choice of animations repeatable (tests); otherwise seeded from the device.
    void SeedRandom(std::uint32_t seed) { random_.seed(seed); }

    static void AddAnimationsToTextToSpeechRequest(TextToSpeechRequest& request, AnimationId animation);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void StartConversation();
    void ResetConversationProperties(bool includeAreYouStillThere);
    Routine GreetingsMessage();
    // False when the line was dropped because something else is going on.
    bool PlayScriptedLine(const TextToSpeechRequest& textToSpeachRequest, ScriptedLineKind kind);
    std::optional<std::string> ProfileLanguage() const;
    template <class Id, std::size_t N>
    Id DrawFrom(const std::array<Id, N>& ids);

    Settings& settings_;
    double _timeSinceLastSpeakInteraction = 0.0;
    std::deque<std::int32_t> _pendingtimeStampsAreYouStilThere;
    std::deque<std::int32_t> _pendingtimeStampsLongPauseLines;
    bool _destroyed = false;
    // From a pointer-down on the speak button until the next pointer-up on it.
    bool speakButtonHeld_ = false;
    std::mt19937 random_{std::random_device{}()};

    Subscription menuClosedAfterAppStart_;
    Subscription menuOpenAtStartNotNeeded_;
    Subscription speakButtonPointerDown_;
    Subscription speakButtonPointerUp_;
    Subscription playingSoundStopped_;
};

}  // namespace companion
