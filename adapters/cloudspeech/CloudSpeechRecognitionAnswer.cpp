#include "adapters/cloudspeech/CloudSpeechRecognitionAnswer.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace companion {

namespace {

// A status is quoted in the problem only when it looks like one: the body is outside input and the
// problem goes to the log.
std::string Quoted(const std::string& status) {
    const bool plain = !status.empty() && status.size() <= 32 && std::all_of(status.begin(), status.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    return plain ? status : std::string(status.empty() ? "an empty status" : "an unknown status");
}

// The text of a successful answer: the first hypothesis's Display in the detailed form, else the
// DisplayText of the simple one (which the detailed form also has).
const nlohmann::json* Text(const nlohmann::json& answer) {
    if (const auto nbest = answer.find("NBest"); nbest != answer.end() && nbest->is_array() && !nbest->empty()) {
        const auto& first = nbest->front();
        if (first.is_object()) {
            if (const auto display = first.find("Display"); display != first.end() && display->is_string()) {
                return &*display;
            }
        }
    }
    if (const auto display = answer.find("DisplayText"); display != answer.end() && display->is_string()) {
        return &*display;
    }
    return nullptr;
}

}  // namespace

std::optional<CloudSpeechRecognitionAnswer> CloudSpeechRecognitionAnswer::Read(std::string_view body,
                                                                               std::string& problem) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    const auto status = json.is_object() ? json.find("RecognitionStatus") : json.end();
    if (!json.is_object() || status == json.end() || !status->is_string()) {
        problem = "The speech service's answer is not a recognition result.";
        return std::nullopt;
    }
    const std::string name = status->get<std::string>();
    if (name == "Success") {
        const nlohmann::json* text = Text(json);
        if (text == nullptr) {
            // A list with no hypothesis in it is the service hearing nothing; anything else there is
            // an answer of the wrong shape.
            const auto nbest = json.find("NBest");
            const bool emptyList = nbest != json.end() && nbest->is_array() && nbest->empty();
            if (emptyList && !json.contains("DisplayText")) return CloudSpeechRecognitionAnswer{};
            problem = "The speech service's answer has no text of the right type.";
            return std::nullopt;
        }
        const auto& value = text->get_ref<const std::string&>();
        if (value.size() > MaxTextBytes) {
            problem = "The speech service's answer holds " + std::to_string(value.size()) +
                      " bytes of text, more than one utterance can say.";
            return std::nullopt;
        }
        if (value.empty()) return CloudSpeechRecognitionAnswer{};
        return CloudSpeechRecognitionAnswer{ResultReason::RecognizedSpeech, value};
    }
    if (name == "NoMatch" || name == "InitialSilenceTimeout" || name == "BabbleTimeout") {
        return CloudSpeechRecognitionAnswer{};
    }
    problem = "The speech service could not recognise the audio (" + Quoted(name) + ").";
    return std::nullopt;
}

}  // namespace companion
