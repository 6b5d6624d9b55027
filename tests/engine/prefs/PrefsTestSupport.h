#pragma once
// Temporary data directories and log capture for the settings-store tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/TestSupport.h"

namespace prefs_test {

class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("sortie-prefs") {}
    std::filesystem::path db() const { return path() / "settings.db"; }
};

using testsupport::readFile;

using testsupport::writeFile;

// Lines as "level text", read while the store's worker may still log.
class LogCapture : public testsupport::LogLines {
public:
    LogCapture() : LogLines(Options{.form = Form::LevelSpace}) {}
    std::vector<std::string> lines() const { return snapshot(); }
};

}  // namespace prefs_test
