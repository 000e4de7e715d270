#pragma once

#include <string>
#include <vector>

// The real modules from game packages that some tests use. The folder is not part of the project;
// when it is missing these tests skip and say so.
std::string RealModulesDir();
// Full paths of every *.it file in the folder, sorted; empty when the folder is missing.
std::vector<std::string> RealModulePaths();

// Skips the running test, with a clear message, when the real modules are not available.
#define SKIP_WITHOUT_REAL_MODULES()                                                        \
    do {                                                                                   \
        if (RealModulePaths().empty())                                                     \
            GTEST_SKIP() << "real modules not found in " << RealModulesDir() << "; skipped"; \
    } while (0)
