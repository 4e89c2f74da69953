/*
 * Checks that the registered region name decides which engine factory makes the recognizer, and
 * that a name nobody registered ends in an exception rather than in a fallback engine.
 */
#include "platform/speech/recognition/RegionalSpeechRecognizerFactory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/doubles/recognition/FakeSpeechRecognizerFactory.h"

namespace companion {
namespace {

TEST(RegionalSpeechRecognizerFactoryTest, TheRegionChoosesTheEngineAndAnUnknownOneIsRefused) {
    FakeSpeechRecognizerFactory local;
    FakeSpeechRecognizerFactory cloud;
    RegionalSpeechRecognizerFactory factory;
    factory.Register("local", local);
    factory.Register("westeurope", cloud);
    const auto stream = PushAudioInputStream::Create();
    auto config = SpeechConfig::FromSubscription("secret-key", "westeurope");
    config.SpeechRecognitionLanguage = "ro-RO";
    EXPECT_NE(factory.Create(config, AudioConfig::FromStreamInput(stream)), nullptr);
    EXPECT_EQ(cloud.CreatedCount(), 1u);
    EXPECT_EQ(cloud.Latest()->Config().SpeechRecognitionLanguage, "ro-RO");
    EXPECT_EQ(cloud.Latest()->Stream(), stream);
    EXPECT_EQ(local.CreatedCount(), 0u);

    // This differs from the registered "local" only in its capital letter, so the lookup has to be
    // case-sensitive for the region to count as unknown.
    config.Region = "Local";
    try {
        factory.Create(config, AudioConfig::FromStreamInput(stream));
        // Without this line the test would also pass when nothing is thrown.
        ADD_FAILURE() << "an unknown region made a recognizer";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "No speech recognizer serves the region 'Local'.");
    }
    EXPECT_EQ(local.CreatedCount(), 0u);
}

}  // namespace
}  // namespace companion
