#pragma once
// Physical controls in our own terms: the window layer translates its events into these, so no
// header above the platform layer sees the windowing library's key codes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// clang-format off
enum class Key : std::uint16_t {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Space, Enter, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    Up, Down, Left, Right,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, CapsLock,
    Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Apostrophe, Backquote,
    Comma, Period, Slash,
    Count
};
// clang-format on

inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

enum class MouseButton : std::uint8_t { Left, Middle, Right, X1, X2, Count };

inline constexpr std::size_t kMouseButtonCount = static_cast<std::size_t>(MouseButton::Count);

// Stable names for data and messages: "A", "1" (Num1), "F5", "Space", "LeftShift", "Escape"...
// Lookups are exact (case-sensitive); Unknown and Count have no name lookup.
const char* keyName(Key key);
std::optional<Key> keyFromName(std::string_view name);

// "MouseLeft", "MouseMiddle", "MouseRight", "MouseX1", "MouseX2".
const char* mouseButtonName(MouseButton button);
std::optional<MouseButton> mouseButtonFromName(std::string_view name);

}  // namespace engine
