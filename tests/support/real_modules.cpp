/*
 * Finds the module files on disk: the environment variable TARNEL_MODULES names the folder if set,
 * otherwise the path compiled in as TARNEL_MODULES_DIR does.
 */
#include "support/real_modules.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

std::string RealModulesDir() {
    if (const char* dir = std::getenv("TARNEL_MODULES")) return dir;
    return TARNEL_MODULES_DIR;
}

std::vector<std::string> RealModulePaths() {
    std::vector<std::string> paths;
    std::error_code error;
    // With an error_code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(RealModulesDir(), error)) {
        if (entry.path().extension() == ".it") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}
