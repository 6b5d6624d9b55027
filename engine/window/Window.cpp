/*
 * Opens an SDL2 window with an OpenGL 3.3 core context and turns SDL events into the engine's
 * keys, buttons and axes. Window::open fills the Impl step by step and returns null when video,
 * window or context fails, while ~Impl releases whatever exists by then. pollEvents drains SDL's
 * queue into the callbacks of WindowEvents and keeps the list of open controllers current as
 * devices come and go. swap shows the finished frame; readPixels and savePng read the back buffer,
 * so they belong after the drawing and before swap, on the thread where the context is current.
 */
#include "engine/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <stb/stb_image_write.h>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Letters and the digits 1 to 9 map by offset, so Key must keep A to Z and Num1 to Num9 in
// unbroken runs: SDL_SCANCODE_C is two past A and gives Key::A + 2. Scancodes name the physical
// key, whatever the keyboard layout prints on it.
Key keyFromScancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (s - SDL_SCANCODE_1));
    // SDL numbers 0 after 9, not before 1, so the digit range above cannot take it.
    switch (s) {
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: return Key::Enter;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        default: return Key::Unknown;
    }
}

// A button without a case of its own reports as Left, just like the left one.
MouseButton buttonFromSdl(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_X1: return MouseButton::X1;
        case SDL_BUTTON_X2: return MouseButton::X2;
        default: return MouseButton::Left;
    }
}

// Count stands for a button the engine has no name for; pollEvents tests for it and drops the
// event.
PadButton padButtonFromSdl(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
        default: return PadButton::Count;
    }
}

// Count again means "not ours", so an unknown axis never reaches the listener.
PadAxis padAxisFromSdl(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadAxis::RightTrigger;
        default: return PadAxis::Count;
    }
}

}  // namespace

// Owns the raw SDL handles. open creates it only after the video subsystem has started, so the
// destructor has a matching start to undo.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::vector<SDL_GameController*> pads;

    // deviceIndex is a position in SDL's present device list and changes as devices come and go,
    // so it is used for opening and then forgotten.
    void openPad(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) return;
        if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) {
            pads.push_back(pad);
            Log::info(std::string("window: game controller '") + SDL_GameControllerName(pad) + "' connected");
        }
    }
    // Removal events carry the joystick's instance id, not the device index that openPad takes, so
    // the open handles are searched for it. An id that was never opened matches nothing.
    void closePad(SDL_JoystickID id) {
        for (auto it = pads.begin(); it != pads.end(); ++it)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
                SDL_GameControllerClose(*it);
                // The erase invalidates the iterator, so the loop has to end here.
                pads.erase(it);
                return;
            }
    }

    // Users go before what they depend on: controllers before their subsystem, the context before
    // its window, video last. After a failed open the context or the window may still be null.
    ~Impl() {
        for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<Window> Window::open(const std::string& title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("window: no display (") + SDL_GetError() + ")");
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Window> w(new Window());
    // From here on an early return destroys w, and ~Impl undoes what was done so far.
    w->impl_ = std::make_unique<Impl>();
    // Controllers are optional: without the subsystem the game plays with mouse and keyboard.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::info(std::string("window: no game controller support (") + SDL_GetError() + ")");
    // SDL applies these attributes when the window and context are created, so they must come
    // before both calls.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    w->impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->impl_->window) {
        Log::error(std::string("window: cannot open a window (") + SDL_GetError() + ")");
        return nullptr;
    }
    w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
    if (!w->impl_->context) {
        Log::error(std::string("window: no OpenGL 3.3 core context (") + SDL_GetError() + ")");
        return nullptr;
    }
    // Creating the context also made it current, which this call and the glGetString calls below
    // need.
    SDL_GL_SetSwapInterval(1);
    Log::info(std::string("window: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", OpenGL " +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return w;
}

Window::~Window() = default;

void Window::pollEvents(const WindowEvents& ev) {
    SDL_Event e;
    // One size serves the whole batch; a resize among these events counts from the next call.
    const Vec2 size = drawableSize();
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                if (ev.quit) ev.quit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat is dropped, so a held key gives one down and one up.
                if (ev.key && !e.key.repeat) ev.key(keyFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // fingers come as finger events
                if (ev.mouseButton)
                    ev.mouseButton(buttonFromSdl(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
                                   Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                if (ev.mouseMotion)
                    ev.mouseMotion(Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)),
                                   Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEWHEEL:
                if (ev.wheel) ev.wheel(e.wheel.preciseY);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                // SDL gives finger positions as fractions of the window: x = 0.5 on a drawable
                // 1920 pixels wide becomes 960.
                if (ev.finger)
                    ev.finger(e.tfinger.fingerId, Vec2(e.tfinger.x * size.x, e.tfinger.y * size.y),
                              e.type == SDL_FINGERDOWN ? 0 : (e.type == SDL_FINGERMOTION ? 1 : 2));
                break;
            case SDL_WINDOWEVENT:
                // A minimised window has lost the player as surely as one behind another.
                if ((e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) &&
                    ev.focusLost)
                    ev.focusLost();
                break;
            case SDL_CONTROLLERDEVICEADDED: impl_->openPad(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED:
                impl_->closePad(e.cdevice.which);
                if (ev.focusLost) ev.focusLost();  // a pulled cable leaves nothing held
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (ev.padButton && padButtonFromSdl(e.cbutton.button) != PadButton::Count)
                    ev.padButton(padButtonFromSdl(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            case SDL_CONTROLLERAXISMOTION:
                // The raw range is lopsided, -32768 to 32767: the lowest value divides to about
                // -1.00003, and the max brings it back to -1.
                if (ev.padAxis && padAxisFromSdl(e.caxis.axis) != PadAxis::Count)
                    ev.padAxis(padAxisFromSdl(e.caxis.axis), std::max(-1.0f, e.caxis.value / 32767.0f));
                break;
            default: break;
        }
    }
}

void Window::swap() { SDL_GL_SwapWindow(impl_->window); }

Vec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

double Window::seconds() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void Window::setRelativeMouse(bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }

bool Window::fullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so the test is true
    // for either kind of fullscreen.
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::setFullscreen(bool on) {
    if (on == fullscreen()) return;
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::warning(std::string("window: cannot switch fullscreen (") + SDL_GetError() + ")");
}

void Window::setSize(int width, int height) {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    // Returning here also skips the centring, so a window the player has moved stays put when the
    // size is unchanged.
    if (w == width && h == height) return;
    SDL_SetWindowSize(impl_->window, width, height);
    // The new size would otherwise grow or shrink from the old top-left corner.
    if (!fullscreen()) SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool Window::setVsync(bool on) {
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) == 0) return true;
    // One flag for the whole process: applying the setting again stays quiet after the first
    // refusal.
    static bool told = false;
    if (!told) Log::info(std::string("window: the driver keeps its own vertical sync (") + SDL_GetError() + ")");
    told = true;
    return false;
}

// Sets width and height to the drawable size and returns width * height * 4 bytes. A drawable of
// zero size gives an empty vector.
std::vector<std::uint8_t> Window::readPixels(int& width, int& height) const {
    const Vec2 size = drawableSize();
    width = static_cast<int>(size.x);
    height = static_cast<int>(size.y);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Rows are written without padding, as the row arithmetic below expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom up.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and rows 1 and 3 change
    // places, and row 2 stays where it is.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = pixels.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = pixels.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    return pixels;
}

bool Window::savePng(const std::string& path) const {
    int w = 0, h = 0;
    const std::vector<std::uint8_t> px = readPixels(w, h);
    // The last argument is the distance between rows in bytes, matching readPixels' packed RGBA.
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
        Log::error("window: cannot write the screenshot " + path);
        return false;
    }
    Log::info("window: screenshot written to " + path);
    return true;
}

}  // namespace engine
