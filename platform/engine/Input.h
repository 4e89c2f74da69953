#pragma once
// The pointer, touch and key state of the current frame. A front-end (the desktop window, the
// headless script runner, a test) reports what happened between two frames (Press/Release/Move/
// Touch calls); at the start of each frame the frame loop turns those reports into the frame's
// state, which stays fixed for the whole frame:
// - GetKey / GetMouseButton: held during this frame; ...Down / ...Up: pressed / released since the
//   last frame (a press and release between two frames gives Down, Up and held in that one frame,
//   so a quick tap is never lost);
// - MouseDelta / ScrollDelta: movement summed since the last frame;
// - touches: a touch is reported Began in its first frame and Ended (or Canceled) in its last, even
//   when both happened between the same two frames (it then ends one frame later).
// Owned by the Scene (Scene::GetInput(), Component::GetInput()). Main thread only.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/engine/KeyCode.h"
#include "platform/engine/Touch.h"
#include "platform/engine/Vector2.h"

namespace companion {

enum class MouseButton { Primary, Secondary, Middle };

class Input {
public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // What a frame sees.
    bool GetKey(KeyCode key) const { return keys_.held[Index(key)]; }
    bool GetKeyDown(KeyCode key) const { return keys_.down[Index(key)]; }
    bool GetKeyUp(KeyCode key) const { return keys_.up[Index(key)]; }
    bool GetMouseButton(MouseButton button) const { return buttons_.held[Index(button)]; }
    bool GetMouseButtonDown(MouseButton button) const { return buttons_.down[Index(button)]; }
    bool GetMouseButtonUp(MouseButton button) const { return buttons_.up[Index(button)]; }
    Vector2 MousePosition() const { return mousePosition_; }
    Vector2 MouseDelta() const { return mouseDelta_; }
    Vector2 ScrollDelta() const { return scrollDelta_; }
    int TouchCount() const { return static_cast<int>(frameTouches_.size()); }
    // Throws std::out_of_range for an index not below TouchCount().
    const Touch& GetTouch(int index) const;
    std::span<const Touch> Touches() const { return frameTouches_; }

    // What a front-end reports between frames. Key and button reports repeat harmlessly (a second
    // press while held is ignored). Touch reports name a finger by id: beginning a finger that is
    // down, or moving or ending one that is not, throws std::invalid_argument and changes nothing.
    void PressKey(KeyCode key);
    void ReleaseKey(KeyCode key);
    void PressMouseButton(MouseButton button);
    void ReleaseMouseButton(MouseButton button);
    void MoveMouse(Vector2 position);
    void Scroll(Vector2 delta) { pendingScroll_ += delta; }
    void BeginTouch(int fingerId, Vector2 position);
    void MoveTouch(int fingerId, Vector2 position);
    void EndTouch(int fingerId, Vector2 position);
    void CancelTouch(int fingerId);

private:
    friend class FrameLoop;

    template <std::size_t N>
    struct Switches {
        std::array<bool, N> physical{};  // as last reported
        std::array<bool, N> pressed{};   // a press was reported since the last frame
        std::array<bool, N> released{};  // a release was reported since the last frame
        std::array<bool, N> held{};
        std::array<bool, N> down{};
        std::array<bool, N> up{};
        void Press(std::size_t i);
        void Release(std::size_t i);
        void BeginFrame();
    };

    struct TouchRecord {
        Touch touch;
        Vector2 framePosition{};  // position the last frame saw, for the delta
        bool beganPending = true;
        bool endPending = false;
        bool canceled = false;
        bool moved = false;
        bool finished = false;  // its Ended / Canceled frame has been reported
    };

    static std::size_t Index(KeyCode key);
    static std::size_t Index(MouseButton button);
    TouchRecord& LiveTouch(int fingerId);

    // Called by the frame loop at the start of each frame.
    void BeginFrame();

    Switches<static_cast<std::size_t>(KeyCode::Count)> keys_;
    Switches<3> buttons_;
    Vector2 mousePosition_{};
    Vector2 pendingMouseDelta_{};
    Vector2 mouseDelta_{};
    bool mouseSeen_ = false;
    Vector2 pendingScroll_{};
    Vector2 scrollDelta_{};
    std::vector<TouchRecord> touches_;
    std::vector<Touch> frameTouches_;
};

}  // namespace companion
