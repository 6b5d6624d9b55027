#pragma once
// `sortie play` in a window: real-time frames, keyboard, mouse and touch, the UI and the 3D
// view drawn with OpenGL.

#include "apps/sortie/Cli.h"

namespace sortie {

// Returns the exit code, or -1 when no window could be opened (the caller plays headless).
int runWindowed(const CliOptions& cli);

}  // namespace sortie
