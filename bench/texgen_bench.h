// Timing texture operators on the shared workspace, one line per operator:
//
//   TEXGEN_OPERATOR_BENCH(Noise, TextureOp::Noise, 3, 7);
//
// registers "runTexgenOperator/Noise/256" and ".../1024" with the given
// parameter bytes. Layers 0..7 hold varied reproducible content; before each
// run (untimed) the scratch image gets a fresh copy of the target Layer 0,
// as the section reader gives it; the operator call alone is timed.
#pragma once

#include "texgen/operators.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Creates the workspace on first use, sets the size and fills the Layers.
void prepareTexgenWorkspace(int size);
void runTexgenOperator(benchmark::State& state, int operatorId, std::vector<uint8_t> params);

#define TEXGEN_OPERATOR_BENCH(name, operatorId, ...)                                       \
    BENCHMARK_CAPTURE(runTexgenOperator, name, int(operatorId),                            \
                      std::vector<uint8_t>{__VA_ARGS__})                                   \
        ->Arg(256)                                                                         \
        ->Arg(1024)                                                                        \
        ->Unit(benchmark::kMicrosecond)

// The literal per-pixel form of an operator (the models the tests compare
// against) on the same input: model(workspace, target, params) is timed.
//
//   LITERAL_BENCH(CellMosaic_510_literal, literal::cellMosaic, 255, 7);
void runLiteralForm(benchmark::State& state,
                    void (*model)(LayerWorkspace&, uint8_t*, const uint8_t*),
                    std::vector<uint8_t> params);

#define LITERAL_BENCH(name, model, ...)                                                      \
    BENCHMARK_CAPTURE(runLiteralForm, name, model, std::vector<uint8_t>{__VA_ARGS__})       \
        ->Arg(256)                                                                           \
        ->Arg(1024)                                                                          \
        ->Iterations(2)                                                                      \
        ->Unit(benchmark::kMicrosecond)
