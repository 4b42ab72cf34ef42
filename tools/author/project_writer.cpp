/*
 * Joins the five sections into one image and puts it on disk. The image holds no section offsets
 * or lengths, so the order of the append calls is itself part of the format and each section must
 * contribute at least its count.
 */
#include "author/project_writer.h"

#include <cstdio>
#include <stdexcept>

std::vector<uint8_t> assembleProject(const ProjectImage& image) {
    std::vector<uint8_t> out;
    // emptyBytes is the width of the section's count field: one byte, or two for the events.
    auto append = [&out](const ByteWriter& section, int emptyBytes) {
        if (section.bytes.empty()) out.insert(out.end(), emptyBytes, 0);
        else out.insert(out.end(), section.bytes.begin(), section.bytes.end());
    };
    append(image.textures, 1);
    append(image.selectionLists, 1);
    append(image.scenes, 1);
    append(image.worlds, 1);
    append(image.events, 2);
    return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Under a temporary name, renamed into place when complete: a preview
    // reading the file never sees half of it.
    const std::string temporary = path + ".partial";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands before ok so that it runs even after a short write. It also flushes buffered
    // bytes, so its failure counts as a failed write.
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}
