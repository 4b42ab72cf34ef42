// picture-build OUTDIR: renders every picture of the catalogue and writes
// OUTDIR/NAME.jpg (baseline JFIF, three components), the application's icon
// as OUTDIR/icon.rgba (64 x 64 RGBA8), then OUTDIR/pictures.list naming the
// pictures, which the build uses as the step's output.
#include "catalogue.h"

#include "platform/jpeg_decoder.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

// Each catalogue row gets its own thread in main, which renders the picture onto a canvas, encodes
// it as JPEG in memory and leaves either the bytes or an error text in the slot with the row's
// index. After joining all of them, main alone writes the files in catalogue order, then the icon,
// then the list. A bad command line returns 2, a failed render or write returns 1.
const PictureEntry pictureCatalogue[] = {
    {"planet", 512, 512, renderPlanet},
    {"mandelbrot", 512, 512, renderMandelbrot},
    {"julia", 256, 256, renderJulia},
    {"landscape", 512, 512, renderLandscape},
    {"spheres", 512, 512, renderSpheres},
    {"poster", 512, 512, renderPoster},
    {"harbour", 512, 512, renderHarbour},
    {"map", 512, 512, renderMap},
    {"hall", 512, 512, renderHall},
};
// Derived from the array, so a new row needs no change here.
const int pictureCount = int(sizeof(pictureCatalogue) / sizeof(pictureCatalogue[0]));

// The close comes first in the return expression, so the file is closed even after a short write,
// and a failure to flush buffered data counts too.
static bool writeBytes(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        std::printf("usage: %s OUTDIR\nRenders every picture of the show into OUTDIR/NAME.jpg "
                    "and lists them in OUTDIR/pictures.list.\n", argv[0]);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Sized before any thread starts: each worker touches only its own element, so no lock is
    // needed.
    std::vector<std::vector<uint8_t>> files(pictureCount);
    std::vector<std::string> errors(pictureCount);
    std::vector<std::thread> workers;
    for (int i = 0; i < pictureCount; ++i)
        workers.emplace_back([&, i] {
            // An exception leaving a thread's function would terminate the program, so it becomes
            // an error text here.
            try {
                const PictureEntry& p = pictureCatalogue[i];
                Canvas canvas(p.width, p.height);
                p.render(canvas);
                const std::vector<uint8_t> rgba = canvas.rgba();
                files[i] = encodeJpeg(rgba.data(), p.width, p.height, 90);
                if (files[i].empty()) errors[i] = "cannot encode";
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    for (std::thread& t : workers) t.join();
    std::string list;
    for (int i = 0; i < pictureCount; ++i) {
        const std::string name = pictureCatalogue[i].name;
        if (!errors[i].empty()) {
            std::fprintf(stderr, "picture %s: %s\n", name.c_str(), errors[i].c_str());
            return 1;
        }
        if (!writeBytes(dir + "/" + name + ".jpg", files[i].data(), files[i].size())) {
            std::fprintf(stderr, "cannot write %s/%s.jpg\n", dir.c_str(), name.c_str());
            return 1;
        }
        list += name + "\n";
    }
    const std::vector<uint8_t> icon = renderIcon(iconSize);
    if (!writeBytes(dir + "/icon.rgba", icon.data(), icon.size())) {
        std::fprintf(stderr, "cannot write %s/icon.rgba\n", dir.c_str());
        return 1;
    }
    // Written last, so an earlier failure leaves this run's list unwritten.
    if (!writeBytes(dir + "/pictures.list", list.data(), list.size())) {
        std::fprintf(stderr, "cannot write %s/pictures.list\n", dir.c_str());
        return 1;
    }
    return 0;
}
