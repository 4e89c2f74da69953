/*
 * Checks three small parts around voice recording: cutting a range of frames out of the recorded
 * clip, the muted group behind the spectrum display, and a permission object that grants each
 * request. The range is given in frames while the data is interleaved samples, so positions are
 * multiplied by the channel count. The permission case runs the main-thread queue by hand, to
 * separate the request from its answer.
 */
#include "platform/engine/microphone/Microphone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/MainThread.h"
#include "platform/engine/microphone/AlwaysGrantedMicrophonePermission.h"
#include "platform/engine/microphone/VoiceSpectrumDisplay.h"

namespace companion {
namespace {

TEST(MicrophoneTest, RecordedSamplesAreAViewOfWholeFramesWithinTheClip) {
    const auto clip = AudioClip::Create("Microphone", 10, 2, 16000);
    std::vector<float> data(20);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i);
    clip->SetData(data, 0);
    struct Row {
        // Frame numbers, the first included and the second not: 8 to 10 gives frames 8 and 9,
        // samples 16 to 19.
        int from;
        int to;
        std::vector<float> samples;
    };
    const std::vector<Row> table = {
        {0, 2, {0, 1, 2, 3}}, {8, 10, {16, 17, 18, 19}}, {3, 3, {}},  // empty
        {5, 4, {}},                                                   // backwards, as after a wrap
        {-1, 2, {}},                                                  // before the clip
        {9, 11, {}},                                                  // past its end
    };
    for (const auto& row : table) {
        const auto view = Microphone::RecordedSamples(*clip, row.from, row.to);
        EXPECT_EQ(std::vector<float>(view.begin(), view.end()), row.samples) << row.from << ".." << row.to;
        if (!view.empty()) {
            // Same address as the clip's own data, so the view is good only as long as the clip
            // lives.
            EXPECT_EQ(view.data(), clip->Data().data() + row.from * 2) << "a view, not a copy";
        }
    }
}

TEST(MicrophoneTest, VoiceSpectrumDisplayPlaysIntoAMutedGroup) {
    VoiceSpectrumDisplay display;
    EXPECT_TRUE(display.MutedOutputGroup().mute);
    EXPECT_EQ(display.MutedOutputGroup().name, "UserVoiceSpectrum");
}

TEST(MicrophoneTest, AlwaysGrantedPermissionAnswersARequestLaterOnTheMainThread) {
    // Must come first: the answer is queued for the main thread, and this makes the test's thread
    // the one that may run the queue.
    MainThread::BindCurrentThread();
    AlwaysGrantedMicrophonePermission permission;
    EXPECT_TRUE(permission.HasUserAuthorizedPermission(MicrophonePermission::RecordAudio));
    std::vector<std::string> granted;
    PermissionCallbacks callbacks;
    callbacks.PermissionGranted = [&](const std::string& name) { granted.push_back(name); };
    callbacks.PermissionDenied = [&](const std::string&) { ADD_FAILURE() << "denied"; };
    permission.RequestUserPermission(MicrophonePermission::RecordAudio, std::move(callbacks));
    EXPECT_TRUE(granted.empty()) << "never inside the request";
    // The queued answer runs here. Before this call the list must be empty, so callers can finish
    // their setup after asking.
    MainThread::Drain();
    EXPECT_EQ(granted, std::vector<std::string>{"android.permission.RECORD_AUDIO"});
}

}  // namespace
}  // namespace companion
