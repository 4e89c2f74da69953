#pragma once
// Settings of the OpenAI-compatible speech adapter: the servers it talks to (synthesis and
// transcription may be two servers, each with its own key), the models it asks for, the server
// voice for each voice the app's SSML names (scene data; any other voice speaks DefaultVoice), its
// time-outs and the size of the answers it keeps. The speech configuration the backend hands the app
// (key, region) means nothing to these servers: only its languages are used.
//
// The keys are secrets, held in memory only; nothing prints them. A plain record.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace companion {

struct OpenAiSpeechOptions {
    struct Server {
        // A base address such as "http://127.0.0.1:8880/v1"; "/audio/speech" or
        // "/audio/transcriptions" is appended.
        std::string BaseUrl;
        // Sent as "Authorization: Bearer KEY"; empty sends none (a local server).
        std::string ApiKey;
    };

    Server Speech;
    Server Transcription;
    std::string SpeechModel = "gpt-4o-mini-tts";
    std::string TranscriptionModel = "whisper-1";
    std::map<std::string, std::string, std::less<>> Voices;
    std::string DefaultVoice = "alloy";
    std::string UserAgent = "companion/0.1";

    std::chrono::milliseconds ConnectTimeout{5000};
    // A whole exchange (sending the request, waiting for and reading the answer) takes at most this.
    std::chrono::milliseconds RequestTimeout{15000};
    // A transcription answer is one JSON object with the text of one utterance.
    std::size_t LongestTranscriptionAnswer = 64 * 1024;
    // The audio of a line is kept up to this much per byte of its text (beyond a fixed allowance):
    // 48 kHz 16-bit stereo at eight characters a second, four times what a server's 24 kHz mono WAV
    // needs even for slow speech, so a real answer always fits and a runaway one is refused.
    std::size_t SpeechAnswerPerTextByte = 24 * 1024;
    std::size_t SpeechAnswerAllowance = 1024 * 1024;
    // An utterance that goes on this long is sent as it is, and the next one begins.
    std::chrono::seconds LongestUtterance{60};
};

}  // namespace companion
