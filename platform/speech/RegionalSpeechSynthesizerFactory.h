#pragma once
// Picks the speech engine by the configured region: each region name maps to the factory of one
// engine ("local" to the on-device espeak-ng engine in the embedded default; every other region to the cloud engine, which
// checks the region name itself). The region comes from the backend configuration, so an
// unknown one is outside input: it is refused with std::runtime_error naming the region, never
// guessed.
//
// Thread rules: register engines before the factory is shared; Create may then be called from any
// thread.

#include <map>
#include <memory>
#include <string>

#include "platform/speech/SpeechSynthesizerFactory.h"

namespace companion {

class RegionalSpeechSynthesizerFactory final : public SpeechSynthesizerFactory {
public:
    // The factory must outlive this one. A second factory for a region replaces the first.
    void Register(std::string region, SpeechSynthesizerFactory& factory);
    // The engine of every region that none was registered for.
    void RegisterOtherRegions(SpeechSynthesizerFactory& factory) { otherRegions_ = &factory; }

    std::unique_ptr<SpeechSynthesizer> Create(const SpeechConfig& config) override;

private:
    std::map<std::string, SpeechSynthesizerFactory*, std::less<>> byRegion_;
    SpeechSynthesizerFactory* otherRegions_ = nullptr;
};

}  // namespace companion
