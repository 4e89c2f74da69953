/*
 * Adjusts the grid once, at the first enable; a later change of screen size has no effect.
 */
#include "shell/GridLayoutAspectRationAdjuster.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/GridLayout.h"
#include "platform/log/Log.h"

namespace companion {

void GridLayoutAspectRationAdjuster::OnEnable() {
    if (firstEnableDone_) return;
    firstEnableDone_ = true;
    auto* grid = GetObject().GetComponent<GridLayout>();
    if (grid == nullptr) {
        Log::Warning("GridLayoutAspectRationAdjuster on " + GetObject().Name() + " finds no grid layout.");
        return;
    }
    const Screen& screen = GetScreen();
    // Cast first, so the fraction survives: a height of 1920 and width of 1080 give about 1.778
    // and keep the cells, 1600 and 1200 give 1.33 and narrow them.
    const float ratio = static_cast<float>(screen.Height()) / static_cast<float>(screen.Width());
    if (ratio < MinimumAspectRatio) grid->cellSize.x = NarrowCellWidth;
}

}  // namespace companion
