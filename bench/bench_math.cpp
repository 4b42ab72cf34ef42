// Matrix product and inverse: the per-object cost of rebuilding world matrices.
#include "anim/math.h"

#include <benchmark/benchmark.h>

static void BM_MatrixFromTRSAndInverse(benchmark::State& state) {
    Vector3 p{1, 2, 3}, s{2, 2, 2};
    Quaternion q = quaternionNormalize({0.1f, 0.2f, 0.3f, 0.9f});
    for (auto _ : state) {
        Matrix4 m = matrixFromTRS(p, q, s);
        matrixInverse(m);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatrixFromTRSAndInverse);
