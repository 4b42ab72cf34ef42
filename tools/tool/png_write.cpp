#include "tool/png_write.h"

#include "tool/output_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// libpng's message for the failure, kept for the report.
void keepPngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) *text = message;
    png_longjmp(png, 1);
}

bool encodePng(const std::string& path, int width, int height, const uint8_t* rgba,
               std::string* why) {
    OutputFile out;
    if (!openOutput(out, path, why)) return false;
    std::string pngMessage;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngMessage, keepPngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows((size_t(height)));
    errno = 0;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        const int code = errno;
        png_destroy_write_struct(&png, &info);
        abandonOutput(out);
        *why = "cannot write " + path + ": " +
                 (code ? std::strerror(code) : pngMessage.empty() ? "out of memory" : pngMessage);
        return false;
    }
    png_init_io(png, out.file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(rgba + size_t(y) * width * 4);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return commitOutput(out, why);
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba,
              std::string* error) {
    std::string unused;
    return encodePng(path, width, height, rgba, error ? error : &unused);
}
