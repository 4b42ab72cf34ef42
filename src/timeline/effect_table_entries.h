// Every effect handler of the table: the screen effects here, the 3D
// effects from the world.
#pragma once

#include "timeline/event.h"
#include "world/world_effects.h"

void imageQuadEffect(const EffectFrame& frame, uint8_t* params);
void captureScreenEffect(const EffectFrame& frame, uint8_t* params);
void zoomEchoEffect(const EffectFrame& frame, uint8_t* params);
void blurPassesEffect(const EffectFrame& frame, uint8_t* params);
void resetParticlesEffect(const EffectFrame& frame, uint8_t* params);
void contrastGlowEffect(const EffectFrame& frame, uint8_t* params);
void mosaicCellsEffect(const EffectFrame& frame, uint8_t* params);
void waveGridEffect(const EffectFrame& frame, uint8_t* params);
void cameraShakeEffect(const EffectFrame& frame, uint8_t* params);
void gridWarpEffect(const EffectFrame& frame, uint8_t* params);
void zoomBlurEffect(const EffectFrame& frame, uint8_t* params);
