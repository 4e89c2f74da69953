#include "adapters/cloudspeech/CloudSpeechRecognitionAnswer.h"

#include <nlohmann/json.hpp>

namespace companion {

std::optional<CloudSpeechRecognitionAnswer> CloudSpeechRecognitionAnswer::Read(std::string_view body,
                                                                               std::string& problem) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object() || !json.contains("RecognitionStatus") || !json["RecognitionStatus"].is_string()) {
        problem = "The speech service's answer is not a recognition result.";
        return std::nullopt;
    }
    const std::string status = json["RecognitionStatus"].get<std::string>();
    if (status == "Success") {
        std::string text;
        if (json.contains("NBest") && json["NBest"].is_array() && !json["NBest"].empty() &&
            json["NBest"][0].is_object() && json["NBest"][0].contains("Display") &&
            json["NBest"][0]["Display"].is_string()) {
            text = json["NBest"][0]["Display"].get<std::string>();
        } else if (json.contains("DisplayText") && json["DisplayText"].is_string()) {
            text = json["DisplayText"].get<std::string>();
        }
        return CloudSpeechRecognitionAnswer{text.empty() ? ResultReason::NoMatch : ResultReason::RecognizedSpeech,
                                            text};
    }
    if (status == "NoMatch" || status == "InitialSilenceTimeout" || status == "BabbleTimeout") {
        return CloudSpeechRecognitionAnswer{};
    }
    problem = "The speech service could not recognise the audio (" + status + ").";
    return std::nullopt;
}

}  // namespace companion
