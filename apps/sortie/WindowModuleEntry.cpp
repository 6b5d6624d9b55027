// The entry of libsortie_window.so (see WindowModule.h).
#include "apps/sortie/WindowModule.h"
#include "apps/sortie/WindowedPlay.h"

extern "C" __attribute__((visibility("default"))) int sortie_run_windowed(
    const sortie::CliOptions* cli) {
    return sortie::runWindowed(*cli);
}
