#pragma once
// Keys of a keyboard, named by what is printed on them; the front-end maps its own key codes to
// these. Count is not a key: it sizes per-key tables.

namespace companion {

enum class KeyCode {
    None,
    Escape,
    Return,
    KeypadEnter,
    Space,
    Backspace,
    Tab,
    Delete,
    CapsLock,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Home,
    End,
    PageUp,
    PageDown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

}  // namespace companion
