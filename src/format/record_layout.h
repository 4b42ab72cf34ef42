// Layouts of fixed records: the one description of a record's byte order
// that the section readers and the image writer both walk.
#pragma once

#include <cstdint>
#include <span>

// How one value of a fixed record is stored.
enum class FieldKind : uint8_t { U8, U16, S16, Pf2 };
constexpr int fieldBytes(FieldKind kind) { return kind == FieldKind::U8 ? 1 : 2; }

// A record's values are numbered, in stream order, by an enum of its own;
// its layout is a list of runs that cover those numbers in order. The reader
// and the writer both walk the layout and map the numbers to their own
// structs by name. A gated run is in the stream only when the value gate
// (read earlier in the record, as pf2) is not gateAbsent; when it is not
// there, each of its values reads as absent.
struct FieldRun {
    int first;
    FieldKind kind;
    int count = 1;
    int gate = -1;
    float gateAbsent = 0;
    float absent = 0;
};

// True when the runs number the values 0..valueCount-1 in order and every
// gate is a pf2 value read before its run.
constexpr bool layoutIsOrdered(std::span<const FieldRun> runs, int valueCount) {
    int next = 0;
    for (const FieldRun& run : runs) {
        if (run.first != next || run.count < 1) return false;
        if (run.gate >= 0) {
            bool gateIsEarlierPf2 = false;
            for (const FieldRun& g : runs)
                if (g.gate < 0 && g.kind == FieldKind::Pf2 && run.gate >= g.first &&
                    run.gate < g.first + g.count && g.first < run.first)
                    gateIsEarlierPf2 = true;
            if (!gateIsEarlierPf2) return false;
        }
        next += run.count;
    }
    return next == valueCount;
}
// Bytes of the record with every gated run there (withGated) or none.
constexpr int layoutBytes(std::span<const FieldRun> runs, bool withGated) {
    int bytes = 0;
    for (const FieldRun& run : runs)
        if (withGated || run.gate < 0) bytes += run.count * fieldBytes(run.kind);
    return bytes;
}
