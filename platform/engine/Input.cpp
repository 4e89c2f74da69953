/*
 * Collects reports in pending fields and, once per frame, BeginFrame copies them into the fields
 * the getters read and clears them for the next round. Keys and mouse buttons share the Switches
 * logic, while touches are records that stay until their final phase has been shown for one frame.
 * The mouse position is not buffered: MoveMouse changes it at once.
 */
#include "platform/engine/Input.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace companion {

template <std::size_t N>
void Input::Switches<N>::Press(std::size_t i) {
    // Key repeat reports stop here, so holding a key gives Down in one frame only.
    if (physical[i]) return;
    physical[i] = true;
    pressed[i] = true;
}

template <std::size_t N>
void Input::Switches<N>::Release(std::size_t i) {
    // A release without a press before it gives no Up.
    if (!physical[i]) return;
    physical[i] = false;
    released[i] = true;
}

template <std::size_t N>
void Input::Switches<N>::BeginFrame() {
    for (std::size_t i = 0; i < N; ++i) {
        down[i] = pressed[i];
        up[i] = released[i];
        // For a tap that ended before the frame, physical is already false and only pressed still
        // tells of it. In the next frame both are false and held drops.
        held[i] = physical[i] || pressed[i];
    }
    pressed.fill(false);
    released.fill(false);
}

std::size_t Input::Index(KeyCode key) {
    const auto i = static_cast<std::size_t>(key);
    // A negative value turns into a huge unsigned one, so this single comparison refuses both ends
    // of the range.
    if (i >= static_cast<std::size_t>(KeyCode::Count)) throw std::invalid_argument("not a key code");
    return i;
}

std::size_t Input::Index(MouseButton button) {
    const auto i = static_cast<std::size_t>(button);
    // The limit matches the size of buttons_, Switches<3>.
    if (i >= 3) throw std::invalid_argument("not a mouse button");
    return i;
}

// The reference points into frameTouches_, which BeginFrame clears and refills, so it must not be
// kept past the current frame.
const Touch& Input::GetTouch(int index) const {
    if (index < 0 || index >= TouchCount()) {
        throw std::out_of_range("touch index " + std::to_string(index) + " with " + std::to_string(TouchCount()) +
                                " touches");
    }
    return frameTouches_[static_cast<std::size_t>(index)];
}

void Input::PressKey(KeyCode key) { keys_.Press(Index(key)); }
void Input::ReleaseKey(KeyCode key) { keys_.Release(Index(key)); }
void Input::PressMouseButton(MouseButton button) { buttons_.Press(Index(button)); }
void Input::ReleaseMouseButton(MouseButton button) { buttons_.Release(Index(button)); }

// Moves between two frames add up: from (10, 0) to (15, 0) and then to (12, 0) gives a delta of
// (2, 0).
void Input::MoveMouse(Vector2 position) {
    // The first report only tells where the pointer is; treating it as a move from (0, 0) would
    // turn a mouse-look by the whole screen.
    if (mouseSeen_) pendingMouseDelta_ += position - mousePosition_;
    mouseSeen_ = true;
    mousePosition_ = position;
}

// Skips touches that are already ending, so a finger id can be used again before the end of its
// earlier touch has been shown. The reference is into touches_ and does not outlast a BeginTouch,
// which may reallocate it.
Input::TouchRecord& Input::LiveTouch(int fingerId) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [fingerId](const TouchRecord& record) {
        return record.touch.fingerId == fingerId && !record.endPending && !record.finished;
    });
    if (it == touches_.end()) throw std::invalid_argument("no touch with finger id " + std::to_string(fingerId));
    return *it;
}

// Two records can share a finger id for a while, one ending and one new, and a frame may then list
// both.
void Input::BeginTouch(int fingerId, Vector2 position) {
    const bool down = std::any_of(touches_.begin(), touches_.end(), [fingerId](const TouchRecord& record) {
        return record.touch.fingerId == fingerId && !record.endPending && !record.finished;
    });
    if (down) throw std::invalid_argument("finger id " + std::to_string(fingerId) + " is already down");
    TouchRecord record;
    record.touch.fingerId = fingerId;
    record.touch.position = position;
    record.framePosition = position;
    touches_.push_back(record);
}

void Input::MoveTouch(int fingerId, Vector2 position) {
    TouchRecord& record = LiveTouch(fingerId);
    record.touch.position = position;
    record.moved = true;
}

void Input::EndTouch(int fingerId, Vector2 position) {
    TouchRecord& record = LiveTouch(fingerId);
    if (!(record.touch.position == position)) record.moved = true;
    record.touch.position = position;
    record.endPending = true;
}

// A cancel carries no position, so the touch keeps the last one reported.
void Input::CancelTouch(int fingerId) {
    TouchRecord& record = LiveTouch(fingerId);
    record.endPending = true;
    record.canceled = true;
}

void Input::BeginFrame() {
    keys_.BeginFrame();
    buttons_.BeginFrame();
    mouseDelta_ = pendingMouseDelta_;
    pendingMouseDelta_ = {};
    scrollDelta_ = pendingScroll_;
    pendingScroll_ = {};

    // These showed their Ended or Canceled phase in the previous frame, so they can go before the
    // new list is built.
    std::erase_if(touches_, [](const TouchRecord& record) { return record.finished; });
    frameTouches_.clear();
    for (TouchRecord& record : touches_) {
        Touch& touch = record.touch;
        touch.deltaPosition = touch.position - record.framePosition;
        record.framePosition = touch.position;
        if (record.beganPending) {
            // A touch that also ended already shows its end in the next frame.
            touch.phase = TouchPhase::Began;
            record.beganPending = false;
            // Movement before the first frame is dropped. A touch begun at x = 0 and moved to 5
            // shows Began at 5 with no delta; a later move to 8 gives 3, as framePosition is
            // already 5.
            touch.deltaPosition = {};
        } else if (record.endPending) {
            touch.phase = record.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            record.finished = true;
        } else {
            // The phase follows the reports, not the distance: a move to the same position still
            // gives Moved, with a zero delta.
            touch.phase = record.moved ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        record.moved = false;
        frameTouches_.push_back(touch);
    }
}

}  // namespace companion
