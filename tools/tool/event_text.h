#pragma once

#include "timeline/event.h"

#include <string>

// "start end track name start-rect end-rect params..." for one loaded event.
std::string describeEvent(const Event& event);
