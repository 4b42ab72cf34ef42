// The effect table: effect type -> handler.
#include "timeline/effect_table_entries.h"
#include "timeline/event.h"

const EffectHandler effectTable[effectTypeCount] = {
    endShowEffect,       // 0 EndShow
    imageQuadEffect,     // 1 ImageQuad
    worldAnimateEffect,  // 2 WorldAnimate
    clearBuffersEffect,  // 3 ClearBuffers
    captureScreenEffect, // 4 CaptureScreen
    zoomEchoEffect,      // 5 ZoomEcho
    blurPassesEffect,    // 6 BlurPasses
    worldRenderEffect,   // 7 WorldRender
    resetParticlesEffect,// 8 ResetParticles
    contrastGlowEffect,  // 9 ContrastGlow
    nullptr,             // 10 no effect
    mosaicCellsEffect,   // 11 MosaicCells
    waveGridEffect,      // 12 WaveGrid
    isosurfaceEffect,    // 13 Isosurface
    cameraShakeEffect,   // 14 CameraShake
    gridWarpEffect,      // 15 GridWarp
    zoomBlurEffect,      // 16 ZoomBlur
};
