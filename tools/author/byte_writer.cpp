/*
 * Turns values into bytes appended in order to a ByteWriter. A packed float keeps the n high bytes
 * of an IEEE single, written low byte first. encodePackedFloat does the rounding for both the
 * writer and storedPackedFloat, so a value can be tested as it will be stored.
 */
#include "author/byte_writer.h"

#include <cstring>

void ByteWriter::f32(float v) {
    uint32_t word;
    std::memcpy(&word, &v, 4);
    u32(word);
}

uint32_t encodePackedFloat(float v, int n) {
    uint32_t word;
    std::memcpy(&word, &v, 4);
    if (n >= 4) return word;
    const int drop = 8 * (4 - n);
    // Half of the dropped part is added to round to nearest: 0.1f with n = 2 is 0x3DCCCCCD, plus
    // 0x8000, kept as 0x3DCD.
    uint64_t rounded = uint64_t(word) + (uint64_t(1) << (drop - 1));
    // Never round a finite value into the infinity/NaN exponent.
    if (((rounded >> 23) & 0xFF) == 0xFF && ((word >> 23) & 0xFF) != 0xFF) rounded = word;
    return uint32_t(rounded >> drop) & ((uint64_t(1) << (8 * n)) - 1);
}

void ByteWriter::packedFloat(float v, int n) {
    uint32_t low = encodePackedFloat(v, n);
    for (int i = 0; i < n; ++i) u8(int(low >> (8 * i)));
}

float storedPackedFloat(float v) {
    const uint32_t word = encodePackedFloat(v, 2) << 16;
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

void ByteWriter::fields(std::span<const FieldRun> layout, const double* values) {
    for (const FieldRun& run : layout) {
        // Compares the rounded value, so a gate that only rounds to gateAbsent also leaves its run
        // out.
        if (run.gate >= 0 && storedPackedFloat(float(values[run.gate])) == run.gateAbsent) continue;
        for (int i = 0; i < run.count; ++i) {
            const double v = values[run.first + i];
            if (run.kind == FieldKind::U8) u8(int(v));
            else if (run.kind == FieldKind::U16) u16(int(v));
            else if (run.kind == FieldKind::S16) s16(int(v));
            else packedFloat(float(v));
        }
    }
}

void ByteWriter::raw(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

void ByteWriter::string(const std::string& s) {
    raw(s.data(), s.size());
    u8(0);
}

void writeMatrix(ByteWriter& w, int n, const Matrix4& m, bool linearPresent,
                 bool translationPresent) {
    // Column by column from a row-major matrix, whose translation sits at 3, 7 and 11.
    static const int linearOrder[9] = {0, 4, 8, 1, 5, 9, 2, 6, 10};
    if (linearPresent)
        for (int index : linearOrder) w.packedFloat(m.m[index], n);
    if (translationPresent) {
        w.packedFloat(m.m[3], n);
        w.packedFloat(m.m[7], n);
        w.packedFloat(m.m[11], n);
    }
}
