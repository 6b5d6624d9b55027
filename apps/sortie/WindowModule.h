#pragma once
// The windowed game is a separately loaded module (libsortie_window.so beside the executable):
// SDL, OpenGL and the font library are loaded only when a window is wanted, so a headless run
// starts without them. The module resolves the engine and the game from the executable.

#include "apps/sortie/Cli.h"

// The module's one entry: runWindowed (WindowedPlay.h) by a name dlsym finds.
#define SORTIE_WINDOW_ENTRY "sortie_run_windowed"

namespace sortie {

// Loads the module and plays in a window. Returns the exit code, or -1 when there is no window
// (no module, or it could not open one; the reason is printed) and the caller plays headless.
int runWindowedModule(const CliOptions& cli);

}  // namespace sortie
