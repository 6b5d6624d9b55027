#include "apps/sortie/WindowModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>


namespace sortie {
namespace {

using Entry = int (*)(const CliOptions*);

// Beside the executable, where the build and an installed game put it.
std::filesystem::path modulePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : exe.parent_path()) / "libsortie_window.so";
}

}  // namespace

int runWindowedModule(const CliOptions& cli) {
    const std::filesystem::path path = modulePath();
    // Kept loaded to the end: the libraries it brings register exit handlers of their own.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        // Before the game (and its log) exists: straight to the terminal.
        std::cerr << "sortie: cannot load the window module " << path.string() << ": "
                  << (why ? why : "unknown error") << "\n";
        return -1;
    }
    const auto entry = reinterpret_cast<Entry>(dlsym(module, SORTIE_WINDOW_ENTRY));
    if (!entry) {
        std::cerr << "sortie: " << path.string() << " has no " SORTIE_WINDOW_ENTRY "\n";
        return -1;
    }
    return entry(&cli);
}

}  // namespace sortie
