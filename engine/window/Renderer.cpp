/*
 * Draws 3D shapes, flat rectangles and text through OpenGL, with text rasterised by SDL_ttf. The
 * constructor builds two shader programs, one reusable quad buffer and the shape meshes; a GL
 * context must be current then and for the later calls. A frame starts with beginFrame(), then
 * setCamera() before the shapes; UI comes last and back to front, as it is drawn without a depth
 * test. Lines of text become cached textures, which drawText() places as quads.
 */
#include "engine/window/Renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

// Must precede the GL headers: glext.h declares the function prototypes only when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/window/GlProgram.h"

namespace engine {

namespace {

// Maps pixels with the origin at the bottom left to clip space: on a 1280 wide screen x 0 becomes
// -1, 640 becomes 0 and 1280 becomes 1.
const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
})";

const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
uniform vec4 uColor;
uniform int uTextured;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 c = uColor;
    if (uTextured == 1) c *= texture(uTexture, vUv);
    fragColor = c;
})";

// The inverse transpose keeps normals perpendicular to the surface when uModel scales unevenly.
const char* kShapeVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(transpose(inverse(uModel))) * aNormal;
    gl_Position = uViewProj * w;
})";

// A face pointing straight down gets only the constant 0.25 of its colour; turning it up or
// towards the light adds more. Fog starts 40 units from the eye: at 120 it is (120 - 40) / 160 =
// 0.5, and from 168 on it stays at 0.8.
const char* kShapeFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 light = normalize(vec3(0.4, 0.9, -0.3));
    float diffuse = max(dot(n, light), 0.0);
    float hemi = 0.5 + 0.5 * n.y;
    vec3 c = uColor.rgb * (0.25 + 0.25 * hemi + 0.6 * diffuse);
    float fog = clamp((length(vWorld - uEye) - 40.0) / 160.0, 0.0, 0.8);
    fragColor = vec4(mix(c, vec3(0.55, 0.62, 0.7), fog), uColor.a);
})";

struct Mesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
};

struct Vertex {
    Vec3 p, n;
};

// The vertex array records the attribute layout and the index buffer, so it is bound first, and
// drawing later needs only the vertex array.
Mesh upload(const std::vector<Vertex>& v, const std::vector<std::uint32_t>& idx) {
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(sizeof(Vec3)));
    m.count = static_cast<GLsizei>(idx.size());
    return m;
}

// A unit cube centred on the origin.
Mesh makeBox() {
    std::vector<Vertex> v;
    std::vector<std::uint32_t> idx;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        const Vec3 u = std::fabs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        const Vec3 w = glm::cross(n, u);
        const auto base = static_cast<std::uint32_t>(v.size());
        // Goes round the face's four corners. Faces share no vertices, so each keeps its flat
        // normal: 24 vertices and 36 indices in all.
        for (int k = 0; k < 4; ++k) {
            const float a = (k == 1 || k == 2) ? 0.5f : -0.5f;
            const float b = (k >= 2) ? 0.5f : -0.5f;
            v.push_back({n * 0.5f + u * a + w * b, n});
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + i);
    }
    return upload(v, idx);
}

// A capsule of radius 0.5 along y whose straight part is `straight` long (0: a sphere).
Mesh makeCapsule(float straight) {
    constexpr int kRings = 12, kSegments = 20;
    std::vector<Vertex> v;
    std::vector<std::uint32_t> idx;
    // Rows run from the top pole to the bottom one, 26 in all. Rows 12 and 13 are both the
    // equator, moved up and down by half of `straight`: with 1 they lie at y 0.5 and -0.5 and the
    // capsule is 2 high, with 0 they coincide.
    for (int r = 0; r <= kRings * 2 + 1; ++r) {
        const int ring = r <= kRings ? r : r - 1;  // duplicate the equator for the straight part
        const float phi = static_cast<float>(ring) / static_cast<float>(kRings * 2) * 3.14159265f;
        const float y = 0.5f * std::cos(phi) + (r <= kRings ? straight * 0.5f : -straight * 0.5f);
        const float rr = 0.5f * std::sin(phi);
        // The last column repeats the first one's position to close the ring, which gives 21
        // vertices per row.
        for (int s = 0; s <= kSegments; ++s) {
            const float th = static_cast<float>(s) / kSegments * 6.2831853f;
            const Vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            v.push_back({Vec3(rr * std::cos(th), y, rr * std::sin(th)), n});
        }
    }
    const int cols = kSegments + 1;
    for (int r = 0; r < kRings * 2 + 1; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const auto a = static_cast<std::uint32_t>(r * cols + s);
            const auto b = static_cast<std::uint32_t>((r + 1) * cols + s);
            for (std::uint32_t i : {a, b, a + 1, a + 1, b, b + 1}) idx.push_back(i);
        }
    return upload(v, idx);
}

struct TextTexture {
    GLuint texture = 0;
    int width = 0, height = 0;
};

}  // namespace

struct Renderer::Impl {
    bool ok = false;
    GLuint uiProgram = 0, shapeProgram = 0;
    GLuint quadVao = 0, quadVbo = 0;
    Mesh box, sphere, capsule;
    Vec2 screen{1, 1};
    Mat4 viewProj{1.0f};
    Vec3 eye{0.0f};
    std::filesystem::path fontDir;
    std::unique_ptr<WorldRenderer> world;
    // Keyed by pixel size; a font that failed to open is kept as null, so it is tried and logged
    // once per size.
    std::map<int, TTF_Font*> fonts;
    std::unordered_map<std::string, TextTexture> texts;

    TTF_Font* font(int px) {
        auto it = fonts.find(px);
        if (it != fonts.end()) return it->second;
        TTF_Font* f = TTF_OpenFont((fontDir / "DejaVuSans.ttf").string().c_str(), px);
        if (!f) Log::error("renderer: cannot open the font in " + fontDir.string());
        fonts[px] = f;
        return f;
    }

    // Returns the texture for one line, rendering it on first use. The pointer holds only until
    // the next call, which may empty the cache; null means there was no font or rendering failed.
    const TextTexture* text(const std::string& s, int px) {
        // The separator keeps size and text apart: without it, size 4 with "20" and size 42 with
        // "0" would share the key 420.
        const std::string key = std::to_string(px) + '\n' + s;
        if (auto it = texts.find(key); it != texts.end()) return &it->second;
        if (texts.size() > 1024) clearTexts();  // a runaway of changing texts (timers, counters)
        TTF_Font* f = font(px);
        if (!f) return nullptr;
        // White glyphs with their coverage in alpha, so the shader's multiply tints them and one
        // texture serves any colour.
        SDL_Surface* raw = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
        if (!raw) return nullptr;
        // On a little-endian machine this format lies in memory as R, G, B, A bytes, the order
        // glTexImage2D is told to read.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(raw);
        if (!rgba) return nullptr;
        TextTexture t;
        t.width = rgba->w;
        t.height = rgba->h;
        glGenTextures(1, &t.texture);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        // Surface rows may be padded, so GL gets the row length in pixels of 4 bytes; the reset to
        // 0 keeps later uploads unaffected.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // GL's default minifying filter expects mipmaps; with none uploaded the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        SDL_FreeSurface(rgba);
        return &(texts[key] = t);
    }

    void clearTexts() {
        for (auto& [k, t] : texts) glDeleteTextures(1, &t.texture);
        texts.clear();
    }

    // Blended 2D drawing in pixels with the UI program, tinted by `color`.
    void beginUi(const Color& color, bool textured) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(uiProgram);
        glUniform2f(glGetUniformLocation(uiProgram, "uScreen"), screen.x, screen.y);
        glUniform4fv(glGetUniformLocation(uiProgram, "uColor"), 1, glm::value_ptr(color));
        glUniform1i(glGetUniformLocation(uiProgram, "uTextured"), textured ? 1 : 0);
    }

    // Overwrites the shared buffer with two triangles, 6 vertices of 4 floats, which fills the 24
    // floats the constructor reserved. beginUi() must have run first.
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
        const float data[] = {x0, y0, u0, v0, x1, y0, u1, v0, x1, y1, u1, v1,
                              x0, y0, u0, v0, x1, y1, u1, v1, x0, y1, u0, v1};
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof data, data);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
};

Renderer::Renderer(const std::filesystem::path& fontDir) : impl_(std::make_unique<Impl>()) {
    impl_->fontDir = fontDir;
    if (TTF_Init() != 0) Log::error(std::string("renderer: no font engine (") + TTF_GetError() + ")");
    impl_->uiProgram = linkGlProgram(kUiVertex, kUiFragment);
    impl_->shapeProgram = linkGlProgram(kShapeVertex, kShapeFragment);
    glGenVertexArrays(1, &impl_->quadVao);
    glGenBuffers(1, &impl_->quadVbo);
    glBindVertexArray(impl_->quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->quadVbo);
    glBufferData(GL_ARRAY_BUFFER, 24 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
    impl_->box = makeBox();
    impl_->sphere = makeCapsule(0.0f);
    impl_->capsule = makeCapsule(1.0f);
    impl_->ok = glGetError() == GL_NO_ERROR;
}

Renderer::~Renderer() {
    impl_->world.reset();
    impl_->clearTexts();
    // Fonts must be closed before TTF_Quit() shuts the library down; null entries are failed
    // opens.
    for (auto& [px, f] : impl_->fonts)
        if (f) TTF_CloseFont(f);
    TTF_Quit();
}

bool Renderer::ok() const { return impl_->ok; }

WorldRenderer& Renderer::world() {
    if (!impl_->world) impl_->world = std::make_unique<WorldRenderer>(impl_->fontDir.parent_path());
    return *impl_->world;
}

void Renderer::beginFrame(Vec2 screen, const Color& clear) {
    // Kept for setCamera()'s aspect ratio and the UI's pixel mapping, so it must be set before
    // either is used.
    impl_->screen = screen;
    glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));
    glClearColor(clear.x, clear.y, clear.z, clear.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

void Renderer::setCamera(const Mat4& view, float fovDegrees, float nearClip, float farClip) {
    // Our world is left-handed (z forward); GL's clip space looks down -z, so mirror z.
    const Mat4 flip = glm::scale(Mat4(1.0f), Vec3(1, 1, -1));
    // The floor of 1 avoids dividing by a zero screen height.
    const float aspect = impl_->screen.x / std::max(1.0f, impl_->screen.y);
    // Applied right to left: a point 5 ahead of the camera has z 5 in view space, flip makes it
    // -5, and the projection takes that as in front.
    impl_->viewProj = glm::perspective(glm::radians(fovDegrees), aspect, nearClip, farClip) * flip * view;
    impl_->eye = Vec3(glm::inverse(view)[3]);
}

void Renderer::drawShape(Shape shape, const Mat4& model, const Color& color) {
    const Mesh& m = shape == Shape::Box ? impl_->box : (shape == Shape::Sphere ? impl_->sphere : impl_->capsule);
    glUseProgram(impl_->shapeProgram);
    glDisable(GL_CULL_FACE);  // mirrored and negatively scaled models stay visible
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUniformMatrix4fv(glGetUniformLocation(impl_->shapeProgram, "uModel"), 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(glGetUniformLocation(impl_->shapeProgram, "uViewProj"), 1, GL_FALSE,
                       glm::value_ptr(impl_->viewProj));
    glUniform4fv(glGetUniformLocation(impl_->shapeProgram, "uColor"), 1, glm::value_ptr(color));
    glUniform3fv(glGetUniformLocation(impl_->shapeProgram, "uEye"), 1, glm::value_ptr(impl_->eye));
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
}

void Renderer::drawRect(const ScreenRect& r, const Color& color) {
    if (color.w <= 0.0f) return;
    impl_->beginUi(color, false);
    impl_->quad(r.min.x, r.min.y, r.min.x + r.size.x, r.min.y + r.size.y, 0, 0, 1, 1);
}

void Renderer::drawText(const std::string& text, const ScreenRect& r, float pixelSize, const Color& color,
                        TextAlign align, TextVAlign valign) {
    if (text.empty() || color.w <= 0.0f) return;
    const int px = std::max(4, static_cast<int>(std::lround(pixelSize)));
    // One texture per line; lines stack from the top.
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A blank line or a trailing newline yields an empty entry, which draws nothing but still
    // takes its line height.
    while (true) {
        const std::size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    const float lineHeight = static_cast<float>(px) * 1.2f;
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    // The top edge of the first line, with y pointing up. Two lines at 20 pixels make a block 48
    // high; in a rect from y 100 to 200 that gives 200 for Top, 174 for Middle and 148 otherwise.
    float top = valign == TextVAlign::Top      ? r.min.y + r.size.y
                : valign == TextVAlign::Middle ? r.min.y + r.size.y * 0.5f + blockHeight * 0.5f
                                               : r.min.y + blockHeight;
    impl_->beginUi(color, true);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(glGetUniformLocation(impl_->uiProgram, "uTexture"), 0);
    for (const std::string& line : lines) {
        if (!line.empty())
            if (const TextTexture* t = impl_->text(line, px)) {
                const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
                const float x = align == TextAlign::Left     ? r.min.x
                                : align == TextAlign::Center ? r.min.x + (r.size.x - w) * 0.5f
                                                             : r.min.x + r.size.x - w;
                // Centres the texture in its line: with line height 24 and h 22, y is top - 23,
                // leaving 1 pixel above and below.
                const float y = top - (lineHeight + h) * 0.5f;
                glBindTexture(GL_TEXTURE_2D, t->texture);
                // Whole-pixel corners map texels one to one and keep glyphs sharp. v runs from 1
                // down to 0 because the surface's first row is the top of the text.
                impl_->quad(std::round(x), std::round(y), std::round(x) + w, std::round(y) + h, 0, 1, 1, 0);
            }
        top -= lineHeight;
    }
}

// Leaves no vertex array bound, so later buffer setup cannot alter one used here.
void Renderer::endFrame() { glBindVertexArray(0); }

}  // namespace engine
