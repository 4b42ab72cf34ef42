/*
 * Turns RGBA pixels into a PNG held in memory and stores finished bytes in a file. libpng hands
 * its output to a callback that appends to a vector. Its errors are kept as text and leave by a
 * long jump back into the encoder, which frees libpng's structures and reports. The file is
 * written after encoding has succeeded, so a failed encode leaves the path untouched.
 */
#include "tool/png_write.h"

#include "tool/output_file.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

// libpng's message for the failure, kept for the report.
void keepPngError(png_structp png, png_const_charp message) {
    // libpng requires that an error handler does not return, hence the jump; the text must be
    // stored before it.
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) *text = message;
    png_longjmp(png, 1);
}

}  // namespace

bool encodePng(int width, int height, const uint8_t* rgba, std::vector<uint8_t>& out,
               std::string* error) {
    out.clear();
    std::string pngMessage;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngMessage, keepPngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built before setjmp, so that a jump back cannot skip its construction or destruction.
    std::vector<png_bytep> rows((size_t(height)));
    // A failure in a libpng call further down lands here a second time, now with a nonzero result,
    // and takes the same cleanup path.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error)
            *error = "cannot encode a PNG of " + std::to_string(width) + " x " +
                     std::to_string(height) + ": " +
                     (pngMessage.empty() ? "out of memory" : pngMessage);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // The rows point into the caller's pixels without a copy: at width 800, row 2 starts at byte
    // 6400.
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(rgba + size_t(y) * width * 4);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
    std::string unused;
    return writeOutputFile(path, bytes.data(), bytes.size(), error ? error : &unused);
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba,
              std::string* error) {
    std::vector<uint8_t> bytes;
    return encodePng(width, height, rgba, bytes, error) && writeFileBytes(path, bytes, error);
}
