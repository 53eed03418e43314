/*
 * Wraps the making and deleting of GL objects, builds shader programs and computes the matrices
 * for drawing. makeProgram() passes each source through compile(), which gives it this build's
 * GLSL prefix, then links the two stages and hands the id to a Program, whose constructor reads
 * the uniform locations. The functions that touch the GL need a current context, including the
 * deleters that a handle runs on destruction. The matrix functions are plain arithmetic.
 */
#include "platform/desktop/gl_util.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/desktop/gl_window.h"

namespace ht::gl {

// GL deletes arrays of names, so the deleters pass the address of their own copy as an array of
// one.
void deleteBuffer(GLuint id) {
    glDeleteBuffers(1, &id);
}
void deleteVertexArray(GLuint id) {
    glDeleteVertexArrays(1, &id);
}
void deleteTexture(GLuint id) {
    glDeleteTextures(1, &id);
}
void deleteFramebuffer(GLuint id) {
    glDeleteFramebuffers(1, &id);
}
void deleteRenderbuffer(GLuint id) {
    glDeleteRenderbuffers(1, &id);
}
void deleteProgram(GLuint id) {
    glDeleteProgram(id);
}
void deleteSampler(GLuint id) {
    glDeleteSamplers(1, &id);
}

Program::Program(GLuint id) : handle_(id) {
    GLint count = 0, longest = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // At least two characters, so the buffer is usable even when the program has no active
    // uniforms.
    std::vector<char> name(static_cast<std::size_t>(std::max(longest, 1)) + 1);
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size,
                           &type, name.data());
        std::string n(name.data(), static_cast<std::size_t>(std::max(length, 0)));
        const GLint location = glGetUniformLocation(id, n.c_str());
        if (location < 0) continue; // a uniform block's member
        // GL reports an array as "name[0]"; storing the bare name lets uniform() find it by either
        // spelling.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        uniforms_.emplace_back(std::move(n), location);
    }
}

// Only a trailing "[0]" is dropped, so "lights[0]" finds "lights" but "lights[1]" gives -1.
GLint Program::uniform(std::string_view name) const {
    if (name.size() > 3 && name.substr(name.size() - 3) == "[0]") name.remove_suffix(3);
    for (const auto& [n, location] : uniforms_)
        if (n == name) return location;
    return -1;
}

Buffer makeBuffer() {
    GLuint id = 0;
    glGenBuffers(1, &id);
    return Buffer(id);
}
VertexArray makeVertexArray() {
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return VertexArray(id);
}
Texture makeTexture() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return Texture(id);
}
Framebuffer makeFramebuffer() {
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    return Framebuffer(id);
}
Sampler makeSampler() {
    GLuint id = 0;
    glGenSamplers(1, &id);
    return Sampler(id);
}
Renderbuffer makeRenderbuffer() {
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    return Renderbuffer(id);
}

namespace {
// Returns a shader the caller must delete; on failure it deletes the shader itself before throwing
// with the log.
GLuint compile(GLenum stage, const char* source, const char* name) {
    const std::string text = shaderForThisGl(source);
    const char* src = text.c_str();
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        glDeleteShader(s);
        throw DesktopError(std::string("hangtime: shader \"") + name + "\" (" +
                           (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                           ") does not compile: " + log.data());
    }
    return s;
}
} // namespace

std::string shaderForThisGl(const char* source) {
    std::string_view body(source);
    // Recognised only at the very first character; after a leading blank line or comment a
    // #version line is left in place.
    if (body.substr(0, 8) == "#version") {
        const std::size_t eol = body.find('\n');
        body = eol == std::string_view::npos ? std::string_view{} : body.substr(eol + 1);
    }
    return kGlslPrefix + std::string(body);
}

Program makeProgram(const char* vertexSource, const char* fragmentSource, const char* name) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, name);
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragmentSource, name);
    } catch (...) {
        // The vertex shader is a bare id with no owner, so it has to be freed by hand before the
        // error travels on.
        glDeleteShader(vs);
        throw;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Still attached, the shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, log.data());
        glDeleteProgram(p);
        throw DesktopError(std::string("hangtime: shader \"") + name + "\" does not link: " + log.data());
    }
    return Program(p);
}

Mat4 trs(Vec3 t, Quat r, Vec3 s) {
    Vec3 x = r * Vec3{1, 0, 0}, y = r * Vec3{0, 1, 0}, z = r * Vec3{0, 0, 1};
    Mat4 m;
    // Written column by column: the three rotated axes, each stretched by its own scale, then the
    // position.
    m.m = {x.x * s.x, x.y * s.x, x.z * s.x, 0, y.x * s.y, y.y * s.y, y.z * s.y, 0,
           z.x * s.z, z.y * s.z, z.z * s.z, 0, t.x,       t.y,       t.z,       1};
    return m;
}

Mat4 viewFrom(Vec3 eye, Quat r) {
    Vec3 x = r * Vec3{1, 0, 0}, y = r * Vec3{0, 1, 0}, z = r * Vec3{0, 0, 1};
    Mat4 v;
    // The inverse of the camera's placement: the axes lie in rows (a transposed rotation) and the
    // eye is projected onto each. With no rotation and the eye at z = -5, the origin gets depth 5.
    v.m = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
    return v;
}

float verticalFovFor(float fovYDegrees, float aspect, float narrowest) {
    const float kNarrowest = narrowest > 0 ? narrowest : 4.0f / 3.0f;
    // Written as a negation so that a NaN aspect, like zero or a negative one, returns the
    // camera's own angle.
    if (!(aspect > 0) || aspect >= kNarrowest) return fovYDegrees;
    // Widens the half angle's tangent by the missing width: 60 degrees at aspect 2/3 doubles 0.577
    // to 1.155, giving about 98 degrees. The cap at 170 keeps very thin windows short of a flat
    // angle.
    const float halfTan = std::tan(fovYDegrees * kPi / 360.0f) * kNarrowest / aspect;
    return std::min(std::atan(halfTan) * 360.0f / kPi, 170.0f);
}

// Needs a positive near distance that differs from the far one, and an aspect other than zero.
// With n = 1 and f = 3 the depth row is 2z - 3, divided by z: -1 at the near plane and 1 at the
// far.
Mat4 perspective(float fovYDegrees, float aspect, float n, float f) {
    float t = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
    Mat4 p;
    p.m.fill(0);
    p(0, 0) = t / aspect;
    p(1, 1) = t;
    p(2, 2) = (f + n) / (f - n);
    p(2, 3) = -2.0f * f * n / (f - n);
    p(3, 2) = 1.0f;
    return p;
}

} // namespace ht::gl
