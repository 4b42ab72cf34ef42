// ImageQuad: one screen-aligned rectangle, flat or textured, fading from a
// start colour to an end colour with the block's blend function.
#include "platform/render.h"
#include "texgen/texture.h"
#include "timeline/effect_table_entries.h"
#include "timeline/screen_params.h"

// Copies the packed block out, sets up texturing, colour and blending, then emits a single quad.
// Texture coordinates run from (0, 0) at left/top to (1, 1) at right/bottom, so the whole picture
// is stretched over the rectangle whatever its proportions.
void imageQuadEffect(const EffectFrame& frame, uint8_t* block) {
    const ImageQuadParams p = loadParams<ImageQuadParams>(block);
    render.disable(GL_LIGHTING);
    render.disable(GL_DEPTH_TEST);
    // Both the flag and a texture are needed; otherwise texturing is switched off, so a texture
    // left bound earlier cannot colour the flat rectangle.
    if (p.textured && p.texture) {
        render.bindTexture(GL_TEXTURE_2D, p.texture->glName);
        render.enable(GL_TEXTURE_2D);
    } else {
        render.disable(GL_TEXTURE_2D);
    }
    const BlendLook& look = p.look;
    // Alpha fades along with the colour: 0 to 255 at progress 0.5 gives 127.5, sent as 128.
    render.color4ub(lerpChannelByte(look.colourStart[0], look.colourEnd[0], frame.progress),
               lerpChannelByte(look.colourStart[1], look.colourEnd[1], frame.progress),
               lerpChannelByte(look.colourStart[2], look.colourEnd[2], frame.progress),
               lerpChannelByte(look.colourStart[3], look.colourEnd[3], frame.progress));
    render.enable(GL_BLEND);
    render.blendFunc(look.srcFactor, look.dstFactor);
    render.begin(GL_QUADS);
    render.texCoord2f(0, 0);
    render.vertex2i(frame.left, frame.top);
    render.texCoord2f(1, 0);
    render.vertex2i(frame.right, frame.top);
    render.texCoord2f(1, 1);
    render.vertex2i(frame.right, frame.bottom);
    render.texCoord2f(0, 1);
    render.vertex2i(frame.left, frame.bottom);
    render.end();
}
