// Every effect handler of the table, declared in one place.
#pragma once

#include "timeline/event.h"

void imageQuadEffect(const EffectFrame& frame, uint8_t* params);
void worldAnimateEffect(const EffectFrame& frame, uint8_t* params);
void captureScreenEffect(const EffectFrame& frame, uint8_t* params);
void zoomEchoEffect(const EffectFrame& frame, uint8_t* params);
void blurPassesEffect(const EffectFrame& frame, uint8_t* params);
void worldRenderEffect(const EffectFrame& frame, uint8_t* params);
void resetParticlesEffect(const EffectFrame& frame, uint8_t* params);
void contrastGlowEffect(const EffectFrame& frame, uint8_t* params);
void mosaicCellsEffect(const EffectFrame& frame, uint8_t* params);
void waveGridEffect(const EffectFrame& frame, uint8_t* params);
void isosurfaceEffect(const EffectFrame& frame, uint8_t* params);
void cameraShakeEffect(const EffectFrame& frame, uint8_t* params);
void gridWarpEffect(const EffectFrame& frame, uint8_t* params);
void zoomBlurEffect(const EffectFrame& frame, uint8_t* params);
