// Keeps the texture work budget honest: every operator at 1024 x 1024 with
// the parameter bytes that cost it most (tried from a set of patterns), run
// through the checked section reader. Each row gives the time per unit of
// the work the budget charges for the command; every operator should lie
// within 2 times of the average, or the budget lets some image run far
// longer than it says.
#include "author/texture_writer.h"
#include "format/stream.h"
#include "format/texture_format.h"
#include "texgen/operators.h"
#include "texgen/texture.h"
#include "texgen/texture_section.h"
#include "texgen_bench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Parameter patterns tried for every operator; the costliest per work unit
// is the one that matters.
std::vector<std::vector<uint8_t>> patterns(int count) {
    std::vector<std::vector<uint8_t>> all;
    for (int fill : {255, 128, 64, 16, 1}) all.push_back(std::vector<uint8_t>(size_t(count), uint8_t(fill)));
    std::vector<uint8_t> alternate(static_cast<size_t>(count)), rising(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        alternate[size_t(i)] = i % 2 ? 0 : 255;
        rising[size_t(i)] = uint8_t(40 + 50 * i);
    }
    all.push_back(alternate);
    all.push_back(rising);
    return all;
}

struct Timed {
    double seconds = 0;
    int64_t work = 0;
};

Timed timeCommand(int op, const std::vector<uint8_t>& params) {
    ByteWriter w;
    writeTextureSection(w, {TextureRecipe{5, 1, {textureCommand(op, 0, params)}}});
    StreamDiagnostics diag;
    ProjectStream s = makeStream(w.bytes.data(), w.bytes.size(), &diag);
    TextureNode* list = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    readTextureSection(s, &list);
    Timed t;
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.work = diag.budgetUsed[BudgetTexturePixels];
    return t;
}

void BM_TextureWorkPerUnit(benchmark::State& state) {
    prepareTexgenWorkspace(1024);
    struct Row {
        int op;
        double nsPerUnit;
        std::vector<uint8_t> params;
    };
    std::vector<Row> rows;
    for (auto _ : state) {
        rows.clear();
        for (int op = 0; op < operatorCount; ++op) {
            if (op == TextureOp::Text || op == TextureOp::JpegImage || op == TextureOp::MakeTexture) continue;
            Row worst{op, 0, {}};
            for (const std::vector<uint8_t>& p : patterns(operatorParamSize[op])) {
                // The faster of two runs: a first run also wakes the pool.
                Timed t = timeCommand(op, p);
                const Timed again = timeCommand(op, p);
                if (again.seconds < t.seconds) t = again;
                if (t.work <= 0) continue;
                const double ns = t.seconds * 1e9 / double(t.work);
                if (ns > worst.nsPerUnit) worst = {op, ns, p};
            }
            rows.push_back(worst);
        }
    }
    double sum = 0;
    for (const Row& r : rows) sum += r.nsPerUnit;
    const double average = sum / double(rows.size());
    int outside = 0;
    for (const Row& r : rows) {
        const double ratio = r.nsPerUnit / average;
        outside += ratio > 2 || ratio < 0.5;
        std::string bytes;
        for (uint8_t b : r.params) bytes += (bytes.empty() ? "" : ",") + std::to_string(b);
        state.counters[std::string(operatorName(r.op)) + " ratio"] = ratio;
        std::fprintf(stderr, "%-16s %7.3f ns a unit, %5.2f x the average%s  (params %s)\n",
                     operatorName(r.op), r.nsPerUnit, ratio,
                     ratio > 2 || ratio < 0.5 ? "  OUTSIDE 2x" : "", bytes.c_str());
    }
    state.counters["average ns a unit"] = average;
    state.counters["operators outside 2x"] = outside;
}
BENCHMARK(BM_TextureWorkPerUnit)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
