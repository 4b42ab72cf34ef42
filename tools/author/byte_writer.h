// Little-endian byte output with the Project image's primitive encodings;
// the exact inverse of the reader's ProjectStream.
#pragma once

#include "anim/math.h"
#include "format/record_layout.h"

#include <cstdint>
#include <string>
#include <vector>

struct ByteWriter {
    std::vector<uint8_t> bytes;

    void u8(int v) { bytes.push_back(uint8_t(v)); }
    void s8(int v) { u8(v); }
    void u16(int v) { u8(v); u8(v >> 8); }
    void s16(int v) { u16(v); }
    void u24(uint32_t v) { u8(int(v)); u8(int(v >> 8)); u8(int(v >> 16)); }
    void u32(uint32_t v) { u16(int(v)); u16(int(v >> 16)); }
    void f32(float v);
    // The n top bytes of v, rounded to the nearest value they can hold.
    void packedFloat(float v, int n = 2);
    void raw(const void* data, size_t size);
    void raw(const std::vector<uint8_t>& data) { raw(data.data(), data.size()); }
    // A zero-terminated string.
    void string(const std::string& s);
    // The values of a fixed record as its layout lists them. A gated run is
    // decided on the stored value of its gate, as the reader will see it.
    void fields(std::span<const FieldRun> layout, const double* values);
    size_t size() const { return bytes.size(); }
};

// The n top bytes of v as readPackedFloat stores them (low bytes first).
uint32_t encodePackedFloat(float v, int n);
// The value the reader will see for v written as pf2.
float storedPackedFloat(float v);

// Writes the groups readMatrix reads: the linear part column by column,
// then the translation.
void writeMatrix(ByteWriter& w, int n, const Matrix4& m, bool linearPresent,
                 bool translationPresent);
