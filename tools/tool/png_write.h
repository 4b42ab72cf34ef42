// PNG output for the tool's commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes 8-bit RGBA pixels, top row first. False with a message on failure.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba,
              std::string* error);
// The PNG file of 8-bit RGBA pixels, top row first, into out (the same bytes
// writePng writes). False with a message on failure.
bool encodePng(int width, int height, const uint8_t* rgba, std::vector<uint8_t>& out,
               std::string* error);
// Writes bytes to path, complete or not at all. False with a message on failure.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error);
