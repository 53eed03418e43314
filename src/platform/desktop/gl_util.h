#pragma once
// Small RAII owners for GL objects and a shader compiler that reports the GLSL log.
#include <epoxy/gl.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace ht::gl {

template <void (*Delete)(GLuint)> class Handle {
public:
    Handle() = default;
    explicit Handle(GLuint id) : id_(id) {}
    ~Handle() { reset(); }
    Handle(Handle&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            reset();
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    void reset() {
        if (id_) Delete(id_);
        id_ = 0;
    }
    [[nodiscard]] GLuint id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }

private:
    GLuint id_ = 0;
};

void deleteBuffer(GLuint id);
void deleteVertexArray(GLuint id);
void deleteTexture(GLuint id);
void deleteFramebuffer(GLuint id);
void deleteRenderbuffer(GLuint id);
void deleteProgram(GLuint id);
void deleteSampler(GLuint id);

using Buffer = Handle<deleteBuffer>;
using VertexArray = Handle<deleteVertexArray>;
using Texture = Handle<deleteTexture>;
using Framebuffer = Handle<deleteFramebuffer>;
using Renderbuffer = Handle<deleteRenderbuffer>;
using Sampler = Handle<deleteSampler>;

// A linked program and the locations of its uniforms, read once when it is linked, so that
// setting a uniform frame after frame asks the GL nothing.
class Program {
public:
    Program() = default;
    explicit Program(GLuint id);
    [[nodiscard]] GLuint id() const { return handle_.id(); }
    explicit operator bool() const { return static_cast<bool>(handle_); }
    // The uniform's location, or -1 (which the GL ignores) when the program has none by that
    // name; an array answers to its bare name as to "name[0]".
    [[nodiscard]] GLint uniform(std::string_view name) const;

private:
    Handle<deleteProgram> handle_;
    std::vector<std::pair<std::string, GLint>> uniforms_;
};

Buffer makeBuffer();
VertexArray makeVertexArray();
Texture makeTexture();
Framebuffer makeFramebuffer();
Renderbuffer makeRenderbuffer();
Sampler makeSampler();
// The shaders are written once, for GLSL 3.30 core; this build's GL gets its own first lines:
// the same on the desktop, GLSL ES 3.00 with high precision in WebGL2 (the browser build).
#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslVersion = "#version 300 es";
inline constexpr const char* kGlslPrefix =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
#else
inline constexpr const char* kGlslVersion = "#version 330 core";
inline constexpr const char* kGlslPrefix = "#version 330 core\n";
#endif
// `source` with its #version line (if any) replaced by kGlslPrefix.
std::string shaderForThisGl(const char* source);
// Compiles and links; throws DesktopError with the stage and the GLSL log on failure.
Program makeProgram(const char* vertexSource, const char* fragmentSource, const char* name);

// Column-major 4×4 matrix, as GL takes it.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& operator()(int row, int col) { return m[col * 4 + row]; }
    float operator()(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float s = 0;
                for (int k = 0; k < 4; ++k)
                    s += (*this)(i, k) * o(k, j);
                r(i, j) = s;
            }
        return r;
    }
    [[nodiscard]] Vec3 transformPoint(Vec3 p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
};

// Model matrix: translate · rotate · scale.
Mat4 trs(Vec3 t, Quat r, Vec3 s);
// View matrix for a camera at `eye` with rotation `r`; the camera looks along its +Z (the
// game's forward) and view-space depth is positive in front of it.
Mat4 viewFrom(Vec3 eye, Quat r);
// The vertical angle to draw with on a screen of `aspect` (width / height): the camera's own
// down to 4:3; on a narrower screen (a phone held upright) the 4:3 view's width is kept and the
// vertical angle grows, instead of the sides being cut away (`narrowest` moves that 4:3).
float verticalFovFor(float fovYDegrees, float aspect, float narrowest = 4.0f / 3.0f);
// Perspective for positive view depth: near maps to -1, far to +1.
Mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip);

} // namespace ht::gl
