// JSON text for the commands that print or write it: one spelling of each
// kind of value.
#pragma once

#include "anim/math.h"

#include <cstdint>
#include <string>

// A float that reads back to the same single-precision value; null for NaN
// and the infinities, which JSON has no numbers for.
std::string jsonNumber(float v);
// [x, y, z] and [a, b, ...] of jsonNumber.
std::string jsonVector(const Vector3& v);
std::string jsonFloats(const float* v, int n);
std::string jsonInts(const int32_t* v, int n);
// A quoted string: quotes and backslashes escaped, control characters left out.
std::string jsonString(const std::string& text);
