// The byte cursor over a Project image and its primitive encodings
// (little-endian integers, packed floats).
//
// The player trusts its embedded images; the tools read files from outside,
// so every read is bounds-checked all the same: a read past the end yields
// zeros, never leaves the image, and records the first overrun in the
// stream's diagnostics. Readers tell the diagnostics which section and
// record they are in, so a damaged image is reported precisely.
#pragma once

#include "format/record_layout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SectionRange {
    std::string name;
    size_t begin = 0, end = 0;
    int count = 0;
};

// What a checked load may spend: a file from outside that asks for more
// fails, within seconds, instead of running for hours or taking gigabytes.
// The player's own images are trusted and spend nothing.
enum LoadBudget : int {
    BudgetTexturePixels,   // pixel operations of the texture commands
    BudgetMeshWork,        // vertices and faces touched by smoothing and subdivision
    BudgetIsosurfaces,     // isosurface preparations
    BudgetMemory,          // bytes of textures, kept pixels, meshes and particles
    BudgetFrameWork,       // the worst frame's estimated work (not a sum: the largest frame)
    loadBudgetCount
};
inline constexpr int64_t loadBudgetLimit[loadBudgetCount] = {
    int64_t(4) << 30,    // about 2 s of texture work; the main show needs a sixth of it
    int64_t(64) << 20,   // about 2 s; the main show needs about 6,000
    64,                  // the main show prepares 2
    int64_t(512) << 20,  // bytes, textures with their mipmaps and the driver's copy; the main show takes about 370 MB
    int64_t(1) << 30,    // units of about one pixel written: some 4 s of CPU on llvmpipe
};
static_assert(loadBudgetCount == 5, "StreamDiagnostics::budgetLimit lists every budget");
const char* loadBudgetName(int budget);

struct StreamDiagnostics {
    // Where the reader is: set by the section readers.
    const char* section = "";
    const char* recordKind = "record";
    int record = -1;
    size_t recordOffset = 0;
    // First error (overrun or an invalid value the player cannot use).
    bool failed = false;
    std::string error;
    std::string failedSection;  // the section and record the first error is in
    int failedRecord = -1;
    std::vector<std::string> warnings;
    std::vector<SectionRange> sections;
    // Texture commands read, by operator id (for validate's statistics).
    std::vector<int> operatorCounts;
    // What the load has spent of each budget, and what it may (a caller may
    // lower the limits, as the fuzzer does to keep every run short).
    int64_t budgetUsed[loadBudgetCount] = {};
    int64_t budgetLimit[loadBudgetCount] = {loadBudgetLimit[0], loadBudgetLimit[1],
                                            loadBudgetLimit[2], loadBudgetLimit[3],
                                            loadBudgetLimit[4]};
};

// Hears how far a load is, from 0 to 1; answers false to cancel the load.
using LoadProgressFn = bool (*)(float progress);

struct ProjectStream {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    StreamDiagnostics* diag = nullptr;  // null: nobody is listening
    LoadProgressFn progress = nullptr;  // null: nobody is watching
    // Set once progress has answered false: the readers stop doing work and
    // the load sequence returns; its caller decides what happens next.
    bool cancelled = false;
};

ProjectStream makeStream(const uint8_t* data, size_t size, StreamDiagnostics* diag = nullptr);

// True when count more bytes are available; otherwise records the overrun.
bool streamHas(ProjectStream& s, size_t count);
inline size_t streamRemaining(const ProjectStream& s) { return s.size - s.pos; }
inline const uint8_t* streamPointer(const ProjectStream& s) { return s.data + s.pos; }

uint8_t readU8(ProjectStream& s);
int8_t readS8(ProjectStream& s);
uint16_t readU16(ProjectStream& s);
int16_t readS16(ProjectStream& s);
uint32_t readU24(ProjectStream& s);
uint32_t readU32(ProjectStream& s);
// Copies count bytes (zeros past the end).
void readBytes(ProjectStream& s, void* out, size_t count);
void skipBytes(ProjectStream& s, size_t count);

// The n most significant bytes of an IEEE single, little-endian.
float readPackedFloat(ProjectStream& s, int n);
float decodePackedFloat(uint32_t lowBytes, int n);

// Reads the values of a fixed record as its layout lists them into
// values[0..valueCount); a gated run that is not there leaves its values as
// the layout says they read.
void readFields(ProjectStream& s, std::span<const FieldRun> layout, double* values);

// Diagnostics helpers; they do nothing when the stream has no listener.
void streamBeginSection(ProjectStream& s, const char* name);
void streamEndSection(ProjectStream& s, int count);
void streamBeginRecord(ProjectStream& s, const char* kind, int index);
// An error: the player could not use the value (the first one is kept).
void streamError(ProjectStream& s, const std::string& message);
// A warning: the player tolerates the value.
void streamWarn(ProjectStream& s, const std::string& message);
inline bool streamFailed(const ProjectStream& s) { return s.diag && s.diag->failed; }

// Tells the stream's progress listener how far the load is. False when the
// load is cancelled (now or earlier).
inline bool streamReportProgress(ProjectStream& s, float progress) {
    if (!s.cancelled && s.progress && !s.progress(progress)) s.cancelled = true;
    return !s.cancelled;
}

// The out-of-memory message, one line naming the place in the image being
// loaded when a checked load has said which with setOutOfMemoryPlace. It
// allocates nothing, so a new-handler may call it. Returns the length
// written into text (at most size - 1). What happens next is the program's
// decision: the shell's new-handler prints this and ends the process.
size_t describeOutOfMemory(char* text, size_t size);
// program prefixes the message; diag (may be null) says where the load is.
void setOutOfMemoryPlace(const char* program, const StreamDiagnostics* diag);

// Spends amount of a budget. False, with an error naming what asked for it,
// when the load has gone over it (and for every later spend of it); always
// true without a listener.
bool streamSpend(ProjectStream& s, LoadBudget budget, int64_t amount, const char* what);
