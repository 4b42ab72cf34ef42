// The main show's texture recipes. Materials for the Worlds (sub-ids 0..7,
// which Scenes and Worlds can reach), the pictures with their variations,
// screen textures for the wave grid and the tunnel, and the text lines.
#include "main_show.h"

namespace MainShow {

const std::vector<Sheet>& sheets() {
    static const std::vector<Sheet> all = {
        {"title", {.font = FontImpact, .height = 40, .spacing = 1}, {Party::name}, 1024},
        {"intro",
         {.font = FontVerdana, .height = lineHeight, .bold = true},
         {"IN AUGUST THE TIDE TURNS", "THE HARBOUR LIGHTS UP", "AND THE SCENE GATHERS",
          "AN INVITATION TO"}},
        {"info",
         {.font = FontVerdana, .height = lineHeight, .bold = true},
         {Party::dates, "HALL OF TIDES", "VELLMARK HARBOUR", "THREE DAYS OF",
          "DEMOS, MUSIC AND PIXELS"}},
        {"compo",
         {.font = FontImpact, .height = headlineHeight, .spacing = 1},
         {"COMPETITIONS", "PC DEMO", "64K INTRO", "4K INTRO", "OLDSCHOOL DEMO", "TRACKED MUSIC",
          "PIXEL GRAPHICS", "WILD"},
         1024},
        {"compoNote",
         {.font = FontTahoma, .height = smallHeight, .bold = true},
         {"SEVEN WAYS TO WIN", "BIG SCREEN, BIG SOUND", "ONE FILE, 65536 BYTES",
          "4096 BYTES OF MAGIC", "REAL HARDWARE ONLY", "FOUR CHANNELS OR MORE",
          "HAND-DRAWN, NO FILTERS", "ANYTHING GOES"}},
        {"call",
         {.font = FontVerdana, .height = lineHeight, .bold = true},
         {"BRING YOUR DEMOS", "BRING YOUR FRIENDS", "BRING YOUR COMPUTER", "COME TO VELLMARK",
          "ARE YOU READY?"}},
        {"facts",
         {.font = FontImpact, .height = headlineHeight, .spacing = 1},
         {"22-24 AUGUST 2008", "BIG SCREEN", "LOUD SOUND", "FAST NETWORK", "SLEEPING SPACE",
          "ENTRY 15 EURO", "ALL PLATFORMS"},
         1024},
        // Under some of the facts.
        {"factNote",
         {.font = FontTahoma, .height = smallHeight, .bold = true},
         {"HALL OF TIDES, VELLMARK HARBOUR", Party::booking, Party::door, Party::remoteEntries,
          Party::entriesClose}},
        {"greets",
         {.font = FontVerdana, .height = lineHeight, .bold = true},
         {"GREETINGS TO", "ASTERION - BLUE MORPHO", "CALYX - DUNEWALKERS",
          "ELVENSTEEL - FROSTBYTE", "GLIMMER - HALCYON", "INKWELL - JUNIPER", "KESTREL - LUMEN",
          "MIRAGE - NOCTURNE"}},
        {"credits",
         {.font = FontVerdana, .height = lineHeight, .bold = true},
         {"CODE", "ORLA VANTE", "MUSIC", "TOMS REDGRAVE", "GRAPHICS", "IDA MORWEN",
          "SEE YOU IN VELLMARK"}},
        // How to reach the party: beside the poster, and on the end card.
        {"contact",
         {.font = FontVerdana, .height = smallHeight, .bold = true},
         {"ENTRY 15 EURO", Party::web, Party::mail, Party::booking, Party::door, Party::entriesClose},
         1024},
        {"contactHead", {.font = FontImpact, .height = headlineHeight, .spacing = 1}, {"HOW TO JOIN"}, 1024},
    };
    return all;
}

namespace {

// Every line as white letters in a dark halo: the blurred coverage, its low
// values lifted by a sine curve, becomes the alpha around the letters.
void textSheets(ShowBuilder& show) {
    for (const Sheet& s : sheets()) {
        Recipe& r = show.recipe("text/" + s.name, s.size);
        for (size_t i = 0; i < s.lines.size(); ++i) {
            r.centredText(0, s.lines[i], s.look)
                .copyLayer(1, 0)
                .blur(1, 3, 1)
                .sineChannel(1, channelA, 1, replaceAlpha)
                .lighten(0, 1, replaceAlpha)
                .exportAs(0, s.name + "/" + std::to_string(i));
        }
    }
}

// Glows and sprites for particles and flares (64 pixels, sub-ids 0..7).
void sprites(ShowBuilder& show) {
    show.recipe("sprites", 64)
        .radialGradient(0, 255)
        .exportAs(0, "glow")
        .ring(1, 70, 20)
        .blur(1, 1, 2)
        .lighten(1, 0)
        .exportAs(1, "halo")
        .scatterShapes(2, 12, 120, 255, true, 4, 12, 9)
        .shadeByLayer(2, 0, channelR)
        .exportAs(2, "sparks")
        .cornerGradient(3, rgba(255, 255, 255), rgba(255, 200, 120), rgba(255, 160, 60),
                        rgba(255, 80, 40))
        .copyLayer(4, 0)
        .contrast(4, 200)
        .shadeByLayer(3, 4, channelR)
        .exportAs(3, "ember");
}

// The planet, its ring, the moon and the sky reflection (512).
void planetMaterials(ShowBuilder& show) {
    show.recipe("planet", 512)
        // Continents: octave noise through a sea-to-land palette, lit by an
        // embossed copy of itself.
        .noiseOctaves(0, 2, 7, 150, 11)
        .copyLayer(1, 0)
        .colourMap(0, rgba(10, 40, 120), rgba(60, 170, 210))
        .clampChannel(1, channelR, 120, 200)
        .colourMap(1, rgba(20, 90, 30), rgba(220, 200, 150))
        .copyLayer(2, 1, replaceAll)
        .noiseOctaves(3, 2, 7, 150, 11)
        .contrast(3, 255)
        .maskedMix(0, 2, 3, channelR)
        // Clouds: smooth blobs frayed by finer octaves, their upper half
        // stretched, embossed so they have form, laid over at four fifths.
        .noise(4, 3, 21)
        .noiseOctaves(3, 3, 7, 150, 40)
        .mixLayer(4, 3, 110)
        .contrast(4, 0, subtractRGB)
        .copyLayer(4, 4, addRGB)
        .copyLayer(4, 4, addRGB)
        .copyLayer(3, 4)
        .emboss(3)
        .mixLayer(4, 3, 60, replaceRGB)
        .colourMap(4, rgba(0, 0, 0), rgba(240, 244, 255))
        .copyLayer(1, 0)
        .lighten(1, 4, replaceRGB)
        .mixLayer(0, 1, 205, replaceRGB)
        .exportAs(0, "planet/surface")
        // The moon: craters from cell distances, embossed.
        .cellDistance(5, 24, 30, 5)
        .fractalNoise(6, 8)
        .mixLayer(5, 6, 90)
        .emboss(5)
        .colourMap(5, rgba(60, 55, 70), rgba(230, 225, 210))
        .exportAs(5, "planet/moon")
        // The ring: bands across the texture's u (SinePlasma along x only),
        // faded at its inner and outer edge.
        .sinePlasma(6, 0, 9)
        .sineChannel(6, channelR, 3, replaceRGB)
        .colourMap(6, rgba(120, 80, 40, 0), rgba(255, 230, 190, 230))
        .exportAs(6, "planet/ring")
        // The sky a chrome surface reflects: warm below, cold above.
        .cornerGradient(7, rgba(20, 30, 90), rgba(70, 120, 255), rgba(255, 150, 60),
                        rgba(120, 30, 90))
        .sinePlasma(1, 2, 3)
        .mixLayer(7, 1, 60, replaceRGB)
        .blur(7, 2, 8)
        .exportAs(7, "planet/sky");
}

// City and sculpture materials (256).
void cityMaterials(ShowBuilder& show) {
    Recipe& city = show.recipe("city", 256);
    // Windows: eight rows of eight upright panes, each lit or dark at
    // random, on a dark wall.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            city.fillRect(0, 32 * column + 7, 32 * row + 5, 18, 22);
    city.noise(1, 4, 57)
        .pixelate(1, 8, 8)
        .contrast(1, 255)
        .copyLayer(0, 1, multiplyRGB)
        .colourMap(0, rgba(34, 36, 58), rgba(255, 225, 140))
        .exportAs(0, "city/windows")
        // Street tiles: rounded tiles, embossed and tinted.
        .roundRect(1, 8, 8, 112, 112, 120)
        .offset(1, 64, 64)
        .copyLayer(2, 1)
        .roundRect(2, 136, 136, 112, 112, 120)
        .lighten(1, 2)
        .roundRect(2, 136, 8, 112, 112, 120)
        .lighten(1, 2)
        .roundRect(2, 8, 136, 112, 112, 120)
        .lighten(1, 2)
        .emboss(1)
        .colourMap(1, rgba(10, 20, 40), rgba(90, 140, 200))
        .exportAs(1, "city/street")
        // Neon: a ring and a rectangle outline glowing pink and cyan.
        .ring(3, 90, 16)
        .fillRect(3, 16, 16, 224, 8)
        .fillRect(3, 16, 232, 224, 8)
        .blur(3, 2, 2)
        .cornerGradient(4, rgba(255, 40, 200), rgba(40, 220, 255), rgba(40, 220, 255),
                        rgba(255, 40, 200))
        .shadeByLayer(4, 3, channelR)
        .copyLayer(4, 3, replaceAlpha)
        .exportAs(4, "city/neon")
        // Chrome: a twirled plasma, sine-warped and hue-turned.
        .sinePlasma(5, 3, 2)
        .twirl(5, 200)
        .sineWarp(5, 2, 3, 10, 10)
        .colourMap(5, rgba(20, 10, 60), rgba(250, 240, 255))
        .hueSaturation(5, 40, 60, replaceRGB)
        .exportAs(5, "city/chrome")
        // Grass for the scattered blades.
        .noise(6, 6, 4)
        .directionalBlur(6, 6, channelR, 8)
        .colourMap(6, rgba(10, 60, 20), rgba(160, 255, 90))
        .exportAs(6, "city/grass");
}

// Pictures and the screen textures made from them (512). Events reach
// every sub-id.
void pictures(ShowBuilder& show) {
    Recipe& r = show.recipe("pictures", 512);
    r.picture(0, "poster").exportAs(0, "pic/poster");
    // 16:9 crops from the middle of the square pictures, for the band:
    // rows stretched by 16/9 about the middle row.
    for (const char* name : {"mandelbrot", "julia", "spheres", "landscape", "harbour"})
        r.picture(0, name)
            .rotoZoom(0, 128, 28, 255, 144, true, 0)
            .exportAs(0, std::string("wide/") + name);
    r.picture(1, "mandelbrot")
        // A warped copy for the wave grid: the fractal pulled about by its
        // own brightness.
        .displace(1, 1, channelG, 60, 1, channelB, 60)
        .bumpDisplace(1, 1, channelR, 170)
        .exportAs(1, "pic/warped")
        // The landscape as cells of flat colour.
        .picture(4, "landscape")
        .cellMosaic(4, 120, 7)
        .exportAs(4, "pic/cells");
}

// Plasma and tunnel surfaces (256).
void surfaces(ShowBuilder& show) {
    show.recipe("surfaces", 256)
        .sinePlasma(0, 2, 3)
        .sinePlasma(1, 5, 1)
        .mixLayer(0, 1, 128)
        .colourMap(0, rgba(30, 0, 80), rgba(255, 120, 40))
        .hueSaturation(0, 200, 0, replaceRGB)
        .exportAs(0, "plasma")
        .fractalNoise(2, 3)
        .cellDistance(3, 30, 40, 9)
        .invert(3)
        .mixLayer(2, 3, 110)
        .colourMap(2, rgba(0, 30, 50), rgba(120, 255, 230))
        .exportAs(2, "tunnel")
        .noise(4, 3, 77)
        .exportAs(4, "deform", true);
}

// The finale's sunrise sky, behind its World, and its sea (256).
void finaleSurfaces(ShowBuilder& show) {
    show.recipe("finale", 256)
        .cornerGradient(0, rgba(30, 10, 70), rgba(50, 20, 100), rgba(250, 120, 80), rgba(200, 70, 110))
        .noiseOctaves(1, 1, 4, 120, 5)
        .mixLayer(0, 1, 30, replaceRGB)
        .exportAs(0, "finale/sky")
        // A faint nebula for the galaxy: octave noise, its bright half in
        // violet and teal.
        .noiseOctaves(5, 1, 6, 130, 61)
        .contrast(5, 0, subtractRGB)
        .copyLayer(5, 5, addRGB)
        .colourMap(5, rgba(4, 4, 14), rgba(110, 60, 150))
        .noiseOctaves(6, 2, 6, 120, 62)
        .colourMap(6, rgba(0, 0, 0), rgba(20, 90, 110))
        .mixLayer(5, 6, 70, replaceRGB)
        .exportAs(5, "galaxy/nebula")
        // The same sky warmer, rose and amber, for the breakdown.
        .noiseOctaves(6, 1, 6, 130, 71)
        .contrast(6, 0, subtractRGB)
        .copyLayer(6, 6, addRGB)
        .colourMap(6, rgba(12, 4, 14), rgba(150, 50, 95))
        .noiseOctaves(1, 2, 6, 120, 72)
        .colourMap(1, rgba(0, 0, 0), rgba(110, 70, 20))
        .mixLayer(6, 1, 60, replaceRGB)
        .exportAs(6, "galaxy/rose")
        // A glow behind the storm: deep magenta in the middle, black out.
        .radialGradient(7, 255)
        .colourMap(7, rgba(0, 0, 0), rgba(70, 16, 64))
        .exportAs(7, "storm/glow")
        // The city's dusk: deep blue above, a violet glow at the horizon.
        .cornerGradient(4, rgba(10, 14, 50), rgba(16, 20, 60), rgba(120, 60, 120), rgba(90, 50, 120))
        .exportAs(4, "city/dusk")
        .sinePlasma(2, 6, 2)
        .sinePlasma(3, 3, 9)
        .mixLayer(2, 3, 128)
        // Soft and low in contrast, so that it holds still far off.
        .blur(2, 2, 2)
        .colourMap(2, rgba(22, 38, 100), rgba(95, 150, 225))
        .exportAs(2, "finale/sea");
}

}  // namespace

void textures(ShowBuilder& show) {
    sprites(show);
    planetMaterials(show);
    cityMaterials(show);
    pictures(show);
    surfaces(show);
    finaleSurfaces(show);
    textSheets(show);
}

}  // namespace MainShow
