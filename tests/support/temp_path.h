// Paths for the files a test writes and reads back, in a directory of the
// test process's own: ctest runs test cases side by side, and two of them
// writing one file would read each other's half-written bytes.
#pragma once

#include <string>

// TempDir()/brimlight-test-PID/name; the directory is made on first use
// and removed with everything in it when the process ends.
std::string tempPath(const std::string& name);
