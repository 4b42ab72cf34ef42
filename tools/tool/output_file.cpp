/*
 * Writes an output to a temporary file in the destination's directory and gives it its real name
 * only on success. openOutput creates the file and lists its path in a fixed table, the caller
 * writes through out.file, and commitOutput or abandonOutput ends the job and frees the slot.
 * Writing threads and the signal handler share that table through atomics, so a slot's state
 * decides who may touch its path.
 */
#include "tool/output_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the signal handler removes: fixed storage, as it may only call
// async-signal-safe functions.
// Slots are claimed from several threads (a PNG range writes on workers):
// free, claimed while the path is copied in, then ready for the handler.
constexpr int removalSlots = 32;
// slotFree is 0, so the table, zeroed as static storage, starts out empty.
enum SlotState : int { slotFree, slotClaimed, slotReady };
constexpr size_t removalPathBytes = 4096;
struct RemovalList {
    char paths[removalSlots][removalPathBytes];
    std::atomic<int> used[removalSlots];
    std::atomic<pid_t> child{0};
};
RemovalList removal;

void removeOnSignal(int sig) {
    const pid_t child = removal.child.load();
    // 0 stands for no child, and kill(0, ...) would signal the whole process group.
    if (child > 0) {
        // Its output is thrown away: no need to let it finish.
        kill(child, SIGKILL);
        int status;
        waitpid(child, &status, 0);
    }
    for (int i = 0; i < removalSlots; ++i)
        if (removal.used[i].load() == slotReady) unlink(removal.paths[i]);
    // With the default action back, the raised signal ends the process once the handler returns,
    // so the parent sees a death by signal.
    signal(sig, SIG_DFL);
    raise(sig);
}

std::string reason(int code) { return std::strerror(code); }

}  // namespace

void installOutputSignalHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = removeOnSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

int addRemovalPath(const std::string& path) {
    if (path.size() >= removalPathBytes) return -1;
    for (int i = 0; i < removalSlots; ++i) {
        // A failed exchange overwrites expected with the slot's state, so it is set again for each
        // slot.
        int expected = slotFree;
        if (!removal.used[i].compare_exchange_strong(expected, slotClaimed)) continue;
        std::memcpy(removal.paths[i], path.c_str(), path.size() + 1);
        // Stored last: a handler that interrupts the copy still finds slotClaimed and leaves the
        // partial path alone.
        removal.used[i].store(slotReady);
        return i;
    }
    return -1;
}

void forgetRemovalPath(int slot) {
    if (slot >= 0 && slot < removalSlots) removal.used[slot].store(slotFree);
}

void setOutputChild(pid_t pid) { removal.child.store(pid); }

bool openOutput(OutputFile& out, const std::string& path, std::string* error) {
    installOutputSignalHandlers();
    struct stat info {};
    // lstat looks at the link itself, so a symlink to a directory passes and is later replaced by
    // the rename.
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = "cannot write " + path + ": " + reason(EISDIR);
        return false;
    }
    const size_t slash = path.rfind('/');
    // "out/a.png" splits into "out/" and "a.png", and the temporary name starts
    // "out/.a.png.partial-". Sharing the directory lets rename work within one file system.
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = dir + "." + name + ".partial-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = "cannot write " + path + ": " + reason(errno);
        return false;
    }
    // mkstemp creates the file with mode 0600, which the rename would carry over to the finished
    // output.
    fchmod(fd, 0644);
    out.path = path;
    out.temp = temp;
    out.slot = addRemovalPath(temp);
    out.file = fdopen(fd, "wb");
    if (!out.file) {
        // Saved first, as close and unlink may change errno.
        const int code = errno;
        close(fd);
        abandonOutput(out);
        *error = "cannot write " + path + ": " + reason(code);
        return false;
    }
    return true;
}

bool commitOutput(OutputFile& out, std::string* error) {
    int code = 0;
    if (std::fflush(out.file) != 0 || std::ferror(out.file)) code = errno ? errno : EIO;
    if (!code && fsync(fileno(out.file)) != 0 && errno != EINVAL) code = errno;
    // Closes even after an earlier error, but the first error is the one reported.
    if (std::fclose(out.file) != 0 && !code) code = errno;
    out.file = nullptr;
    if (!code && std::rename(out.temp.c_str(), out.path.c_str()) != 0) code = errno;
    if (code) {
        abandonOutput(out);
        *error = "cannot write " + out.path + ": " + reason(code);
        return false;
    }
    forgetRemovalPath(out.slot);
    out.slot = -1;
    return true;
}

void abandonOutput(OutputFile& out) {
    if (out.file) std::fclose(out.file);
    out.file = nullptr;
    if (!out.temp.empty()) unlink(out.temp.c_str());
    forgetRemovalPath(out.slot);
    out.slot = -1;
}

bool writeOutputFile(const std::string& path, const void* data, size_t size, std::string* error) {
    OutputFile out;
    if (!openOutput(out, path, error)) return false;
    if (std::fwrite(data, 1, size, out.file) != size) {
        const int code = errno ? errno : EIO;
        abandonOutput(out);
        *error = "cannot write " + path + ": " + reason(code);
        return false;
    }
    return commitOutput(out, error);
}
