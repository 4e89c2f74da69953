#pragma once
// Settings of the cloud speech adapter beyond the speech configuration (key, region, language) the
// backend hands the app. The service's addresses come from the region; `BaseUrl` replaces the
// region's hosts with one address (scheme, host and port, no path), for a test fake on loopback or
// a proxy of the deployment. A plain record.

#include <chrono>
#include <string>

namespace companion {

struct CloudSpeechOptions {
    // Empty: https://{region}.tts.speech.microsoft.com and https://{region}.stt.speech.microsoft.com.
    std::string BaseUrl;
    std::string UserAgent = "companion/0.1";
    std::chrono::milliseconds ConnectTimeout{5000};
    // A synthesis, or the answer to one utterance once its audio is sent, takes at most this long;
    // so long without progress of an upload fails it too.
    std::chrono::milliseconds RequestTimeout{15000};
};

}  // namespace companion
