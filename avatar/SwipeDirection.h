#pragma once
// The result of one frame of swipe detection. A plain value.

namespace companion {

enum class SwipeDirection : int {
    SwipeDirectionLeft = 0,
    SwipeDirectionRight = 1,
    SwipeDirectionNone = 2,
};

}  // namespace companion
