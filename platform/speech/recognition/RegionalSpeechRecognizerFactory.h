#pragma once
// Picks the recognition engine by the configured region: each region name maps to the factory of
// one engine ("local" to the on-device pocketsphinx engine in the embedded default; every other region to the cloud engine, which
// checks the region name itself). The region comes from the backend
// configuration, so with no engine for every other region an unknown one is outside input: it is
// refused with std::runtime_error naming the region, never guessed.
//
// Thread rules: register engines before the factory is shared; Create may then be called from any
// thread.

#include <map>
#include <memory>
#include <string>

#include "platform/speech/recognition/SpeechRecognizerFactory.h"

namespace companion {

class RegionalSpeechRecognizerFactory final : public SpeechRecognizerFactory {
public:
    // The factory must outlive this one. A second factory for a region replaces the first.
    void Register(std::string region, SpeechRecognizerFactory& factory);
    // The engine of every region that none was registered for.
    void RegisterOtherRegions(SpeechRecognizerFactory& factory) { otherRegions_ = &factory; }

    std::unique_ptr<SpeechRecognizer> Create(const SpeechConfig& config, const AudioConfig& audioConfig) override;

private:
    std::map<std::string, SpeechRecognizerFactory*, std::less<>> byRegion_;
    SpeechRecognizerFactory* otherRegions_ = nullptr;
};

}  // namespace companion
