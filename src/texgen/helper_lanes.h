// Helper threads of the texture generator, beside the band pool's workers
// (texgen/parallel.h): they run texture recipes side by side and rasterise
// text and decode pictures of commands still to come, while the thread that
// owns the GL context uploads.
#pragma once

// Helper threads, each running one task at a time beside the caller: the
// picture lane works out Text and JpegImage commands ahead of their turn,
// the storage lane readies the memory the uploads will take, the recipe
// lanes run texture recipes side by side while the thread that owns the GL
// context uploads what they make.
enum HelperLane : int { PictureLane = 0, StorageLane = 1, FirstRecipeLane = 2 };
constexpr int recipeLaneCount = 4;
constexpr int helperLaneCount = 2 + recipeLaneCount;

// Runs task(context) on the lane's thread (on the caller when the thread
// count is 1); the task may use parallelBands. helperTaskDone tells whether
// it has finished, finishHelperTask waits for it.
void startHelperTask(int lane, void (*task)(void*), void* context);
bool helperTaskDone(int lane);
void finishHelperTask(int lane);
