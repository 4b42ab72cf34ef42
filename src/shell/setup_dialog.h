// The setup dialog shown before anything else.
#pragma once

#include "shell/shell.h"

#include <string>

enum class SetupChoice { start, quit, failed };

constexpr const char* setupDialogTitle = "Brimlight setup";

// Runs the dialog modally. "GO!" fills settings and returns start; "Quit",
// Escape or closing the dialog return quit with settings untouched; failed
// (with a message) when the dialog cannot be shown at all.
SetupChoice showSetupDialog(Settings& settings, std::string* error);
