// Effects whose families are not built yet draw nothing. Each family's file
// replaces its entries here.
#include "timeline/effect_table_entries.h"

void resetParticlesEffect(const EffectFrame&, uint8_t*) {}
void cameraShakeEffect(const EffectFrame&, uint8_t*) {}
