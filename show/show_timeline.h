// The settings of the timeline helpers of ShowBuilder: what each kind of
// event looks like, with defaults that make the short forms read well.
#pragma once

#include "show_time.h"

#include <string>

// A world render: which camera and clip, which stretch of their normalised
// time the event runs over, and where on screen.
struct View {
    int camera = 0;
    std::string clip;  // empty: the World's first clip
    Range cameraTime{0, 1};
    Range clipTime{0, 1};
    bool keepCamera = false;  // do not hand this camera to later renders
    Rect from = band, to = band;
    int track = Layer::world;
};

// A textured or flat rectangle: colour (tint and fade) from start to end of
// the event, moving from one rectangle to another.
struct Quad {
    Rgba from = white, to = white;
    ScreenBlend blend = alphaOver;
    Rect rect = band;
    Rect toRect = {-1, -1, -1, -1};  // unset: stays at rect
    int track = Layer::picture;
};

// A text card: fades in, holds, fades out, drifting by (driftX, driftY)
// virtual pixels over its span.
struct Card {
    Rect rect = band;
    Rgba colour = white;
    ScreenBlend blend = alphaOver;
    Time fadeIn = 30, fadeOut = 30;
    int driftX = 0, driftY = 0;
    int track = Layer::text;
    bool brief = false;  // on screen under minimumCardTime on purpose: no warning
};
// The least time a card is on screen to be read.
constexpr Time minimumCardTime = 100;

// The capture-and-redraw effects (ZoomEcho, BlurPasses, ContrastGlow,
// ZoomBlur): colour and blend of the redraw, passes and step.
struct Feedback {
    Rgba from = white, to = white;
    ScreenBlend blend = alphaOver;
    int slot = 0;
    int count = 8;
    int amount = 10;
    Rect rect = band;
    int track = Layer::effect;
};

// GridWarp: mode 0..6, amount over the event.
struct Warp {
    int mode = 0;
    Range amount{0, 1};
    Rgba from = white, to = white;
    ScreenBlend blend = opaque;
    int slot = 0;
    Rect rect = band;
    int track = Layer::effect;
};

// MosaicCells.
struct Mosaic {
    int cells = 300;
    int seed = 1;
    int slices = 12;
    Range radius{0.15f, 0.15f};  // viewport units (the rectangle spans 2)
    float jitter = 0.05f;
    Range phase{0, 1};
    ScreenBlend blend = opaque;
    int slot = 0;
    Rect rect = band;
    int track = Layer::effect;
};

// WaveGrid: four travelling sine waves moving the texture mapping.
struct Waves {
    Rgba from = white, to = white;
    ScreenBlend blend = alphaOver;
    float speed = 1;
    float columnWeight[4] = {3, 0, 2, 1};
    float rowWeight[4] = {0, 3, 1, 2};
    float frequency[4] = {1, 1, 1.5f, 0.7f};
    float phaseRate[4] = {2, 3, -2, 1};
    bool lit = false;
    Rect rect = band;
    int track = Layer::picture;
};

// CameraShake: offsets added to the eye and target of the renders after it.
struct Shake {
    float eyeScale = 5, targetScale = 5;
    Range amplitude{0.03f, 0};
    int period = 3;  // hundredths between random keys
    int track = Layer::motion;
};

// Isosurface: the blob tunnel. Bytes as the block stores them (speeds are
// /25.5, amplitudes and strength /255); speedA and speedB at least 6 and
// amplitudeC and amplitudeD at least 51, or the blob set-up cannot finish.
// Every tunnel event of a show shares one ring of slabs, prepared at load
// by the last of them: an event starts by flying through what the ring
// holds and replaces it at slabRate slabs per second.
struct Tunnel {
    int seed = 7;
    float fieldOfView = 70;
    Rgba fog = black;
    int speedA = 30, speedB = 30, amplitudeC = 120, amplitudeD = 120;
    int speedE = 20, speedF = 20, amplitudeG = 80, amplitudeH = 80;
    int strengthScale = 200;
    bool solid = true, wireframe = false, lighting = true;
    int slabRate = 25, slabStep = 2;
    std::string texture;  // empty: untextured
    Rect rect = band;
    int track = Layer::world;
};
