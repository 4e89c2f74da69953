#pragma once
// The settings a speech service client is created from: the subscription key and region of the
// service, the synthesis and recognition languages and the profanity option. The region also
// chooses the engine: the composition root maps region names to synthesizer and recognizer
// factories (RegionalSpeechSynthesizerFactory, RegionalSpeechRecognizerFactory), with "local"
// naming the on-device engines.
//
// The subscription key is a secret: it is held in memory only and never logged or shown; nothing
// here prints it. A plain record: safe to copy; share across threads only as an immutable value.

#include <string>
#include <utility>

#include "platform/speech/ProfanityOption.h"

namespace companion {

struct SpeechConfig {
    std::string SubscriptionKey;
    std::string Region;
    // A language code such as "en-us", "ro-RO" or "es-ES"; empty leaves the engine's default.
    std::string SpeechSynthesisLanguage;
    // The same form; engines compare it case-insensitively.
    std::string SpeechRecognitionLanguage;
    ProfanityOption Profanity = ProfanityOption::Masked;

    static SpeechConfig FromSubscription(std::string subscriptionKey, std::string region) {
        SpeechConfig config;
        config.SubscriptionKey = std::move(subscriptionKey);
        config.Region = std::move(region);
        return config;
    }
    void SetProfanity(ProfanityOption option) { Profanity = option; }
};

}  // namespace companion
