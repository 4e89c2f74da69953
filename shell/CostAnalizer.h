#pragma once
// CostAnalizer is a diagnostic log of what each turn costs in the cloud services: the recognised
// speech time of each press (from SpeechToText's OnVoiceConvertedToTextEvent), and the total tokens
// and the answer's length in UTF-16 code units of each answered chat call (from OpenAI's
// OnOpenAiResponse, before the companion's name prefix is removed). After each value it writes the
// value and the running average to the app logger. It changes nothing in the conversation and
// stores nothing; the lists grow for the run of the app.
//
// Threads: the speech-time handler runs on the main thread, the answer handler on the thread that
// completes the chat call. Several chat calls may complete at once, so the lists are guarded by a
// mutex; the log lines are written outside it. The getters may be called from any thread.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/async/Subscription.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class OpenAI;
class SpeechToText;
struct ChatResponse;

class CostAnalizer : public Component {
public:
    SceneRef<companion::SpeechToText> SpeechToText;
    SceneRef<companion::OpenAI> OpenAI;

    // Copies of the lists.
    std::vector<double> GetSpechToTextTime() const;
    std::vector<std::int32_t> GetOpenAiTotalTokens() const;
    std::vector<std::int32_t> GetTextToSpeachCharacters() const;

protected:
    void Start() override;

private:
    void OnVoiceConvertedToText(float seconds);
    void OnOpenAiResponse(const ChatResponse& response);

    mutable std::mutex mutex_;
    std::vector<double> SpechToTextTime;               // guarded by mutex_
    std::vector<std::int32_t> OpenAiTotalTokens;       // guarded by mutex_
    std::vector<std::int32_t> TextToSpeachCharacters;  // guarded by mutex_
    Subscription voiceConverted_;
    Subscription openAiResponse_;
};

}  // namespace companion
