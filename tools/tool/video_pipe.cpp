/*
 * Runs ffmpeg as a child process and feeds it raw frames through a pipe to its standard input.
 * openVideoPipe prepares the temporary files, builds the arguments and starts the child;
 * writeVideoFrame sends one frame; closeVideoPipe ends the input, waits for the result and either
 * renames the video into place or deletes it. VideoPipe carries the descriptor, process id, paths
 * and first write error between these calls. closeVideoPipe also serves as the clean-up when
 * opening fails partway.
 */
#include "tool/video_pipe.h"

#include "data/embedded.h"
#include "tool/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

bool ffmpegAvailable() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    // With "/usr/bin:/bin", start goes from 0 to 9 to 14, which is past the length of 13 and ends
    // the loop. Empty entries are skipped by the end > start test.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/ffmpeg";
        if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// An empty name means no copy could be made; openVideoPipe then leaves out the audio arguments and
// the video is silent.
static std::string writeSoundtrackCopy() {
    EmbeddedImage mp3 = embeddedSoundtrack();
    if (mp3.size == 0) return "";
    char name[] = "/tmp/brimlight-soundtrack-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return "";
    bool ok = write(fd, mp3.data, mp3.size) == ssize_t(mp3.size);
    close(fd);
    if (!ok) {
        unlink(name);
        return "";
    }
    return name;
}

bool openVideoPipe(VideoPipe& vp, const std::string& out, int width, int height, double fps,
                   double audioStart, std::string* error) {
    if (!ffmpegAvailable()) {
        *error = "ffmpeg is not installed, so no .mp4 can be written (scripts/deps installs it); "
                 "PNG output works without it";
        return false;
    }
    char size[32], rate[32], start[32];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    std::snprintf(rate, sizeof rate, "%.6g", fps);
    std::snprintf(start, sizeof start, "%.3f", audioStart);
    installOutputSignalHandlers();
    vp.out = out;
    const size_t slash = out.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : out.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? out : out.substr(slash + 1);
    std::string partial = dir + "." + name + ".partial-XXXXXX.mp4";
    // The 4 is the length of ".mp4", which must stay behind the random letters because ffmpeg
    // picks the container by extension. The file sits in the output's own directory so that the
    // final rename stays within one file system.
    const int partialFd = mkstemps(partial.data(), 4);
    if (partialFd < 0) {
        *error = "cannot write " + out + ": " + std::strerror(errno);
        return false;
    }
    // ffmpeg writes into this file: it gets the mode of every other output.
    fchmod(partialFd, 0644);
    close(partialFd);
    vp.partialPath = partial;
    vp.partialSlot = addRemovalPath(partial);
    vp.audioPath = writeSoundtrackCopy();
    if (!vp.audioPath.empty()) vp.audioSlot = addRemovalPath(vp.audioPath);
    // ffmpeg applies options to the input or output that follows them, so the order counts: the
    // raw format, size and rate describe standard input, and -ss placed before the soundtrack's -i
    // seeks in the soundtrack.
    std::vector<std::string> args = {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo",
                                     "-pix_fmt", "rgba", "-s", size, "-r", rate, "-i", "-"};
    if (!vp.audioPath.empty())
        args.insert(args.end(), {"-ss", start, "-i", vp.audioPath, "-map", "0:v", "-map", "1:a",
                                 "-c:a", "aac", "-b:a", "192k", "-shortest"});
    args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "medium",
                             "-crf", "18", vp.partialPath});
    // These pointers refer to the strings in args, so args must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) {
        *error = std::string("cannot create a pipe: ") + std::strerror(errno);
        closeVideoPipe(vp, nullptr);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // The child must not keep the write end: while it held one itself, its input would never reach
    // end of file.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid;
    int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the read end closed, a write fails once ffmpeg is gone instead of
    // filling a pipe nobody reads.
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        *error = std::string("cannot start ffmpeg: ") + std::strerror(rc);
        closeVideoPipe(vp, nullptr);
        return false;
    }
    setOutputChild(pid);
    std::signal(SIGPIPE, SIG_IGN);  // a dying ffmpeg shows up as a failed write
    vp.fd = fds[1];
    vp.pid = pid;
    return true;
}

bool writeVideoFrame(VideoPipe& vp, const uint8_t* rgba, size_t bytes) {
    // A pipe may take only part of a frame. An 800 x 600 frame is 1920000 bytes; if 65536 are
    // accepted, the loop goes on with the remaining 1854464.
    while (bytes > 0) {
        ssize_t n = write(vp.fd, rgba, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            vp.writeError = n < 0 ? errno : EPIPE;
            return false;
        }
        rgba += n;
        bytes -= size_t(n);
    }
    return true;
}

bool closeVideoPipe(VideoPipe& vp, std::string* error) {
    // Must come before waitpid: ffmpeg finishes when its input ends, so waiting with the pipe
    // still open would hang.
    if (vp.fd >= 0) close(vp.fd);
    vp.fd = -1;
    int status = 0;
    // A pid of -1 means ffmpeg never started, so ok is false and a failed open falls through to
    // the removal of its temporary files.
    bool ok = vp.pid > 0 && waitpid(vp.pid, &status, 0) == vp.pid && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0;
    setOutputChild(0);
    vp.pid = -1;
    if (!vp.audioPath.empty()) unlink(vp.audioPath.c_str());
    forgetRemovalPath(vp.audioSlot);
    std::string why = "ffmpeg failed to write the video";
    // A failed frame write overrides a good exit status, because ffmpeg may finish normally on a
    // video that is cut short.
    if (vp.writeError) {
        why = std::string("cannot send frames to ffmpeg (") + std::strerror(vp.writeError) +
              "); the video would be incomplete";
        ok = false;
    }
    if (ok && std::rename(vp.partialPath.c_str(), vp.out.c_str()) != 0) {
        why = "cannot write " + vp.out + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok && !vp.partialPath.empty()) unlink(vp.partialPath.c_str());
    // Forgotten only after the rename or unlink, so an interruption before that point still finds
    // the path registered for removal.
    forgetRemovalPath(vp.partialSlot);
    vp.audioSlot = vp.partialSlot = -1;
    if (!ok && error) *error = why;
    return ok;
}
