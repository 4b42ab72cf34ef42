// Frames piped into ffmpeg for H.264 video, muxed with the soundtrack.
#pragma once

#include <cstdint>
#include <string>

// ffmpeg writes a temporary file beside the output, renamed into place when
// it finished well; the temporary files are removed on every other end,
// also on SIGINT and SIGTERM (tool/output_file.h).
struct VideoPipe {
    int fd = -1;
    int pid = -1;
    std::string audioPath;  // temporary copy of the soundtrack, removed on close
    std::string out, partialPath;
    int audioSlot = -1, partialSlot = -1;
    int writeError = 0;  // errno of the frame write that failed, 0 while none has
};

// True when an ffmpeg executable is on PATH.
bool ffmpegAvailable();
// Starts ffmpeg reading raw RGBA frames of width x height at fps; the
// soundtrack plays from audioStart seconds. Arguments go to ffmpeg directly,
// never through a shell.
bool openVideoPipe(VideoPipe& pipe, const std::string& out, int width, int height, double fps,
                   double audioStart, std::string* error);
bool writeVideoFrame(VideoPipe& pipe, const uint8_t* rgba, size_t bytes);
// Waits for ffmpeg; false when it failed or a frame could not be sent (the
// video is then incomplete and no file is left).
bool closeVideoPipe(VideoPipe& pipe, std::string* error);
