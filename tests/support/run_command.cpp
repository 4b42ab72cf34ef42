/*
 * Runs a command through popen and reads its output to the end before pclose collects the exit
 * status.
 */
#include "support/run_command.h"

#include <cstdio>
#include <sys/wait.h>

CommandRun runCommand(const std::string& commandLine) {
    CommandRun run;
    FILE* pipe = popen(commandLine.c_str(), "r");
    // Leaves the defaults: not exited, code -1, no output.
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exited = status != -1 && WIFEXITED(status);
    run.code = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}
