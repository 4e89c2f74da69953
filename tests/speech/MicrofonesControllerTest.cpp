/*
 * Checks how the microphone list is filled and which device is chosen from it. Loading the scene
 * makes the controller read the devices of a fake microphone, put their names into the dropdown
 * and select one whose capabilities equal those of the default device. After that the selection
 * follows the dropdown. The table test builds a scene of its own for each row, while the logging
 * test uses the fixture's scene through Enable().
 */
#include "speech/MicrofonesController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/MainThread.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Dropdown.h"
#include "platform/log/Log.h"
#include "tests/doubles/recognition/FakeMicrophone.h"

namespace companion {
namespace {

// The lowest and highest frequency, in the order the log prints them. The two sets differ in both
// values.
constexpr MicrophoneCapabilities kDefault{16000, 48000};
constexpr MicrophoneCapabilities kOther{8000, 44100};

class MicrofonesControllerTest : public ::testing::Test {
protected:
    MicrofonesControllerTest() { MainThread::BindCurrentThread(); }

    // Lists the devices as the controller does when first enabled.
    void Enable(std::vector<FakeMicrophone::Device> devices) {
        // The fake is filled and the dropdown wired before Load(), because the controller lists
        // the devices at that point.
        microphone.SetDevices(std::move(devices));
        microphone.SetDefaultCapabilities(kDefault);
        SceneObject& object = scene.CreateObject("Microphones");
        dropdown = &object.AddComponent<Dropdown>();
        controller = &object.AddComponent<MicrofonesController>(microphone);
        controller->MicrofonesDropdown = dropdown;
        scene.Load();
    }

    LogCapture log;
    FakeMicrophone microphone;
    Scene scene;
    Dropdown* dropdown = nullptr;
    MicrofonesController* controller = nullptr;
};

TEST_F(MicrofonesControllerTest, ChoosesTheMicrophoneWithTheDefaultsCapabilities) {
    struct Row {
        const char* name;
        std::vector<FakeMicrophone::Device> devices;
        std::string selected;
        int listValue;
    };
    // The last matching device wins: in the first row indexes 0 and 2 both match, so "Headset" at
    // 2 is selected. With no match the first device is used, and with no devices the name stays
    // empty and the list value is 0.
    const std::vector<Row> table = {
        {"two match: the later wins", {{"Built-in", kDefault}, {"USB", kOther}, {"Headset", kDefault}}, "Headset", 2},
        {"one matches in the middle", {{"USB", kOther}, {"Built-in", kDefault}, {"Line", kOther}}, "Built-in", 1},
        {"none matches: the first, list unchanged", {{"USB", kOther}, {"Line", {0, 0}}}, "USB", 0},
        {"no microphone: nothing", {}, "", 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // Fresh objects for each row, since a controller lists the devices just once.
        Scene fresh;
        FakeMicrophone devices;
        devices.SetDevices(row.devices);
        devices.SetDefaultCapabilities(kDefault);
        SceneObject& object = fresh.CreateObject("Microphones");
        auto& list = object.AddComponent<Dropdown>();
        // An old entry that must disappear: the final comparison expects exactly the device names,
        // and an empty list when there are no devices.
        list.AddOptions({"left from an earlier run"});
        auto& chooser = object.AddComponent<MicrofonesController>(devices);
        chooser.MicrofonesDropdown = &list;
        fresh.Load();
        EXPECT_EQ(chooser.SelectedMicrofoneName(), row.selected);
        EXPECT_EQ(list.Value(), row.listValue);
        std::vector<std::string> names;
        for (const auto& device : row.devices) names.push_back(device.name);
        EXPECT_EQ(list.Options(), names);
    }
}

TEST_F(MicrofonesControllerTest, LogsEachMicrophoneAndFollowsThePick) {
    Enable({{"Built-in", kDefault}, {"USB", kOther}});
    EXPECT_EQ(log.ConsoleLines(LogLevel::Info),
              (std::vector<std::string>{"MicrofoneName name:Built-in, minFreq:16000, maxFeq:48000",
                                        "MicrofoneName name:USB, minFreq:8000, maxFeq:44100"}));
    EXPECT_EQ(controller->SelectedMicrofoneName(), "Built-in");
    // Picks the second entry as a user would, and the selected name changes without another frame.
    dropdown->SetValue(1);
    EXPECT_EQ(controller->SelectedMicrofoneName(), "USB");
    // Re-enabling does not list again or undo the pick.
    controller->GetObject().SetActive(false);
    controller->GetObject().SetActive(true);
    EXPECT_EQ(controller->SelectedMicrofoneName(), "USB");
    // Still one line for each of the two devices; a second listing would have made it four.
    EXPECT_EQ(log.ConsoleLines(LogLevel::Info).size(), 2u);
}

}  // namespace
}  // namespace companion
