// Text (5) and JpegImage (35): the operators that bring rasterised text and
// decoded pictures into a texture.
#include "platform/font_rasteriser.h"
#include "platform/jpeg_decoder.h"
#include "texgen/operators.h"
#include "texgen/parallel.h"
#include "texgen/picture_prepare.h"

#include <string>
#include <vector>

namespace {

const char* const fontTable[] = {
    "Arial", "Verdana", "Courier New", "Webdings", "Lucida Console", "Tahoma", "Impact",
    "Wingdings", "Times New Roman", "Microsoft Sans Serif", "Trebuchet MS", "Symbol",
};
constexpr int fontCount = int(sizeof(fontTable) / sizeof(fontTable[0]));

}  // namespace

// Parameters: height, x, y (1/256 of the size), bold, italic, font index,
// extra character spacing (1/256 of the size); then the string. The text is
// drawn white on black into a size x size bitmap with its cell's top-left at
// the bitmap's origin.
void prepareText(const TextureCommand& cmd, int size, PreparedPicture& out) {
    const uint8_t* p = cmd.params;
    int font = p[5];
    if (font >= fontCount) {
        out.problems.push_back("font index " + std::to_string(font) +
                               " is out of range; Arial is used");
        font = 0;
    }
    TextStyle style;
    style.faceName = fontTable[font];
    style.cellHeight = (p[0] * size) >> 8;
    style.bold = p[3] != 0;
    style.italic = p[4] != 0;
    style.characterExtra = (p[6] * size) >> 8;
    const char* text = cmd.text ? cmd.text : "";
    if (style.cellHeight == 0 && *text) out.problems.push_back("text height is zero; nothing is drawn");
    out.pixels.assign(size_t(size) * size, 0);
    if (!rasteriseText(text, style, out.pixels.data(), size, size))
        out.problems.push_back("no installed font face for " + std::string(style.faceName));
}

// The coverage is moved by the position with wrap-around: every scratch
// pixel becomes (v, v, v, v) for the coverage v that lands on it.
void textOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    const int size = ws.width;
    PreparedPicture here;
    const PreparedPicture* text = cmd.prepared;
    if (!text) {
        prepareText(cmd, size, here);
        text = &here;
    }
    for (const std::string& problem : text->problems) reportOperatorProblem(problem.c_str());
    const uint8_t* p = cmd.params;
    const int mask = size - 1;
    const int left = (p[1] * size) >> 8, top = (p[2] * size) >> 8;
    const uint8_t* coverage = text->pixels.data();
    const int shift = left & mask;
    parallelRows(size, size, [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            const uint8_t* src = coverage + size_t(r) * size;
            uint8_t* row = scratch + size_t((top + r) & mask) * size * 4;
            // Two runs: up to the right edge, then on from column 0.
            writeGreyImage(row + 4 * size_t(shift), src, size_t(size - shift));
            writeGreyImage(row, src + (size - shift), size_t(shift));
        }
    });
}

// Parameters: the JPEG file's length and bytes. The picture is stretched or
// shrunk to fill all size x size pixels, alpha 255, its top row at scratch
// row 0.
void prepareJpegImage(const TextureCommand& cmd, int size, PreparedPicture& out) {
    out.pixels.resize(size_t(size) * size * 4);
    std::string problem;
    const JpegStatus status =
        decodeJpegScaled(cmd.data, cmd.dataLength, size, size, out.pixels.data(), &problem);
    out.decoded = status != JpegFailed;
    if (status != JpegDecoded) out.problems.push_back(problem);
}

// Undecodable data leaves the scratch image as the previous command left it
// (the section reader does not refresh it for this operator).
void jpegImageOp(LayerWorkspace& ws, uint8_t* scratch, const TextureCommand& cmd) {
    PreparedPicture here;
    const PreparedPicture* picture = cmd.prepared;
    if (!picture) {
        prepareJpegImage(cmd, ws.width, here);
        picture = &here;
    }
    if (picture->decoded) parallelCopy(scratch, picture->pixels.data(), picture->pixels.size());
    for (const std::string& problem : picture->problems) reportOperatorError(problem.c_str());
}
