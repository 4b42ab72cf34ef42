/*
 * Decodes a Project image through a cursor that moves forward from byte 0 and stays within the
 * image's size. The multi-byte decoders, block copies and skips pass through one bounds check, and
 * a failed check goes to the error recorder while the caller carries on with zeros. Section and
 * record calls keep the current place in the shared diagnostics, so they must come before the
 * reads they describe. Budget accounting reports through the same recorder. The out-of-memory text
 * reads that place later, through a pointer held at file scope.
 */
#include "format/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ProjectStream makeStream(const uint8_t* data, size_t size, StreamDiagnostics* diag) {
    ProjectStream s;
    s.data = data;
    s.size = size;
    s.diag = diag;
    return s;
}

// Dereferences diag unchecked, so callers test it for null first. A record of -1 means the reader
// is between records, and only the section is named.
static std::string where(const ProjectStream& s) {
    const StreamDiagnostics& d = *s.diag;
    char text[160];
    if (d.record >= 0)
        std::snprintf(text, sizeof text, "%s section, %s %d (at byte %zu)", d.section,
                      d.recordKind, d.record, d.recordOffset);
    else
        std::snprintf(text, sizeof text, "%s section", d.section);
    return text;
}

bool streamHas(ProjectStream& s, size_t count) {
    // Subtracting cannot wrap because pos never passes size, whereas pos + count could overflow
    // for a huge count.
    if (count <= s.size - s.pos) return true;
    char text[96];
    std::snprintf(text, sizeof text, "truncated: %zu bytes needed at byte %zu, %zu left", count,
                  s.pos, s.size - s.pos);
    streamError(s, text);
    return false;
}

uint8_t readU8(ProjectStream& s) {
    if (!streamHas(s, 1)) return 0;
    return s.data[s.pos++];
}
int8_t readS8(ProjectStream& s) { return static_cast<int8_t>(readU8(s)); }

static uint32_t readLittleEndian(ProjectStream& s, int bytes) {
    if (!streamHas(s, bytes)) {
        // Drops the leftover bytes too, so a value cut short reads as 0 and the next read fails as
        // well.
        s.pos = s.size;
        return 0;
    }
    uint32_t value = 0;
    // The lowest byte comes first: 34 12 gives 0x1234.
    for (int i = 0; i < bytes; ++i) value |= uint32_t(s.data[s.pos + i]) << (8 * i);
    s.pos += bytes;
    return value;
}

uint16_t readU16(ProjectStream& s) { return static_cast<uint16_t>(readLittleEndian(s, 2)); }
int16_t readS16(ProjectStream& s) { return static_cast<int16_t>(readLittleEndian(s, 2)); }
uint32_t readU24(ProjectStream& s) { return readLittleEndian(s, 3); }
uint32_t readU32(ProjectStream& s) { return readLittleEndian(s, 4); }

void readBytes(ProjectStream& s, void* out, size_t count) {
    if (!streamHas(s, count)) {
        // Unlike the integer reads, a short copy keeps the bytes that are left and zeroes the
        // rest, so out is filled for its whole count.
        size_t available = s.size - s.pos;
        std::memcpy(out, s.data + s.pos, available);
        std::memset(static_cast<uint8_t*>(out) + available, 0, count - available);
        s.pos = s.size;
        return;
    }
    std::memcpy(out, s.data + s.pos, count);
    s.pos += count;
}

void skipBytes(ProjectStream& s, size_t count) {
    if (!streamHas(s, count)) {
        s.pos = s.size;
        return;
    }
    s.pos += count;
}

float decodePackedFloat(uint32_t lowBytes, int n) {
    // Puts the stored bytes at the top of the word and leaves the low mantissa bits zero. With n =
    // 2, bytes 80 3F give 0x3F80, then 0x3F800000, which is 1.0. n must be 1 to 4, since 0 would
    // shift by the full 32 bits.
    uint32_t word = lowBytes << (8 * (4 - n));
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

float readPackedFloat(ProjectStream& s, int n) { return decodePackedFloat(readLittleEndian(s, n), n); }

void readFields(ProjectStream& s, std::span<const FieldRun> layout, double* values) {
    for (const FieldRun& run : layout) {
        // The gate's value must already be in values, which layoutIsOrdered checks. An absent run
        // consumes no bytes: a light whose w is 0 gets attenuation 0, 1, 0 from the layout. The
        // exact comparison works because 0 and 180 both survive the two-byte float form.
        const bool present = run.gate < 0 || values[run.gate] != run.gateAbsent;
        for (int i = 0; i < run.count; ++i) {
            double& v = values[run.first + i];
            if (!present) v = run.absent;
            else if (run.kind == FieldKind::U8) v = readU8(s);
            else if (run.kind == FieldKind::U16) v = readU16(s);
            else if (run.kind == FieldKind::S16) v = readS16(s);
            else v = readPackedFloat(s, 2);
        }
    }
}

void streamBeginSection(ProjectStream& s, const char* name) {
    if (!s.diag) return;
    // Keeps the pointer, not a copy, so name must outlive the diagnostics' use of it; the sections
    // list makes its own copy.
    s.diag->section = name;
    s.diag->record = -1;
    s.diag->sections.push_back({name, s.pos, s.pos, 0});
}

void streamEndSection(ProjectStream& s, int count) {
    if (!s.diag || s.diag->sections.empty()) return;
    // Closes the latest section begun, so sections cannot nest.
    s.diag->sections.back().end = s.pos;
    s.diag->sections.back().count = count;
    s.diag->record = -1;
}

void streamBeginRecord(ProjectStream& s, const char* kind, int index) {
    if (!s.diag) return;
    s.diag->recordKind = kind;
    s.diag->record = index;
    s.diag->recordOffset = s.pos;
}

void streamError(ProjectStream& s, const std::string& message) {
    // Later errors are dropped, as they often follow from the first one's zeros.
    if (!s.diag || s.diag->failed) return;
    s.diag->failed = true;
    s.diag->error = where(s) + ": " + message;
    s.diag->failedSection = s.diag->section;
    s.diag->failedRecord = s.diag->record;
}

void streamWarn(ProjectStream& s, const std::string& message) {
    if (!s.diag) return;
    s.diag->warnings.push_back(where(s) + ": " + message);
}

const char* loadBudgetName(int budget) {
    static const char* const names[loadBudgetCount] = {
        "texture work (pixel operations)", "mesh refinement work (vertices and faces)",
        "isosurface preparations", "memory (bytes)", "frame work (the worst frame)"};
    return budget >= 0 && budget < loadBudgetCount ? names[budget] : "?";
}

bool streamSpend(ProjectStream& s, LoadBudget budget, int64_t amount, const char* what) {
    if (!s.diag) return true;
    int64_t& used = s.diag->budgetUsed[budget];
    const int64_t limit = s.diag->budgetLimit[budget];
    // Once over, a budget stays over, and later spends fail without adding anything.
    if (used > limit) return false;
    // Capping the amount keeps the sum from overflowing yet still takes it past the limit. With a
    // limit of 64 and 60 used, spending 4 passes and 1 more fails at 65.
    used += std::min(amount, limit + 1);
    if (used <= limit) return true;
    streamError(s, std::string(what) + " takes the load over its budget of " +
                           std::to_string(limit) + " for " +
                           loadBudgetName(budget));
    return false;
}

namespace {
struct OutOfMemoryPlace {
    const char* program = "brimlight";
    const StreamDiagnostics* diag = nullptr;
};
OutOfMemoryPlace outOfMemoryPlace;
}  // namespace

void setOutOfMemoryPlace(const char* program, const StreamDiagnostics* diag) {
    outOfMemoryPlace.program = program;
    // Borrowed: diag must stay alive until another call replaces it.
    outOfMemoryPlace.diag = diag;
}

size_t describeOutOfMemory(char* text, size_t size) {
    if (size == 0) return 0;
    const StreamDiagnostics* d = outOfMemoryPlace.diag;
    int n;
    if (d && d->record >= 0)
        n = std::snprintf(text, size, "%s: out of memory in the %s section, %s %d (at byte %zu)\n",
                          outOfMemoryPlace.program, d->section, d->recordKind, d->record,
                          d->recordOffset);
    else if (d && d->section[0])
        n = std::snprintf(text, size, "%s: out of memory in the %s section\n",
                          outOfMemoryPlace.program, d->section);
    else
        n = std::snprintf(text, size, "%s: out of memory\n", outOfMemoryPlace.program);
    // snprintf returns the length the full message needs, so a cut message is reported as size -
    // 1.
    return n > 0 ? std::min(size_t(n), size - 1) : 0;
}
