// Outputs that are never seen half-written: each file is written under a
// temporary name beside its destination and renamed into place once it is
// complete. A symlink at the destination is replaced by the file, never
// written through. On SIGINT, SIGTERM or SIGHUP the temporary files of the
// outputs being written are removed (and a registered child, such as the
// video encoder, is stopped) before the process ends.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/types.h>

struct OutputFile {
    std::string path;  // where it goes
    std::string temp;  // where it is written meanwhile
    FILE* file = nullptr;
    int slot = -1;  // in the list the signal handler clears
};

// Creates the temporary file beside path (which must not be a directory).
bool openOutput(OutputFile& out, const std::string& path, std::string* error);
// Flushes, closes and renames the file into place; on failure the
// temporary file is removed and error names the reason.
bool commitOutput(OutputFile& out, std::string* error);
// Closes and removes the temporary file.
void abandonOutput(OutputFile& out);
// The whole file at once.
bool writeOutputFile(const std::string& path, const void* data, size_t size, std::string* error);

// Installs the handlers (once); later calls do nothing.
void installOutputSignalHandlers();
// A path the handler removes too (a temporary file not made by openOutput);
// returns its slot for forgetRemovalPath, -1 when the list is full.
int addRemovalPath(const std::string& path);
void forgetRemovalPath(int slot);
// A child process the handler kills and waits for before removing the
// files (0: none).
void setOutputChild(pid_t pid);
