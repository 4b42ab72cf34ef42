#pragma once

// The grid of the grid-warp effect: 65 x 49 points over a 64 x 48 grid of
// cells, indexed column-major (all rows of column 0 first).
constexpr int warpColumns = 65;
constexpr int warpRows = 49;

struct WarpPoint {
    float s, t;
};
struct WarpGrid {
    WarpPoint points[warpColumns][warpRows];
};

// The fixed table of random offsets the jitter modes read, built once at
// start-up from the generator's initial state.
struct JitterTable {
    double jx[warpColumns][warpRows];
    double jy[warpColumns][warpRows];
};
extern JitterTable jitterTable;

// Fills the table for the texture window (s0, t0)-(s1, t1), drawing from
// the current generator.
void buildJitterTable(float s0, float t0, float s1, float t1);
// Start-up: the table for an 800 x 600 frame captured into a 1024 x 1024
// slot, drawn from the generator's initial state.
void initGridWarp();

// Fills a grid by distortion mode (0..6; other modes draw nothing) and draws
// it over the rectangle through the texture window (s0, t0)-(s1, t1).
void warpGrid(int mode, float amount, float left, float top, float right, float bottom, float s0,
              float t0, float s1, float t1);
// Fills the grid without drawing; false for modes that draw nothing. Mode 4
// fills only the cells' corners (columns 0..63, rows 0..47).
bool fillWarpGrid(WarpGrid& grid, int mode, float amount, float s0, float t0, float s1, float t1);
void drawWarpGrid(const WarpGrid& grid, float left, float top, float right, float bottom);
