/*
 * Converts keys and mouse buttons to fixed names and back through two tables indexed by enum
 * value. Going to a name is a bounds-checked index; going from a name is a linear scan that
 * compares the text and yields nullopt when nothing matches.
 */
#include "engine/input/Key.h"

#include <array>

namespace engine {
namespace {

// Indexed by Key; the order must follow the enum.
// clang-format off
constexpr std::array<const char*, kKeyCount> kKeyNames = {
    "Unknown",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Space", "Enter", "Escape", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp",
    "PageDown",
    "Up", "Down", "Left", "Right",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "CapsLock",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Backslash", "Semicolon", "Apostrophe",
    "Backquote", "Comma", "Period", "Slash",
};
// clang-format on
static_assert(kKeyNames[static_cast<std::size_t>(Key::Slash)] != nullptr, "every key needs a name");

// Follows the order of MouseButton, where Middle comes before Right.
constexpr std::array<const char*, kMouseButtonCount> kButtonNames = {
    "MouseLeft", "MouseMiddle", "MouseRight", "MouseX1", "MouseX2"};

}  // namespace

const char* keyName(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < kKeyCount ? kKeyNames[i] : "Unknown";
}

// Starts at 1 so that the text "Unknown" gives nullopt rather than Key::Unknown. "1" matches index
// 28, which is Num1.
std::optional<Key> keyFromName(std::string_view name) {
    for (std::size_t i = 1; i < kKeyCount; ++i)
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    return std::nullopt;
}

const char* mouseButtonName(MouseButton button) {
    const auto i = static_cast<std::size_t>(button);
    return i < kMouseButtonCount ? kButtonNames[i] : "MouseUnknown";
}

// Starts at 0 because Left is a real button. The fallback "MouseUnknown" is not in the table, so
// it gives nullopt.
std::optional<MouseButton> mouseButtonFromName(std::string_view name) {
    for (std::size_t i = 0; i < kMouseButtonCount; ++i)
        if (name == kButtonNames[i]) return static_cast<MouseButton>(i);
    return std::nullopt;
}

}  // namespace engine
