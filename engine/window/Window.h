#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context. Events are translated
// into the engine's own terms (keys, mouse, fingers, quit) and handed to a listener; nothing
// SDL leaks out of this header.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Key.h"
#include "engine/math/Types.h"

namespace engine {

// A game controller (SDL's mapping: an Xbox-style layout whatever the make).
enum class PadButton : std::uint8_t {
    A, B, X, Y, Back, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
// Sticks in -1..1 (x right, y down, as the controller reports it), triggers in 0..1.
enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

struct WindowEvents {
    std::function<void(Key, bool down)> key;
    std::function<void(MouseButton, bool down, Vec2 pixel)> mouseButton;  // pixel: origin top-left
    std::function<void(Vec2 delta, Vec2 pixel)> mouseMotion;
    std::function<void(float notches)> wheel;
    // Fingers in pixels (origin top-left), with the finger's id.
    std::function<void(std::int64_t finger, Vec2 pixel, int phase /*0 down, 1 move, 2 up*/)> finger;
    std::function<void()> quit;
    std::function<void()> focusLost;  // also when the window is minimised
    std::function<void(PadButton, bool down)> padButton;
    std::function<void(PadAxis, float value)> padAxis;
};

class Window {
public:
    // Opens the window; null (with one log line) when there is no display or no GL 3.3.
    static std::unique_ptr<Window> open(const std::string& title, int width, int height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void pollEvents(const WindowEvents& events);
    void swap();
    Vec2 drawableSize() const;  // pixels
    double seconds() const;     // monotonic, for frame steps
    // Reads the back buffer as RGBA, top row first.
    std::vector<std::uint8_t> readPixels(int& width, int& height) const;
    bool savePng(const std::string& path) const;
    void setRelativeMouse(bool on);

    // ---- display settings; each does nothing when asked for what is in place already
    // Fullscreen on the window's display at the desktop's own mode (no mode switch); off goes
    // back to the window's size.
    void setFullscreen(bool on);
    bool fullscreen() const;
    // The window's size in screen coordinates, when not fullscreen.
    void setSize(int width, int height);
    // Waits for the display's refresh on swap; false when the driver refused (logged once).
    bool setVsync(bool on);

private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
