#pragma once
// Draws the UI model (rectangles, filled images, text) and simple shaded 3D shapes with
// OpenGL 3.3. One renderer per window; call from the thread that owns the GL context.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/math/Types.h"
#include "engine/ui/ScreenRect.h"
#include "engine/window/WorldRenderer.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

// A shaded primitive of the 3D view.
enum class Shape { Box, Sphere, Capsule };

class Renderer {
public:
    // `fontDir` holds DejaVuSans.ttf (assets/fonts); models are read from the folder above it.
    explicit Renderer(const std::filesystem::path& fontDir);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool ok() const;
    void beginFrame(Vec2 screen, const Color& clear);

    // The 3D view: meshes, lights and effects of a world (made on first use).
    WorldRenderer& world();

    // Debug shapes, before the UI: a camera, then shapes in world space.
    void setCamera(const Mat4& view, float fovDegrees, float nearClip, float farClip);
    void drawShape(Shape shape, const Mat4& model, const Color& color);

    // UI in pixels, origin bottom-left (the UI system's screen rects).
    void drawRect(const ScreenRect& rect, const Color& color);
    void drawText(const std::string& text, const ScreenRect& rect, float pixelSize, const Color& color,
                  TextAlign align, TextVAlign valign);

    void endFrame();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
