#pragma once
// GridLayoutAspectRationAdjuster narrows the cells of its object's grid on wide screens: when first
// enabled, if the screen's height divided by its width is below 1.77, the cell width becomes 300
// (the height stays); otherwise the grid is left as it is.
//
// Threads: main thread only.

#include "platform/engine/Component.h"

namespace companion {

class GridLayoutAspectRationAdjuster : public Component {
public:
    static constexpr float MinimumAspectRatio = 1.77f;
    static constexpr float NarrowCellWidth = 300.0f;

protected:
    void OnEnable() override;

private:
    bool firstEnableDone_ = false;
};

}  // namespace companion
