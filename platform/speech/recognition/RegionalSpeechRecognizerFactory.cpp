/*
 * Looks up the configured region and passes the call to the factory registered for it, else to the
 * fallback factory, else throws.
 */
#include "platform/speech/recognition/RegionalSpeechRecognizerFactory.h"

#include <stdexcept>

namespace companion {

void RegionalSpeechRecognizerFactory::Register(std::string region, SpeechRecognizerFactory& factory) {
    byRegion_[std::move(region)] = &factory;
}

std::unique_ptr<SpeechRecognizer> RegionalSpeechRecognizerFactory::Create(const SpeechConfig& config,
                                                                          const AudioConfig& audioConfig) {
    // The match is exact and case-sensitive: "Local" does not find a factory registered as
    // "local".
    const auto found = byRegion_.find(config.Region);
    if (found == byRegion_.end()) {
        if (otherRegions_ != nullptr) return otherRegions_->Create(config, audioConfig);
        throw std::runtime_error("No speech recognizer serves the region '" + config.Region + "'.");
    }
    return found->second->Create(config, audioConfig);
}

}  // namespace companion
