// What the cloud recognizer sends to the speech service for one utterance, and how soon after the
// release its answer is there, against a loopback fake of the service that counts the bytes it
// receives:
// - BM_CloudRecognitionRelease: an utterance (COMPANION_BENCH_UTTERANCE_SECONDS of speech, 2 by
//   default, after 0.4 s of silence) is written into the push stream in real time, 20 ms at a
//   time, as the microphone would, and then the button is released (the recognizer is stopped).
//   The time is from the release to the Recognized event; the counters give the audio the fake
//   received (every request's body, `uploaded_s`) beside the audio heard (`heard_s`) and the number
//   of requests.
// - BM_WholeUploadAfterRelease, the reference: the same utterance as one WAV file POSTed whole once
//   the button is released, through the same transfer to the same fake, which is the least an
//   upload that starts at the release costs.
// - BM_SynthesisAnswer and BM_RecognitionAnswer: one answer each from the fake, the size of a real one
//   (argument 0: 21 s of audio for a 300-character line; a recognition result) or 200 MB sent
//   without a length (argument 1), which is refused once it passes the bound. For their peak
//   memory run each alone under /usr/bin/time -v (--benchmark_filter=BM_SynthesisAnswer/1); the
//   iterations are fixed, as the fake keeps every request it had.
// Run with --benchmark_repetitions=10 for the median and spread.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adapters/cloudspeech/CloudSpeechRecognizerFactory.h"
#include "adapters/cloudspeech/CloudSpeechSynthesizerFactory.h"
#include "adapters/cloudspeech/CloudSpeechTransfer.h"
#include "platform/speech/SpeechSynthesizer.h"
#include "platform/speech/recognition/AudioConfig.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "platform/speech/recognition/SpeechRecognizer.h"
#include "tests/adapters/cloudspeech/StreamingHttpFake.h"

namespace {

using namespace companion;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double BytesPerSecond = 32000.0;
const std::string Answer =
    R"({"RecognitionStatus":"Success","Offset":0,"Duration":1,"NBest":[{"Confidence":0.9,"Display":"What is your name?"}]})";

double SpeechSeconds() {
    const char* seconds = std::getenv("COMPANION_BENCH_UTTERANCE_SECONDS");
    return seconds != nullptr ? std::atof(seconds) : 2.0;
}

// 20 ms of 16 kHz 16-bit mono PCM: a tone for speech, zeros for silence.
std::vector<std::uint8_t> Frame(bool tone, std::size_t& phase) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 320; ++i, ++phase) {
        const auto value =
            tone ? static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * phase / 16000.0)) : 0;
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
    }
    return bytes;
}

test::StreamingHttpFake::Answer Success() {
    test::StreamingHttpFake::Answer answer;
    answer.body = Answer;
    return answer;
}

void BM_CloudRecognitionRelease(benchmark::State& state) {
    test::StreamingHttpFake fake([](const test::StreamingHttpFake::Request&) { return Success(); });
    double heard = 0;
    for (auto _ : state) {
        auto stream = PushAudioInputStream::Create();
        CloudSpeechOptions options;
        options.BaseUrl = fake.BaseUrl();
        SpeechConfig config = SpeechConfig::FromSubscription("bench-key", "westeurope");
        config.SpeechRecognitionLanguage = "en-US";
        auto recognizer = CloudSpeechRecognizerFactory(options).Create(config, AudioConfig::FromStreamInput(stream));
        std::mutex mutex;
        std::condition_variable changed;
        bool recognized = false;
        Clock::time_point recognizedAt;
        const auto subscription = recognizer->Recognized.Subscribe([&](const SpeechRecognitionEventArgs&) {
            std::lock_guard lock(mutex);
            recognized = true;
            recognizedAt = Clock::now();
            changed.notify_all();
        });
        recognizer->StartContinuousRecognitionAsync().Wait(5s);

        std::size_t phase = 0;
        const int frames = static_cast<int>(SpeechSeconds() * 50.0 + 0.5);
        auto next = Clock::now();
        for (int i = 0; i < 20 + frames; ++i) {
            std::this_thread::sleep_until(next);
            next += 20ms;
            const auto bytes = Frame(i >= 20, phase);
            stream->Write(bytes);
            heard += static_cast<double>(bytes.size()) / BytesPerSecond;
        }
        std::this_thread::sleep_until(next);
        const auto released = Clock::now();
        auto stopped = recognizer->StopContinuousRecognitionAsync();
        {
            std::unique_lock lock(mutex);
            if (!changed.wait_for(lock, 20s, [&] { return recognized; })) {
                state.SkipWithError("no Recognized event");
                break;
            }
        }
        stopped.Wait(5s);
        state.SetIterationTime(std::chrono::duration<double>(recognizedAt - released).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["heard_s"] = heard / iterations;
    // Each request's WAV header is 44 bytes: not audio.
    const auto requests = fake.Requests();
    state.counters["uploaded_s"] =
        (static_cast<double>(fake.BodyBytes()) - 44.0 * static_cast<double>(requests.size())) / BytesPerSecond /
        iterations;
    state.counters["requests"] = static_cast<double>(requests.size()) / iterations;
}
BENCHMARK(BM_CloudRecognitionRelease)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WholeUploadAfterRelease(benchmark::State& state) {
    test::StreamingHttpFake fake([](const test::StreamingHttpFake::Request&) { return Success(); });
    std::size_t phase = 0;
    std::string wav(44, '\0');
    const int frames = static_cast<int>((SpeechSeconds() + 0.3) * 50.0 + 0.5);
    for (int i = 0; i < frames; ++i) {
        const auto bytes = Frame(true, phase);
        wav.append(bytes.begin(), bytes.end());
    }
    for (auto _ : state) {
        CloudSpeechTransfer::Request request;
        request.url = fake.BaseUrl() + "/speech/recognition/conversation/cognitiveservices/v1?language=en-US";
        request.headers = {{"Content-Type", "audio/wav; codecs=audio/pcm; samplerate=16000"}};
        request.body = wav;
        const auto started = Clock::now();
        const auto result = CloudSpeechTransfer::Perform(request, [] { return false; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        if (result.status != 200) state.SkipWithError("the fake did not answer");
    }
}
BENCHMARK(BM_WholeUploadAfterRelease)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr std::size_t Huge = 200u * 1024 * 1024;

test::StreamingHttpFake::Answer Sized(std::string body, std::size_t realSize, bool huge) {
    test::StreamingHttpFake::Answer answer;
    answer.body = std::move(body);
    answer.fillTo = huge ? Huge : realSize;
    answer.declareLength = !huge;
    return answer;
}

void BM_SynthesisAnswer(benchmark::State& state) {
    const bool huge = state.range(0) == 1;
    const std::string wav = std::string("RIFF\xff\xff\xff\xff", 8) + "WAVEfmt " + std::string(32, '\0');
    test::StreamingHttpFake fake(
        [&](const test::StreamingHttpFake::Request&) { return Sized(wav, 21 * 48000 + 44, huge); });
    CloudSpeechOptions options;
    options.BaseUrl = fake.BaseUrl();
    auto synthesizer =
        CloudSpeechSynthesizerFactory(options).Create(SpeechConfig::FromSubscription("key", "westeurope"));
    const std::string ssml = "<speak version='1.0' xml:lang='en-US'><voice name='en-US-AvaNeural'>" +
                             std::string(300, 'a') + "</voice></speak>";
    for (auto _ : state) {
        auto task = synthesizer->SpeakSsmlAsync(ssml);
        task.Wait(60s);
        const auto result = std::move(task).Get();
        const bool expected = huge ? result.Reason == SynthesisResultReason::Canceled
                                   : result.Reason == SynthesisResultReason::SynthesizingAudioCompleted;
        if (!expected) state.SkipWithError("unexpected synthesis result");
        benchmark::DoNotOptimize(result.AudioData.data());
    }
    state.counters["answer_bytes_sent"] =
        static_cast<double>(fake.AnswerBytesSent()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SynthesisAnswer)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_RecognitionAnswer(benchmark::State& state) {
    const bool huge = state.range(0) == 1;
    test::StreamingHttpFake fake(
        [&](const test::StreamingHttpFake::Request&) { return Sized(Answer, Answer.size(), huge); });
    for (auto _ : state) {
        CloudSpeechTransfer::Request request;
        request.url = fake.BaseUrl() + "/speech/recognition/conversation/cognitiveservices/v1?language=en-US";
        request.body = std::string(44 + 32000, '\0');
        const auto result = CloudSpeechTransfer::Perform(request, [] { return false; });
        const bool expected = huge ? result.failure == CloudSpeechTransfer::Failure::TooLarge : result.status == 200;
        if (!expected) state.SkipWithError("unexpected recognition answer");
    }
}
BENCHMARK(BM_RecognitionAnswer)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
