// Shape, distortion and filter operators at 256 and 1024 through the shared
// per-operator harness. CellMosaic, DirectionalBlur and ScatterShapes are
// also timed in their literal per-pixel form on the same input (the models
// the tests compare against), beside the operator that replaces them.
#include "format/texture_format.h"
#include "support/texgen_literal.h"
#include "texgen_bench.h"

// 510 and 64 points.
TEXGEN_OPERATOR_BENCH(CellMosaic_510, TextureOp::CellMosaic, 255, 7);
LITERAL_BENCH(CellMosaic_510_literal, literal::cellMosaic, 255, 7);
TEXGEN_OPERATOR_BENCH(CellMosaic_64, TextureOp::CellMosaic, 32, 7);
LITERAL_BENCH(CellMosaic_64_literal, literal::cellMosaic, 32, 7);

// Directions from Layer 1: channel 0 is a horizontal ramp (runs of equal
// bytes), channel 1 constant along each row, channel 2 noise.
TEXGEN_OPERATOR_BENCH(DirectionalBlur_255_ramp, TextureOp::DirectionalBlur, 1, 0, 255);
LITERAL_BENCH(DirectionalBlur_255_ramp_literal, literal::directionalBlur, 1, 0, 255);
TEXGEN_OPERATOR_BENCH(DirectionalBlur_255_rows, TextureOp::DirectionalBlur, 1, 1, 255);
LITERAL_BENCH(DirectionalBlur_255_rows_literal, literal::directionalBlur, 1, 1, 255);
TEXGEN_OPERATOR_BENCH(DirectionalBlur_255_noise, TextureOp::DirectionalBlur, 1, 2, 255);
LITERAL_BENCH(DirectionalBlur_255_noise_literal, literal::directionalBlur, 1, 2, 255);
TEXGEN_OPERATOR_BENCH(DirectionalBlur_32_ramp, TextureOp::DirectionalBlur, 1, 0, 32);
LITERAL_BENCH(DirectionalBlur_32_ramp_literal, literal::directionalBlur, 1, 0, 32);

// 1023 discs and 257 squares, the counts the show uses.
TEXGEN_OPERATOR_BENCH(ScatterShapes_discs_1023, TextureOp::ScatterShapes, 0xFF, 3, 40, 255, 1, 2,
                      24, 5);
LITERAL_BENCH(ScatterShapes_discs_1023_literal, literal::scatterShapes, 0xFF, 3, 40, 255, 1, 2, 24,
              5);
TEXGEN_OPERATOR_BENCH(ScatterShapes_squares_257, TextureOp::ScatterShapes, 1, 1, 40, 255, 0, 2, 24,
                      5);
LITERAL_BENCH(ScatterShapes_squares_257_literal, literal::scatterShapes, 1, 1, 40, 255, 0, 2, 24,
              5);

TEXGEN_OPERATOR_BENCH(FillRect, TextureOp::FillRect, 10, 20, 200, 100);
TEXGEN_OPERATOR_BENCH(RingShape, TextureOp::RingShape, 40, 60, 128, 128);
TEXGEN_OPERATOR_BENCH(RoundRect, TextureOp::RoundRect, 10, 20, 200, 100, 128);
TEXGEN_OPERATOR_BENCH(Displace, TextureOp::Displace, 1, 0, 40, 1, 1, 40);
TEXGEN_OPERATOR_BENCH(Twirl, TextureOp::Twirl, 200);
TEXGEN_OPERATOR_BENCH(SineWarp, TextureOp::SineWarp, 3, 5, 20, 30);
TEXGEN_OPERATOR_BENCH(BumpDisplace, TextureOp::BumpDisplace, 1, 2, 180);
TEXGEN_OPERATOR_BENCH(Offset, TextureOp::Offset, 100, 30);
TEXGEN_OPERATOR_BENCH(RotoZoom, TextureOp::RotoZoom, 100, 120, 200, 180, 1, 40);
TEXGEN_OPERATOR_BENCH(Blur_4passes, TextureOp::Blur, 4, 3);
TEXGEN_OPERATOR_BENCH(Emboss, TextureOp::Emboss);
TEXGEN_OPERATOR_BENCH(Pixelate, TextureOp::Pixelate, 37, 50);
