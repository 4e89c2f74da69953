/*
 * Maps the deployment settings to backend options, leaving the default responder and speech
 * options in place unless the matching settings are present.
 */
#include "app/EmbeddedBackendOptions.h"

namespace companion {

BackendOptions EmbeddedBackendOptions(const DeploymentSettings& settings, const std::filesystem::path& data) {
    BackendOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.databasePath = data / "backend.db";
    // What the geolocation stand-in answers; unset, the location is unknown.
    options.geo.country = settings.EmbeddedCountry.value_or("");
    options.geo.countryCode = settings.EmbeddedCountryCode.value_or("");
    options.geo.timezone = settings.EmbeddedTimeZone.value_or("");
    if (settings.ChatServerUrl) {
        options.responder = BackendOptions::Responder::OpenAi;
        options.openAi.url = *settings.ChatServerUrl;
        // Without a model setting the options' default model stays.
        if (settings.ChatModel) options.openAi.model = *settings.ChatModel;
        options.openAi.apiKey = settings.ChatApiKey.value_or("");
    }
    // Choosing cloud is not enough: without a region the speech options keep their defaults, and a
    // key given alone is ignored.
    if (settings.SpeechEngine == SpeechEngineChoice::Cloud && settings.CloudSpeechRegion) {
        options.speech.region = *settings.CloudSpeechRegion;
        options.speech.apiKey = settings.CloudSpeechKey.value_or("");
    }
    return options;
}

}  // namespace companion
