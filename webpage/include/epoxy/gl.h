#pragma once
// The browser build's stand-in for libepoxy: WebGL2 is OpenGL ES 3.0, whose functions
// emscripten links directly.
#include <GLES3/gl3.h>

// The version as libepoxy reports it (major * 10 + minor).
inline int epoxy_gl_version() {
    return 30;
}
inline bool epoxy_is_desktop_gl() {
    return false;
}
