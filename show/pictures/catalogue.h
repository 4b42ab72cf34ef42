// The show's pictures: each a program that renders one image from our own
// code. picture-build renders them all and writes NAME.jpg for each, and
// the application's icon as raw RGBA.
#pragma once

#include "canvas.h"

struct PictureEntry {
    const char* name;
    int width, height;
    void (*render)(Canvas& c);
};

// A ringed planet over a starfield (the loading show's picture).
void renderPlanet(Canvas& c);
// A Mandelbrot set detail with smooth colouring.
void renderMandelbrot(Canvas& c);
// A Julia set in cold colours.
void renderJulia(Canvas& c);
// A ray-marched mountain landscape at dusk.
void renderLandscape(Canvas& c);
// Ray-traced mirror spheres on a chequered floor.
void renderSpheres(Canvas& c);
// The party poster: name, dates and place over a sunburst.
void renderPoster(Canvas& c);
// A harbour skyline at night (the party's place).
void renderHarbour(Canvas& c);
// A chart of the way to the hall.
void renderMap(Canvas& c);
// The hall inside: the big screen and rows of machines.
void renderHall(Canvas& c);

// The application's icon, size x size RGBA8 with a transparent ground.
std::vector<uint8_t> renderIcon(int size);
constexpr int iconSize = 64;

extern const PictureEntry pictureCatalogue[];
extern const int pictureCount;
