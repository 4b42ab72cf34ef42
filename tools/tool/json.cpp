/*
 * Builds JSON values as strings; the vector form goes through jsonFloats and that through
 * jsonNumber, so floats share one format.
 */
#include "tool/json.h"

#include <cmath>
#include <cstdio>

std::string jsonNumber(float v) {
    if (!std::isfinite(v)) return "null";
    char text[32];
    // Nine significant digits are enough to tell any two floats apart: 0.1f prints as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

std::string jsonFloats(const float* v, int n) {
    std::string text = "[";
    for (int i = 0; i < n; ++i) text += (i ? ", " : "") + jsonNumber(v[i]);
    return text + "]";
}

std::string jsonVector(const Vector3& v) {
    const float f[3] = {v.x, v.y, v.z};
    return jsonFloats(f, 3);
}

std::string jsonInts(const int32_t* v, int n) {
    std::string text = "[";
    for (int i = 0; i < n; ++i) text += (i ? ", " : "") + std::to_string(v[i]);
    return text + "]";
}

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would be dropped.
        if (uint8_t(c) >= 0x20) quoted += c;
    }
    return quoted + "\"";
}
