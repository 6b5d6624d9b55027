#pragma once
// Shader programs for the window's renderers: compiles the two stages, links them, and logs what
// the driver says when either fails (the program is returned anyway, and draws nothing).

#include <string>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

namespace engine {

GLuint linkGlProgram(const std::string& vertexSource, const std::string& fragmentSource);

}  // namespace engine
