// ImageQuad: one screen-aligned rectangle, flat or textured, fading from a
// start colour to an end colour with the block's blend function.
#include "platform/gl.h"
#include "texgen/texture.h"
#include "timeline/effect_table_entries.h"
#include "timeline/screen_params.h"

// Draws the frame's rectangle as a single quad from a copy of the parameter block, taking the
// colour at the frame's progress and leaving the GL state it sets in place on return.
void imageQuadEffect(const EffectFrame& frame, uint8_t* block) {
    const ImageQuadParams p = loadParams<ImageQuadParams>(block);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // Both the flag and the pointer must be set; a block that asks for a texture but has none is
    // drawn flat.
    if (p.textured && p.texture) {
        glBindTexture(GL_TEXTURE_2D, p.texture->glName);
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    const BlendLook& look = p.look;
    // Channels are rounded, not truncated: 0 to 255 at progress 0.5 is 127.5 and becomes 128.
    glColor4ub(lerpChannelByte(look.colourStart[0], look.colourEnd[0], frame.progress),
               lerpChannelByte(look.colourStart[1], look.colourEnd[1], frame.progress),
               lerpChannelByte(look.colourStart[2], look.colourEnd[2], frame.progress),
               lerpChannelByte(look.colourStart[3], look.colourEnd[3], frame.progress));
    glEnable(GL_BLEND);
    glBlendFunc(look.srcFactor, look.dstFactor);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2i(frame.left, frame.top);
    glTexCoord2f(1, 0);
    glVertex2i(frame.right, frame.top);
    glTexCoord2f(1, 1);
    glVertex2i(frame.right, frame.bottom);
    glTexCoord2f(0, 1);
    glVertex2i(frame.left, frame.bottom);
    glEnd();
}
