// The literal noise and cell models that the benchmarks time beside the
// operators give the operators' pixels, so the two timings compare like
// with like.
#include "support/operator_harness.h"
#include "support/texgen_literal_generators.h"
#include "texgen/operators.h"

#include <gtest/gtest.h>

TEST(LiteralGenerators, MatchTheOperators) {
    struct Case {
        int op;
        LiteralOperator model;
        std::vector<uint8_t> params;
    };
    const Case cases[] = {
        {TextureOp::Noise, literal::noise, {3, 7}},
        {TextureOp::Noise, literal::noise, {9, 2}},  // finer than the image
        {TextureOp::NoiseOctaves, literal::noiseOctaves, {1, 6, 160, 3}},
        {TextureOp::FractalNoise, literal::fractalNoise, {9}},
        {TextureOp::CellDistance, literal::cellDistance, {60, 40, 3}},
        {TextureOp::CellDistance, literal::cellDistance, {0, 40, 3}},
    };
    for (int size : {64, 256}) {
        setTextureSize(size);
        fillLayerRandom(0, 5);
        for (const Case& c : cases) {
            const ImageDiff d = compareImages(runOperator(operatorTable[c.op], 0, c.params),
                                              runLiteral(c.model, 0, c.params));
            EXPECT_EQ(d.count, 0) << operatorName(c.op) << " at " << size << ": first at (" << d.x
                                  << ", " << d.y << ")";
        }
    }
}
