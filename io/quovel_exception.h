#pragma once

// The system's only exception type. Raised by value with a constant text for every load and device
// failure, and caught in one place, the play loop, which prints "Quovel Error: <message>".
struct QuovelException {
    const char* message;
};
