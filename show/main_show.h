// The main show, "Quarvel08 invite", in four parts: the textures, the
// Scenes, the Worlds and the score that places them on the beat grid.
#pragma once

#include "party.h"
#include "shows.h"

#include <string>
#include <vector>

namespace MainShow {

// Texture recipes: materials, pictures, glows and every text line.
void textures(ShowBuilder& show);
// The Scenes the Worlds place.
void scenes(ShowBuilder& show);
// The Worlds: space, logo, city, court, trophies, the nested galaxy, storm
// and the finale's Hall of Tides.
void worlds(ShowBuilder& show);
// The events, section by section.
void timeline(ShowBuilder& show);

// A text line: the line's texture is square with the ink in its middle, so
// it is shown in an 800 x 800 square whose middle row is cy (the
// transparent rest is discarded by the alpha test).
constexpr int lineQuad = 800;
// Heights of the text looks, in 1/256 of a 512 texture (3.125 virtual rows
// per unit when shown at lineQuad).
constexpr int headlineHeight = 26;
constexpr int lineHeight = 16;
constexpr int smallHeight = 13;

// Text sheets: name -> lines. Each line is exported as "name/i" with a dark
// halo around its white letters so it reads over any picture.
struct Sheet {
    std::string name;
    TextLook look;
    std::vector<std::string> lines;
    int size = 512;  // the large headlines get 1024 so they stay sharp on big screens
};
const std::vector<Sheet>& sheets();

}  // namespace MainShow
