/*
 * Looks up a synthesizer factory by the exact, case-sensitive region name and hands creation to
 * it, or to the fallback factory when the name has no entry.
 */
#include "platform/speech/RegionalSpeechSynthesizerFactory.h"

#include <stdexcept>

namespace companion {

void RegionalSpeechSynthesizerFactory::Register(std::string region, SpeechSynthesizerFactory& factory) {
    byRegion_[std::move(region)] = &factory;
}

std::unique_ptr<SpeechSynthesizer> RegionalSpeechSynthesizerFactory::Create(const SpeechConfig& config) {
    const auto found = byRegion_.find(config.Region);
    if (found == byRegion_.end()) {
        if (otherRegions_ != nullptr) return otherRegions_->Create(config);
        throw std::runtime_error("No speech synthesizer serves the region '" + config.Region + "'.");
    }
    // If this factory throws, the exception reaches the caller; the fallback is not tried.
    return found->second->Create(config);
}

}  // namespace companion
