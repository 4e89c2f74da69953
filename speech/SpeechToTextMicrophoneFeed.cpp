// SpeechToText: the microphone feed. The physics step sends what the microphone recorded since the
// previous step to the recognizer's push stream as 16-bit PCM, loops the recording, muted, into the
// voice spectrum display, ends the microphone after a stop and applies the time-out of a stop after
// the current sentence.

#include "speech/SpeechToText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/engine/Time.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/microphone/Microphone.h"
#include "platform/engine/microphone/VoiceSpectrumDisplay.h"
#include "platform/speech/recognition/PushAudioInputStream.h"

namespace companion {

namespace {

std::int16_t ToPcm16(float sample) {
    float scaled = sample * 32767.0f;
    scaled = scaled == scaled ? scaled : 0.0f;
    scaled = scaled < -32768.0f ? -32768.0f : scaled;
    scaled = scaled > 32767.0f ? 32767.0f : scaled;
    // Adding and taking away 1.5 × 2^23 leaves the nearest integer, ties to even, as the default
    // rounding of float addition does.
    const float rounded = (scaled + 12582912.0f) - 12582912.0f;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(rounded));
}

}  // namespace

void SpeechToText::StartMicrophone() {
    recording_ = microphone_.Start(SelectedMicrofoneName(), true, RecordingLengthSeconds, RecordingFrequency);
    lastSample = 0;
    if (audioSource != nullptr) audioSource->clip = recording_;
}

void SpeechToText::FixedUpdate() {
    if (!micPermissionGranted.load(std::memory_order_acquire)) return;
    const std::string& device = SelectedMicrofoneName();
    if (microphone_.DeviceCount() == 0 || !microphone_.IsRecording(device)) return;

    const std::int32_t position = microphone_.GetPosition(device);
    if (audioSource != nullptr && !audioSource->IsPlaying() && position >= 1) {
        audioSource->loop = true;
        audioSource->outputAudioMixerGroup =
            UserVoiceSpectrumMicrofone != nullptr ? &UserVoiceSpectrumMicrofone->MutedOutputGroup() : nullptr;
        audioSource->Play();
    }

    // After a stop nothing more goes to the stream: the recognizer has ended its utterance, and the
    // bytes would wait there for the next press.
    if (microfoneRecordingToggle.load(std::memory_order_acquire)) SendRecordedSamples(position);
    // After a wrap of the looping recording the position is below the last one; what lay between
    // them is skipped, which only happens after a whole recording's length.
    lastSample = position;

    if (!microfoneRecordingToggle.load(std::memory_order_acquire)) {
        const double recorded = _currentRecordingMiliseconds.exchange(0.0, std::memory_order_acq_rel);
        OnVoiceConvertedToTextEvent.Raise(static_cast<float>(recorded / 1000.0));
        microphone_.End(device);
        lastSample = 0;
    } else if (_stopRecognitionAtRecognizedHandler.load(std::memory_order_acquire) &&
               GetTime().RealtimeSinceStartup() -
                       _stopRecognitionAtRecognizedHandlerTimer.load(std::memory_order_relaxed) >
                   StopAtRecognizedTimeoutSeconds) {
        StopContinuousRecognitionAsync();
    }
}

void SpeechToText::SendRecordedSamples() {
    const std::string& device = SelectedMicrofoneName();
    if (microphone_.DeviceCount() == 0 || !microphone_.IsRecording(device)) return;
    // The release. What has arrived goes first, so that the recognizer decodes it while the period
    // still being captured comes in; that period belongs to the question too.
    const std::int32_t arrived = microphone_.GetPosition(device);
    SendRecordedSamples(arrived);
    lastSample = arrived;
    const std::int32_t position = microphone_.GetPositionUpToNow(device);
    SendRecordedSamples(position);
    lastSample = position;
}

void SpeechToText::SendRecordedSamples(std::int32_t position) {
    if (position - lastSample < 1 || recording_ == nullptr) return;
    const auto samples = Microphone::RecordedSamples(*recording_, lastSample, position);
    ConvertAudioClipDataToInt16ByteArray(samples, pcmBuffer_);
    if (!pcmBuffer_.empty()) {
        if (const auto stream = CurrentPushStream()) stream->Write(pcmBuffer_);
    }
}

void SpeechToText::ConvertAudioClipDataToInt16ByteArray(std::span<const float> data, std::vector<std::uint8_t>& bytes) {
    bytes.resize(data.size() * 2);
    const float* in = data.data();
    std::uint8_t* out = bytes.data();
    const std::size_t count = data.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight samples at a time. NaN becomes 0 and the top is limited in float; the conversion
    // rounds to nearest with ties to even (the default rounding mode, which the app never changes);
    // the saturating pack limits the bottom, where the conversion of anything below -2^31 also
    // lands. The compiler's own vectorisation of the loop below is several times slower, as it
    // turns the limits into blends after the conversion. x86 is little-endian, as the bytes are.
    const __m128 scale = _mm_set1_ps(32767.0f);
    for (; i + 8 <= count; i += 8) {
        __m128 low = _mm_mul_ps(_mm_loadu_ps(in + i), scale);
        __m128 high = _mm_mul_ps(_mm_loadu_ps(in + i + 4), scale);
        low = _mm_min_ps(_mm_and_ps(low, _mm_cmpord_ps(low, low)), scale);
        high = _mm_min_ps(_mm_and_ps(high, _mm_cmpord_ps(high, high)), scale);
        const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(low), _mm_cvtps_epi32(high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), packed);
    }
#endif
    for (; i < count; ++i) {
        const auto bits = static_cast<std::uint16_t>(ToPcm16(in[i]));
        out[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
    }
}

std::vector<std::uint8_t> SpeechToText::ConvertAudioClipDataToInt16ByteArray(std::span<const float> data) {
    std::vector<std::uint8_t> bytes;
    ConvertAudioClipDataToInt16ByteArray(data, bytes);
    return bytes;
}

}  // namespace companion
