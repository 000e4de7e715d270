#pragma once

#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // the Microsoft compiler's windows.h would make min and max macros
#endif
#include <windows.h>  // the kernel's MulDiv
#else
// a * b with a 64-bit intermediate, divided by n and rounded to the nearest integer, halves away from
// zero; -1 when n is 0 or the result does not fit a signed 32-bit integer.
int32_t MulDiv(int32_t a, int32_t b, int32_t n);
#endif
