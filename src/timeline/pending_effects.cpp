// Effects whose families are not built yet draw nothing. Each family's file
// replaces its entries here.
#include "timeline/effect_table_entries.h"

void imageQuadEffect(const EffectFrame&, uint8_t*) {}
void worldAnimateEffect(const EffectFrame&, uint8_t*) {}
void captureScreenEffect(const EffectFrame&, uint8_t*) {}
void zoomEchoEffect(const EffectFrame&, uint8_t*) {}
void blurPassesEffect(const EffectFrame&, uint8_t*) {}
void worldRenderEffect(const EffectFrame&, uint8_t*) {}
void resetParticlesEffect(const EffectFrame&, uint8_t*) {}
void contrastGlowEffect(const EffectFrame&, uint8_t*) {}
void mosaicCellsEffect(const EffectFrame&, uint8_t*) {}
void waveGridEffect(const EffectFrame&, uint8_t*) {}
void isosurfaceEffect(const EffectFrame&, uint8_t*) {}
void cameraShakeEffect(const EffectFrame&, uint8_t*) {}
void gridWarpEffect(const EffectFrame&, uint8_t*) {}
void zoomBlurEffect(const EffectFrame&, uint8_t*) {}
