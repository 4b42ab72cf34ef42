#pragma once

#include "shell/shell.h"

// Runs the setup dialog; fills settings and returns true on start, false on
// quit (settings untouched).
bool showSetupDialog(Settings& settings, int argc, char** argv);
