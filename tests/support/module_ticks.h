#pragma once

// A driver's tick listener that plays one module and counts its ticks, for tests that drive an
// offline driver themselves.

#include <cstdint>

#include "drivers/driver.h"
#include "player/it_module.h"

struct ModuleTicks : TickListener {
    void OnTick() noexcept override {
        ++count;
        module->HandleTick();
    }

    ItModule* module = nullptr;
    int32_t count = 0;
};
