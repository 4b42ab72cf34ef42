// Project images for the load and frame measurements, shared by the tests
// and the benchmarks: a texture section of large recipes that together use
// every operator, a scene section with subdivision, and a show with one
// stretch of time for every effect type.
#pragma once

#include "project/project.h"
#include "timeline/screen_params.h"

#include <cstdint>
#include <vector>

// Four 1024 x 1024 recipes and a few small ones (256, 128, 64, 32) over all
// operators, exporting textures between commands, re-exporting modified
// Layers, keeping some pixels and ending one recipe with ten exports in a
// row. The other sections are empty.
std::vector<uint8_t> largeTextureProject();

// A scene section of dense primitives refined by butterfly and linear
// subdivision and smoothing; the other sections are empty.
std::vector<uint8_t> subdivisionSceneProject();

// The loading show's textures, scenes and World followed by an event
// section in which every effect type (EndShow last, type 10 left out) has a
// stretch of one second of its own: effect type k is drawn alone, over a
// cleared band, at effectTypeClock(k).
std::vector<uint8_t> effectTypesProject();
// The wave grid the timings draw: four waves over the grid, lit, untextured.
WaveGridParams litWaveGrid(const BlendLook& look);
int32_t effectTypeClock(int type);
// The effect types in that show, in order.
std::vector<int> effectTypesShown();

// The byte range of each section of an image, from a checked load with
// the given texture threads.
struct SectionOffsets {
    size_t texture = 0, selectionList = 0, scene = 0, world = 0, event = 0, end = 0;
};
SectionOffsets sectionOffsets(const std::vector<uint8_t>& image);

// The embedded images as byte vectors.
std::vector<uint8_t> mainProjectBytes();
std::vector<uint8_t> loadingProjectBytes();
