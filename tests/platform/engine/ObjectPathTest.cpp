/*
 * Checks that a slash-separated path picks out one object in a tree full of repeated names, and
 * that an object can be turned back into its path. The fixture builds two menus that both contain
 * Page3/NextButton, plus a second Page3 inside the same menu. A search by the last name alone
 * would therefore hit the wrong object, which the tests detect by comparing pointers.
 */
#include "platform/engine/ObjectPath.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/SceneObject.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace companion {
namespace {

// Every page of the wizard has a NextButton; so does another menu with a Page3.
class ObjectPathTest : public ::testing::Test {
protected:
    ObjectPathTest() {
        Scene& scene = fixture.scene;
        SceneObject& other = scene.CreateObject("OtherMenu");
        otherNext = &other.CreateChild("Page3").CreateChild("NextButton");
        SceneObject& menu = scene.CreateObject("BotConfigurationMenu");
        for (int page = 1; page <= 4; ++page) {
            SceneObject& p = menu.CreateChild("Page" + std::to_string(page));
            SceneObject& next = p.CreateChild("NextButton");
            if (page == 3) page3Next = &next;
        }
        // The first Page3 is switched off so that a lookup skipping inactive objects would fall
        // through to the twin and fail the test.
        SceneObject& page3 = *page3Next->Parent();
        page3.SetActive(false);
        staleTwin = &menu.CreateChild("Page3");  // same name, created later
        staleTwin->CreateChild("NextButton");
    }

    testing::EngineFixture fixture;
    SceneObject* otherNext = nullptr;
    SceneObject* page3Next = nullptr;
    SceneObject* staleTwin = nullptr;
};

TEST_F(ObjectPathTest, RepeatedNamesAreFoundExactlyThroughTheirParents) {
    const Scene& scene = fixture.scene;
    EXPECT_EQ(FindObjectByPath(scene, "BotConfigurationMenu/Page3/NextButton"),
              page3Next);  // inactive, first of its name
    EXPECT_EQ(FindObjectByPath(scene, "OtherMenu/Page3/NextButton"), otherNext);
    // Starting from an object, the path begins at its children, so the menu's own name is left
    // out.
    EXPECT_EQ(FindObjectByPath(*page3Next->Parent()->Parent(), "Page3/NextButton"), page3Next);
    EXPECT_EQ(ObjectPathOf(*page3Next), "BotConfigurationMenu/Page3/NextButton");
    EXPECT_EQ(ObjectPathOf(*otherNext), "OtherMenu/Page3/NextButton");
}

TEST_F(ObjectPathTest, ADestroyedObjectGivesWayToTheNextOfItsName) {
    // No frame is stepped before the lookup, so a destroyed object has to be passed over at once.
    fixture.scene.Destroy(*page3Next->Parent());
    EXPECT_EQ(FindObjectByPath(fixture.scene, "BotConfigurationMenu/Page3"), staleTwin);
}

TEST_F(ObjectPathTest, MalformedOrMissingPathsFindNothing) {
    // In turn: empty, leading slash, trailing slash, doubled slash, a page that does not exist, a
    // path that does not begin at a root, and wrong letter case.
    for (const char* path : {"", "/BotConfigurationMenu", "BotConfigurationMenu/", "BotConfigurationMenu//Page3",
                             "BotConfigurationMenu/Page9", "Page3/NextButton", "botconfigurationmenu"}) {
        EXPECT_EQ(FindObjectByPath(fixture.scene, path), nullptr) << path;
    }
}

}  // namespace
}  // namespace companion
