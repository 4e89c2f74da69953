/*
 * Checks that choosing an entry in the dropdown applies the sky at the same index in the Skyboxes
 * list. The dropdown and the component share one object, and a frame is run before the first
 * selection.
 */
#include "shell/SkyboxChanger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Dropdown.h"
#include "tests/shell/ShellScene.h"
#include "tests/support/RecordingApplicationService.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class SkyboxChangerTest : public ::testing::Test {
protected:
    SkyboxChangerTest() {
        auto& object = s.scene.CreateObject("SkyboxChanger");
        list = &object.AddComponent<Dropdown>();
        changer = &object.AddComponent<SkyboxChanger>(application);
        changer->Skyboxes = {"Day", "Sunset", "Night"};
    }

    test::ShellScene s;
    test::RecordingApplicationService application;
    Dropdown* list = nullptr;
    SkyboxChanger* changer = nullptr;
};

TEST_F(SkyboxChangerTest, SelectionMakesThatSkyTheScenesSky) {
    list->AddOptions({"Day", "Sunset", "Night"});
    s.Frame();
    list->SetValue(2);
    list->SetValue(1);
    // Index 2 gives "Night" and index 1 "Sunset". "Day" is absent, so the selection the list
    // starts with applies no sky by itself.
    EXPECT_THAT(application.skies, ElementsAre("Night", "Sunset"));
}

TEST_F(SkyboxChangerTest, OptionWithoutASkyChangesNothing) {
    list->AddOptions({"Day", "Sunset", "Night", "Extra"});
    s.Frame();
    // Index 3 is past the end of the three skies: one error is logged and the sky stays as it was.
    list->SetValue(3);
    EXPECT_THAT(application.skies, IsEmpty());
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Error), SizeIs(1));
}

}  // namespace
}  // namespace companion
