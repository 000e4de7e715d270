#pragma once

// One small IT file for each load failure the program reports, named after its flaw, and one that
// plays. Every failing file but the first holds samples already handed to the driver when its flaw is
// met, where it can, so that the failure path has the most to give back.

#include <cstdint>
#include <string>
#include <vector>

struct ErrorFixture {
    const char* name;
    const char* message;  // "" for the file that plays
    std::vector<uint8_t> bytes;
};

std::vector<ErrorFixture> LoadErrorFixtures();
