// The texture recipes of a section run side by side.
//
// Recipes would depend on each other only through the generator, and every
// operator that draws from it seeds it first. So with threads to spare the
// section is read first (checked and reported as always) and every texture
// node made, named and linked in section order; then the recipe lanes run
// the recipes, each in a workspace of its own and the longest first (so
// that no long recipe is left to run alone at the end), while the GL thread uploads
// the textures as they come and hands on the operators' problems and the
// loading progress in section order, as one thread would. Each lane draws
// from a generator of its own (anim/random.h) and notes the state its
// blocks of draws leave (GeneratorUse); afterwards the main thread's
// generator is left as the last drawing command in section order left it.
#pragma once

#include "format/stream.h"
#include "texgen/operators.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TextureNode;
struct PictureQueue;

struct PlannedCommand {
    TextureCommand cmd;  // cmd.params points at params
    uint8_t params[32];
    int flags;
    size_t offset;  // where the command starts in the image
    bool usable;    // the reader found it runnable
    int64_t work;   // a bound on its pixel operations (0 when not runnable)
};

struct PlannedRecipe {
    int size = 0, textureId = 0;
    int commandCount = 0;  // as the record states (a damaged record holds fewer)
    size_t offset = 0;     // where the record starts
    int64_t work = 0;      // a bound on its pixel operations, to start the longest first
    std::vector<PlannedCommand> commands;
};

struct SectionPlan {
    int textureCount = 0;
    std::vector<PlannedRecipe> recipes;
};

// Runs the plan's recipes side by side, the longest first, with the
// queue's pictures prepared in the order the lanes want them, and links their textures into
// *listHead in section order.
void runRecipesSideBySide(ProjectStream& s, SectionPlan& plan, PictureQueue& pictures,
                          TextureNode** listHead);
