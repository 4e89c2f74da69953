/*
 * Checks how the synthesis and recognition addresses are built from a region name or a replacement
 * base URL, and that a region which could alter the host is refused.
 */
#include "adapters/cloudspeech/CloudSpeechEndpoints.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace companion {
namespace {

TEST(CloudSpeechEndpointsTest, TheHostComesFromTheRegionAloneAndOtherRegionsAreRefused) {
    const CloudSpeechOptions cloud;
    EXPECT_EQ(CloudSpeechEndpoints::Synthesis("westeurope", cloud),
              "https://westeurope.tts.speech.microsoft.com/cognitiveservices/v1");
    EXPECT_EQ(CloudSpeechEndpoints::Recognition("west-us2", cloud),
              "https://west-us2.stt.speech.microsoft.com/speech/recognition/conversation/cognitiveservices/v1");
    CloudSpeechOptions fake;
    fake.BaseUrl = "http://127.0.0.1:9";
    EXPECT_EQ(CloudSpeechEndpoints::Synthesis("westeurope", fake), "http://127.0.0.1:9/cognitiveservices/v1");

    // Spliced in unchecked, "westeurope#" would cut the host off at "westeurope", and "evil.com/x"
    // would name another host. The recognition call uses the options with a base URL: the region
    // is checked even where it would not appear in the address.
    for (const char* region :
         {"", "evil.com/x", "westeurope.evil.com", "a@b", "x:80", "west europe", "-west", "westeurope#", "ab/../c"}) {
        EXPECT_FALSE(CloudSpeechEndpoints::IsRegionName(region)) << region;
        EXPECT_THROW(CloudSpeechEndpoints::Synthesis(region, cloud), std::invalid_argument) << region;
        EXPECT_THROW(CloudSpeechEndpoints::Recognition(region, fake), std::invalid_argument) << region;
    }
}

}  // namespace
}  // namespace companion
