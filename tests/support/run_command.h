// Runs a shell command line and collects what it prints on standard output
// (a caller that wants standard error too adds "2>&1").
#pragma once

#include <string>

struct CommandRun {
    int code = -1;        // the exit code; -1 when it did not exit (a signal)
    bool exited = false;
    std::string output;
};

CommandRun runCommand(const std::string& commandLine);
