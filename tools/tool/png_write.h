// PNG output for the tool's commands.
#pragma once

#include <cstdint>
#include <string>

// Writes 8-bit RGBA pixels, top row first. False with a message on failure.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba,
              std::string* error);
