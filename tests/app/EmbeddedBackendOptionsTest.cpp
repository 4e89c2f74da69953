/*
 * Checks how deployment settings and a data folder turn into the options of the embedded backend.
 * Each test fills a DeploymentSettings, passes it to EmbeddedBackendOptions and compares the
 * returned fields. Two tests then change the same settings and call again, so the second result
 * shows what a removed or switched setting falls back to.
 */
#include "app/EmbeddedBackendOptions.h"

#include <gtest/gtest.h>

namespace companion {
namespace {

TEST(EmbeddedBackendOptionsTest, TheDefaultIsTheBuiltinResponderAndTheLocalEnginesOnLoopback) {
    const auto options = EmbeddedBackendOptions(DeploymentSettings{}, "/data");
    EXPECT_EQ(options.host, "127.0.0.1");
    // Binding to port 0 asks the system for a free port, so a fixed number cannot collide with
    // another program.
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.databasePath, std::filesystem::path("/data/backend.db"));
    EXPECT_EQ(options.responder, BackendOptions::Responder::Builtin);
    EXPECT_EQ(options.speech.region, "local");
    EXPECT_EQ(options.speech.apiKey, "");
    EXPECT_EQ(options.geo.country, "");
}

TEST(EmbeddedBackendOptionsTest, AChatServerIsTheResponderWithItsModelAndKey) {
    DeploymentSettings settings;
    settings.ChatServerUrl = "http://127.0.0.1:11434/v1";
    settings.ChatModel = "llama3.2";
    settings.ChatApiKey = "sk-chat";
    settings.EmbeddedCountry = "España";
    auto options = EmbeddedBackendOptions(settings, "/data");
    EXPECT_EQ(options.responder, BackendOptions::Responder::OpenAi);
    EXPECT_EQ(options.openAi.url, "http://127.0.0.1:11434/v1");
    EXPECT_EQ(options.openAi.model, "llama3.2");
    EXPECT_EQ(options.openAi.apiKey, "sk-chat");
    // A time-out of up to 12.5 s passes, as twice that is 25 s.
    EXPECT_EQ(options.geo.country, "España");
    // Both calls of a turn fit in the app's time-out of the turn (25 s).
    EXPECT_LE(2 * options.openAi.timeout, std::chrono::seconds(25));

    // Without a model or key: the default model, and no key for a local server.
    settings.ChatModel.reset();
    settings.ChatApiKey.reset();
    options = EmbeddedBackendOptions(settings, "/data");
    // Compared with a default-constructed BackendOptions, so a new default model needs no change
    // here.
    EXPECT_EQ(options.openAi.model, BackendOptions{}.openAi.model);
    EXPECT_EQ(options.openAi.apiKey, "");
}

TEST(EmbeddedBackendOptionsTest, TheCloudEngineGetsTheRegionAndKeyHandedOut) {
    DeploymentSettings settings;
    settings.SpeechEngine = SpeechEngineChoice::Cloud;
    settings.CloudSpeechRegion = "westeurope";
    settings.CloudSpeechKey = "cloud-key";
    auto options = EmbeddedBackendOptions(settings, "/data");
    EXPECT_EQ(options.speech.region, "westeurope");
    EXPECT_EQ(options.speech.apiKey, "cloud-key");

    // Another engine keeps the local region, whatever else the settings hold.
    settings.SpeechEngine = SpeechEngineChoice::OpenAi;
    // The region and key from above are still set, so only the engine choice can bring the local
    // values back.
    options = EmbeddedBackendOptions(settings, "/data");
    EXPECT_EQ(options.speech.region, "local");
    EXPECT_EQ(options.speech.apiKey, "");
}

}  // namespace
}  // namespace companion
