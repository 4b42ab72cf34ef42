// The shell's settings and input.
#include "shell/shell.h"

ShellState shell;

InputState takeInput() {
    InputState input = shell.input;
    shell.input = InputState{};
    return input;
}

void clearQuitRequest() { shell.input.quitRequested = false; }
