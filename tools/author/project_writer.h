// A Project image assembled from its five sections, in reading order.
#pragma once

#include "author/byte_writer.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProjectImage {
    // Each section in its stream form; the empty forms are a zero count.
    ByteWriter textures, selectionLists, scenes, worlds, events;
};

// Sections left empty get their empty form.
std::vector<uint8_t> assembleProject(const ProjectImage& image);
// Writes bytes to path; throws with a message on failure.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
