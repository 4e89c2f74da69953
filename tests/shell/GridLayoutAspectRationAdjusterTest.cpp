/*
 * Checks that grid cells become narrower on screens that are wide for their height and keep their
 * authored size otherwise. Screen size and cell size are both set before the first frame, in which
 * the adjuster does its work.
 */
#include "shell/GridLayoutAspectRationAdjuster.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/GridLayout.h"
#include "tests/shell/ShellScene.h"

namespace companion {
namespace {

struct ScreenCase {
    const char* name;
    int width;
    int height;
    float cellWidth;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class GridLayoutAspectRationAdjusterTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(GridLayoutAspectRationAdjusterTest, NarrowsTheCellsOnlyBelowRatio177) {
    const ScreenCase& c = GetParam();
    test::ShellScene s;
    s.scene.GetScreen().SetSize(c.width, c.height);
    auto& object = s.scene.CreateObject("AvatarGrid");
    auto& grid = object.AddComponent<GridLayout>();
    grid.cellSize = {420.0f, 560.0f};
    object.AddComponent<GridLayoutAspectRationAdjuster>();
    s.Frame();
    EXPECT_FLOAT_EQ(grid.cellSize.x, c.cellWidth);
    // The height must stay as authored in both cases; only the width may change.
    EXPECT_FLOAT_EQ(grid.cellSize.y, 560.0f);
}

// The ratio is height over width: 1920 / 1080 is about 1.778, just above 1.77, so the width stays
// 420. 1920 / 1200 is 1.6, which is below, so it becomes 300.
INSTANTIATE_TEST_SUITE_P(GridLayoutAspectRationAdjusterTest, GridLayoutAspectRationAdjusterTest,
                         ::testing::Values(ScreenCase{"Phone1080x1920", 1080, 1920, 420.0f},
                                           ScreenCase{"Wide1200x1920", 1200, 1920, 300.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace companion
