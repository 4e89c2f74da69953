/*
 * Gathers usage figures from two event sources into lists and logs the newest value with its
 * running average. Start connects the sources; each handler appends under the mutex, takes its
 * results into locals in the same locked step and logs after releasing it. The getters copy under
 * the same mutex, so a reader sees no half-finished append.
 */
#include "shell/CostAnalizer.h"

#include <cstddef>
#include <numeric>

#include "conversation/ChatResponse.h"
#include "conversation/OpenAI.h"
#include "platform/engine/Bind.h"
#include "platform/log/Log.h"
#include "platform/text/TextFormat.h"
#include "platform/text/Utf16.h"
#include "speech/SpeechToText.h"

namespace companion {
namespace {

double Average(const std::vector<std::int32_t>& values) {
    // The 64-bit start value makes the whole sum 64-bit, so many large counts don't overflow it.
    // For 100 and 201 the result is 301 / 2 = 150.5. An empty list would divide by zero; the
    // callers append first.
    const std::int64_t sum = std::accumulate(values.begin(), values.end(), std::int64_t{0});
    return static_cast<double>(sum) / static_cast<double>(values.size());
}

}  // namespace

void CostAnalizer::Start() {
    if (SpeechToText != nullptr) {
        voiceConverted_ =
            SpeechToText->OnVoiceConvertedToTextEvent.Subscribe(Bind(this, &CostAnalizer::OnVoiceConvertedToText));
    }
    if (OpenAI != nullptr) {
        openAiResponse_ = OpenAI->OnOpenAiResponse.Subscribe(Bind(this, &CostAnalizer::OnOpenAiResponse));
    }
}

void CostAnalizer::OnVoiceConvertedToText(float seconds) {
    std::size_t count = 0;
    double last = 0.0;
    double average = 0.0;
    {
        std::lock_guard lock(mutex_);
        SpechToTextTime.push_back(seconds);
        count = SpechToTextTime.size();
        last = SpechToTextTime.back();
        // The 0.0 start value keeps the sum in double; count is at least 1 after the append.
        average = std::accumulate(SpechToTextTime.begin(), SpechToTextTime.end(), 0.0) / static_cast<double>(count);
    }
    Log::App(TextFormat::Format("CostAnalizer {0}: Last SpechToTextTime:{1}", count, last));
    Log::App(TextFormat::Format("CostAnalizer {0}: Avg SpechToTextTime:{1}", count, average));
}

void CostAnalizer::OnOpenAiResponse(const ChatResponse& response) {
    // Code units, not bytes: é as a single character counts 1, an emoji outside the basic plane 2.
    const auto characters = static_cast<std::int32_t>(Utf16Length(response.content));
    std::size_t tokenCount = 0;
    std::size_t characterCount = 0;
    double tokenAverage = 0.0;
    double characterAverage = 0.0;
    {
        std::lock_guard lock(mutex_);
        OpenAiTotalTokens.push_back(response.usage.total_tokens);
        TextToSpeachCharacters.push_back(characters);
        tokenCount = OpenAiTotalTokens.size();
        characterCount = TextToSpeachCharacters.size();
        tokenAverage = Average(OpenAiTotalTokens);
        characterAverage = Average(TextToSpeachCharacters);
    }
    // Lines from concurrent answers can interleave; the number in front tells which append each
    // belongs to.
    Log::App(
        TextFormat::Format("CostAnalizer {0}: Last OpenAiTotalTokens:{1}", tokenCount, response.usage.total_tokens));
    Log::App(TextFormat::Format("CostAnalizer {0}: Avg OpenAiTotalTokens:{1}", tokenCount, tokenAverage));
    Log::App(TextFormat::Format("CostAnalizer {0}: Last TextToSpeachCharacters:{1}", characterCount, characters));
    Log::App(TextFormat::Format("CostAnalizer {0}: Avg TextToSpeachCharacters:{1}", characterCount, characterAverage));
}

std::vector<double> CostAnalizer::GetSpechToTextTime() const {
    std::lock_guard lock(mutex_);
    return SpechToTextTime;
}

std::vector<std::int32_t> CostAnalizer::GetOpenAiTotalTokens() const {
    std::lock_guard lock(mutex_);
    return OpenAiTotalTokens;
}

std::vector<std::int32_t> CostAnalizer::GetTextToSpeachCharacters() const {
    std::lock_guard lock(mutex_);
    return TextToSpeachCharacters;
}

}  // namespace companion
