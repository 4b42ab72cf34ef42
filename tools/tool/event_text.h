#pragma once

#include "timeline/event.h"
#include "tool/names.h"

#include <string>

// "start end track name start-rect end-rect params..." for one loaded event;
// with the image's map of names, the names of its World, clip, camera and
// texture beside their ids ("world=1:space"), then "<- HELPER FILE:LINE",
// the score's call that made event number index.
std::string describeEvent(const Event& event, const ImageNames* names = nullptr, int index = -1);
