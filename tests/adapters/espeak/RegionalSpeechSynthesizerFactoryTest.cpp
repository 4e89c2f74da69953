/*
 * Registers the espeak factory under one region name, then checks that creation picks the factory
 * by the region in the config and throws for an unregistered region.
 */
#include "platform/speech/RegionalSpeechSynthesizerFactory.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "adapters/espeak/EspeakSpeechSynthesizer.h"
#include "adapters/espeak/EspeakSpeechSynthesizerFactory.h"

namespace companion {
namespace {

TEST(RegionalSpeechSynthesizerFactoryTest, TheLocalRegionMeansEspeakAndAnUnknownOneIsRefused) {
    EspeakSpeechSynthesizerFactory espeak;
    RegionalSpeechSynthesizerFactory factory;
    factory.Register("local", espeak);

    const auto local = factory.Create(SpeechConfig::FromSubscription("key", "local"));
    EXPECT_NE(dynamic_cast<EspeakSpeechSynthesizer*>(local.get()), nullptr);
    try {
        factory.Create(SpeechConfig::FromSubscription("secret-key", "westeurope"));
        FAIL() << "an unknown region was accepted";
    } catch (const std::runtime_error& error) {
        // Matching the whole message also proves that the subscription key is kept out of the
        // error text.
        EXPECT_EQ(std::string(error.what()), "No speech synthesizer serves the region 'westeurope'.");
    }
}

}  // namespace
}  // namespace companion
