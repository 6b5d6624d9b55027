/*
 * Builds an OpenGL program from vertex and fragment source. compileStage() returns its shader even
 * after a failed compile, so linking is still tried and logs its own error. A GL context must be
 * current.
 */
#include "engine/window/GlProgram.h"

#include <GL/glext.h>

#include "engine/core/Log.h"

namespace engine {

namespace {

GLuint compileStage(GLenum type, const std::string& source) {
    const GLuint s = glCreateShader(type);
    // With a null length array GL reads up to the terminating zero, and it copies the source.
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::error(std::string("renderer: shader does not compile: ") + log);
    }
    return s;
}

}  // namespace

GLuint linkGlProgram(const std::string& vertexSource, const std::string& fragmentSource) {
    const GLuint p = glCreateProgram();
    const GLuint v = compileStage(GL_VERTEX_SHADER, vertexSource);
    const GLuint f = compileStage(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The program keeps attached shaders alive; once deleted here, they go when it does.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::error(std::string("renderer: shader program does not link: ") + log);
    }
    return p;
}

}  // namespace engine
