#pragma once

// No C++ exception leaves the library: the entry points that reach into the engine run their bodies
// through these, and whatever the engine raises becomes the call's failure.

#include <tarnel/tarnel.h>

#include <new>

template <class Body>
tarnel_status GuardedStatus(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return TARNEL_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return TARNEL_ERROR_INTERNAL;
    }
}

// For a call that gives a value: `failure` when the body raises.
template <class Value, class Body>
Value GuardedValue(Value failure, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}
