/*
 * Hands out paths in a directory named after the process id, which a function-local static creates
 * and later removes.
 */
#include "support/temp_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

struct ProcessTempDir {
    std::filesystem::path path;
    ProcessTempDir() {
        path = std::filesystem::path(testing::TempDir()) /
               ("brimlight-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
    }
    ~ProcessTempDir() {
        // Taking an error code keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

std::string tempPath(const std::string& name) {
    static ProcessTempDir dir;
    return (dir.path / name).string();
}
