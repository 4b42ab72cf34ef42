/*
 * Joins the five encoded sections back to back, with no lengths or padding between them, and saves
 * the result. A reader finds a section only by consuming the one before it, so the append order is
 * the format.
 */
#include "author/project_writer.h"

#include <cstdio>
#include <stdexcept>

std::vector<uint8_t> assembleProject(const ProjectImage& image) {
    std::vector<uint8_t> out;
    auto append = [&out](const ByteWriter& section, int emptyBytes) {
        // The event count is two bytes wide and the others one, hence the differing emptyBytes.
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
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also reports errors from flushing buffered data.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write " + path);
}
