#pragma once
// Temporary directories and environment variables that tests change and put back.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/support/TestSupport.h"

namespace platform_test {

struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("sortie-platform") {}
};

using testsupport::ScopedEnv;

using testsupport::readFile;

}  // namespace platform_test
