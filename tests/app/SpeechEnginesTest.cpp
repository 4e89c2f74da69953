/*
 * Runs the configured speech engines against loopback HTTP servers and inspects the requests that
 * arrive. The settings choose the engine and its server addresses, SpeechEngines supplies the
 * synthesizer and recognizer factories, and the servers answer with a tiny sound file or a fixed
 * transcript. The recorded requests then show which server was asked, with which voice, model,
 * language and key.
 */
#include "app/SpeechEngines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CompanionScene.h"
#include "app/CurrentAvatarVoice.h"
#include "platform/speech/SpeechSynthesizer.h"
#include "platform/speech/SpeechSynthesizerFactory.h"
#include "platform/speech/recognition/AudioConfig.h"
#include "platform/speech/recognition/SpeechRecognizerFactory.h"
#include "speech/TextToSpeech.h"
#include "tests/support/LoopbackHttpServer.h"

namespace companion {
namespace {

using namespace std::chrono_literals;

// A short 24 kHz 16-bit mono RIFF/WAVE file.
std::string Wav() {
    // Appends the value with its lowest byte first, as RIFF requires: 24000 is 0x5DC0 and goes out
    // in four bytes as C0 5D 00 00.
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string file = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file. It counts 4 for "WAVE", 24 for the
    // format chunk, 8 for the data header and 8 for the samples, 44 in all.
    put(file, 36 + 8, 4);
    file += "WAVEfmt ";
    // In order: length of the format chunk, PCM, one channel, samples per second, bytes per
    // second, bytes per sample frame, bits per sample. The rates must agree: 24000 frames of 2
    // bytes make 48000 bytes.
    for (const auto& [value, bytes] :
         {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {24000u, 4}, {48000u, 4}, {2u, 2}, {16u, 2}}) {
        put(file, value, bytes);
    }
    file += "data";
    put(file, 8, 4);
    // Eight bytes are four 16-bit samples, matching the data size written above.
    return file + std::string(8, '\x01');
}

LoopbackHttpServer::Answer Reply(const std::string& body, const std::string& type) {
    LoopbackHttpServer::Answer answer;
    answer.body = body;
    answer.contentType = type;
    return answer;
}

// Speaks one word through a new synthesizer. The key "backend-key" is unlike any key in the
// settings, so a test can tell from a request which of them was sent.
SpeechSynthesisResult Speak(SpeechSynthesizerFactory& factory, const std::string& region, const std::string& voice) {
    SpeechConfig config = SpeechConfig::FromSubscription("backend-key", region);
    auto synthesizer = factory.Create(config);
    auto task = synthesizer->SpeakSsmlAsync(TextToSpeech::BuildSsml(voice, "Friendly", "Hola"));
    EXPECT_TRUE(task.Wait(20s));
    return std::move(task).Get();
}

TEST(SpeechEnginesTest, TheOpenAiEngineServesEveryRegionWithTheSceneVoicesAndEachServerItsOwnKey) {
    // The servers are declared before the engines, so they are still listening while the engines
    // are destroyed.
    LoopbackHttpServer speech;
    LoopbackHttpServer transcription;
    speech.Handle("POST", "/v1/audio/speech", [](const auto&) { return Reply(Wav(), "audio/wav"); });
    transcription.Handle("POST", "/v1/audio/transcriptions",
                         [](const auto&) { return Reply(R"({"text":"hola"})", "application/json"); });
    DeploymentSettings settings;
    settings.SpeechEngine = SpeechEngineChoice::OpenAi;
    settings.SpeechServerUrl = speech.BaseUrl() + "/v1";
    settings.SpeechServerKey = "sk-speech";
    settings.TranscriptionServerUrl = transcription.BaseUrl() + "/v1";
    settings.SpeechModel = "kokoro";
    const CurrentAvatarVoice avatarVoice;
    SpeechEngines engines(settings, CompanionScene::Avatars(), avatarVoice);

    // The OpenAi engine ignores the region: both "local" and a cloud region must reach the same
    // server, one request each.
    for (const std::string region : {"local", "westeurope"}) {
        SCOPED_TRACE(region);
        EXPECT_EQ(Speak(engines.Synthesizers(), region, "en-US-AndrewNeural").Reason,
                  SynthesisResultReason::SynthesizingAudioCompleted);
    }
    ASSERT_EQ(speech.RequestCount(), 2u);
    for (const auto& request : speech.Requests()) {
        const auto body = nlohmann::json::parse(request.body);
        EXPECT_EQ(body.at("voice"), "onyx") << "the avatar's server voice from the scene data";
        EXPECT_EQ(body.at("model"), "kokoro");
        // The key comes from the settings; the "backend-key" of the SpeechConfig must not be sent
        // to this server.
        EXPECT_EQ(request.Header("Authorization"), "Bearer sk-speech");
    }

    auto stream = PushAudioInputStream::Create();
    SpeechConfig config = SpeechConfig::FromSubscription("backend-key", "local");
    config.SpeechRecognitionLanguage = "ro-RO";
    auto recognizer = engines.Recognizers().Create(config, AudioConfig::FromStreamInput(stream));
    ASSERT_TRUE(recognizer->StartContinuousRecognitionAsync().Wait(20s));
    std::vector<std::uint8_t> audio;
    for (int i = 0; i < 16000; ++i) {
        // The first 9600 samples are a sine tone of amplitude 8000 and the remaining 6400 are
        // silence, so the recognizer gets sound with a clear end.
        const auto sample = static_cast<std::int16_t>(i < 9600 ? 8000.0 * std::sin(0.17 * i) : 0.0);
        // Goes through an unsigned type so that negative samples split cleanly, low byte first: -2
        // is 0xFFFE and becomes FE FF.
        audio.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) & 0xFF));
        audio.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8));
    }
    stream->Write(audio);
    // The stop sends the utterance and completes once it is transcribed.
    ASSERT_TRUE(recognizer->StopContinuousRecognitionAsync().Wait(20s));
    ASSERT_EQ(transcription.RequestCount(), 1u);
    const auto sent = transcription.Requests()[0];
    // The transcription request carries just the language part, "ro" from "ro-RO".
    EXPECT_EQ(sent.Field("language")->content, "ro");
    EXPECT_FALSE(sent.HasHeader("Authorization")) << "the speech server's key stays with the speech server";
}

TEST(SpeechEnginesTest, TheCloudEngineTalksToTheConfiguredAddressAndKeepsLocalOnTheDevice) {
    LoopbackHttpServer cloud;
    cloud.Handle("POST", "/cognitiveservices/v1", [](const auto&) { return Reply(Wav(), "audio/wav"); });
    DeploymentSettings settings;
    settings.SpeechEngine = SpeechEngineChoice::Cloud;
    // With an address set, requests for "westeurope" go to the loopback server instead of the
    // region's public one.
    settings.CloudSpeechUrl = cloud.BaseUrl();
    const CurrentAvatarVoice avatarVoice;
    SpeechEngines engines(settings, CompanionScene::Avatars(), avatarVoice);

    EXPECT_EQ(Speak(engines.Synthesizers(), "westeurope", "en-US-AvaNeural").Reason,
              SynthesisResultReason::SynthesizingAudioCompleted);
    ASSERT_EQ(cloud.RequestCount(), 1u);
    // For this engine the key is the one in the SpeechConfig; the settings hold none here.
    EXPECT_EQ(cloud.Requests()[0].Header("Ocp-Apim-Subscription-Key"), "backend-key");
    // The region "local" is the on-device engine, which asks no server.
    EXPECT_EQ(Speak(engines.Synthesizers(), "local", "en-US-AvaNeural").Reason,
              SynthesisResultReason::SynthesizingAudioCompleted);
    EXPECT_EQ(cloud.RequestCount(), 1u);
}

}  // namespace
}  // namespace companion
