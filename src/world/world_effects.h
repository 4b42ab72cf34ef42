// The effect handlers of the 3D effect types (the timeline's effect table
// lists them).
#pragma once

#include "format/effect_frame.h"

void worldAnimateEffect(const EffectFrame& frame, uint8_t* params);
void worldRenderEffect(const EffectFrame& frame, uint8_t* params);
void isosurfaceEffect(const EffectFrame& frame, uint8_t* params);
