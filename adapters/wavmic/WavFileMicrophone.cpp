/*
 * Stands in for a real microphone by copying a decoded file's samples into a clip whenever the
 * caller asks for the position. The constructor decodes the file to mono once, Start picks or
 * makes a version at the requested rate, and Record turns elapsed engine time into a frame count
 * and writes the frames that have fallen due. Nothing is written between calls to GetPosition, so
 * a clip is only as current as the last such call. The recording flag, set once Start has both
 * source and clip, keeps GetPosition from touching them earlier.
 */
#include "adapters/wavmic/WavFileMicrophone.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "platform/engine/Time.h"
#include "platform/log/Log.h"

namespace companion {

namespace {

// Reads the whole file as mono floats; libsndfile scales integer formats to -1 ... 1.
std::vector<float> ReadMono(const std::filesystem::path& file, int& rate) {
    SF_INFO info{};
    SNDFILE* handle = sf_open(file.c_str(), SFM_READ, &info);
    if (handle == nullptr) {
        // With no handle to ask, libsndfile reports the last failed open through a null one.
        throw std::runtime_error("Cannot read the audio file " + file.string() + ": " + sf_strerror(nullptr));
    }
    // Checked before the buffer is sized, since a negative count cast to size_t would become an
    // enormous one.
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        sf_close(handle);
        throw std::runtime_error("The audio file " + file.string() + " declares no channels or no rate.");
    }
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf_readf_float(handle, interleaved.data(), info.frames);
    sf_close(handle);
    // The read may return fewer frames than the header declares; the mono result is sized by what
    // arrived, so no made-up tail is added.
    const auto frames = static_cast<std::size_t>(std::max<sf_count_t>(read, 0));
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> mono(frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (std::size_t channel = 0; channel < channels; ++channel) sum += interleaved[frame * channels + channel];
        // Averaging rather than adding keeps the mix in range: 0.75 and 0.25 give 0.5.
        mono[frame] = sum / static_cast<float>(channels);
    }
    rate = info.samplerate;
    return mono;
}

}  // namespace

WavFileMicrophone::WavFileMicrophone(const std::filesystem::path& file, const Time& time, std::string deviceName)
    : time_(time), deviceName_(std::move(deviceName)) {
    fileSamples_ = ReadMono(file, fileRate_);
}

MicrophoneCapabilities WavFileMicrophone::GetDeviceCaps(std::string_view /*deviceName*/) const { return {0, 0}; }

std::shared_ptr<AudioClip> WavFileMicrophone::Start(std::string_view deviceName, bool loop, int lengthSec,
                                                    int frequency) {
    if (!Names(deviceName)) {
        Log::Error("Microphone: no device named " + std::string(deviceName));
        return nullptr;
    }
    // The product is taken in 64 bits because 50,000 s at 48,000 Hz is 2.4 billion frames, which
    // would overflow the int passed to Create below.
    if (lengthSec <= 0 || frequency <= 0 || static_cast<long long>(lengthSec) * frequency > INT_MAX) {
        Log::Error("Microphone: cannot record " + std::to_string(lengthSec) + " s at " + std::to_string(frequency) +
                   " Hz");
        return nullptr;
    }
    try {
        // Done before any recording state changes, so a failed conversion leaves a recording
        // already running as it was.
        source_ = &FileAt(frequency);
    } catch (const std::exception& error) {
        Log::Error(std::string("Microphone: ") + error.what());
        return nullptr;
    }
    clip_ = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
    startedAt_ = time_.UnscaledElapsed();
    recorded_ = 0;
    loop_ = loop;
    recording_ = true;
    return clip_;
}

void WavFileMicrophone::End(std::string_view deviceName) {
    if (Names(deviceName)) recording_ = false;
}

bool WavFileMicrophone::IsRecording(std::string_view deviceName) const { return recording_ && Names(deviceName); }

int WavFileMicrophone::GetPosition(std::string_view deviceName) {
    if (!IsRecording(deviceName)) return 0;
    Record();
    // Record may just have completed a plain recording, which then reports 0 like a stopped one.
    if (!recording_) return 0;
    return static_cast<int>(recorded_ % clip_->Samples());
}

void WavFileMicrophone::Record() {
    const std::int64_t length = clip_->Samples();
    const auto elapsed = (time_.UnscaledElapsed() - startedAt_).count();
    // Counted from the start each time, so rounding down never accumulates: 0.5 s at 16,000 Hz
    // gives 8,000 frames. In 64 bits, nanoseconds times 48,000 would overflow after about 53
    // hours.
    std::int64_t due = static_cast<std::int64_t>(static_cast<__int128>(std::max<std::int64_t>(elapsed, 0)) *
                                                 clip_->Frequency() / 1'000'000'000);
    if (!loop_) due = std::min(due, length);
    // Only the last clip's length of a long gap can still be in the clip.
    std::int64_t from = std::max(recorded_, due - length);
    // Each pass stops at the clip's end. With a length of 100, from 80 and due 130, it writes 20
    // frames at offset 80, then 30 at offset 0.
    while (from < due) {
        const std::int64_t offset = from % length;
        const std::int64_t count = std::min(due - from, length - offset);
        // Zeros first, so frames past the file's end overwrite an earlier lap with silence.
        segment_.assign(static_cast<std::size_t>(count), 0.0f);
        const auto fileFrames = static_cast<std::int64_t>(source_->size());
        if (from < fileFrames) {
            const std::int64_t fromFile = std::min(count, fileFrames - from);
            std::copy_n(source_->begin() + from, fromFile, segment_.begin());
        }
        clip_->SetData(segment_, static_cast<int>(offset));
        from += count;
    }
    recorded_ = due;
    if (!loop_ && recorded_ >= length) recording_ = false;
}

bool WavFileMicrophone::CanResample(int fromRate, int toRate) {
    if (fromRate <= 0 || toRate <= 0) return false;
    return fromRate == toRate || src_is_valid_ratio(static_cast<double>(toRate) / fromRate) != 0;
}

const std::vector<float>& WavFileMicrophone::FileAt(int frequency) {
    if (frequency == fileRate_) return fileSamples_;
    if (const auto found = resampled_.find(frequency); found != resampled_.end()) return found->second;
    // Checked before the output is sized: a 1 Hz file would otherwise ask for gigabytes first.
    if (!CanResample(fileRate_, frequency)) {
        throw std::runtime_error("The microphone's file at " + std::to_string(fileRate_) +
                                 " Hz cannot be resampled to " + std::to_string(frequency) + " Hz.");
    }
    const double ratio = static_cast<double>(frequency) / fileRate_;
    // The spare 16 frames leave room for rounding in the converter; the resize below trims what it
    // did not fill.
    std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(fileSamples_.size()) * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = fileSamples_.data();
    data.input_frames = static_cast<long>(fileSamples_.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    // An empty file skips the converter; output_frames_gen is still 0, so the result is empty and
    // records as silence.
    if (!fileSamples_.empty()) {
        if (const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1); error != 0) {
            throw std::runtime_error(std::string("Cannot resample the microphone's file: ") + src_strerror(error));
        }
    }
    out.resize(static_cast<std::size_t>(data.output_frames_gen));
    // Start keeps a pointer to this vector, which stays valid because std::map does not move its
    // elements on later insertions.
    return resampled_.emplace(frequency, std::move(out)).first->second;
}

}  // namespace companion
