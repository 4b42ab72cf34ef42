// brimlight-tool play: an author's preview of a show. The player's frame
// loop with a clock that pauses and jumps, a reload of the Project from its
// file, and an overlay that tells what is playing.
#pragma once

#include "platform/platform.h"
#include "tool/play_overlay.h"
#include "tool/play_state.h"
#include "tool/show_session.h"

#include <cstdint>
#include <string>
#include <vector>

struct AudioStream;

// The preview's DemoClock: with music the soundtrack's audible position, as
// in the player; otherwise wall-clock hundredths counted on from the clock
// of the last seek or resume.
struct PlayClock {
    AudioStream* music = nullptr;
    uint32_t (*milliseconds)() = platformMilliseconds;
    bool paused = false;
    int32_t anchor = 0;     // the clock at anchorMs (without music)
    uint32_t anchorMs = 0;
};

int32_t readPlayClock(const PlayClock& clock);
// Sets the clock, playing on from there unless paused.
void setPlayClock(PlayClock& clock, int32_t value);
void pausePlayClock(PlayClock& clock, bool paused);

enum class PlayCommand {
    none, togglePause, backSecond, forwardSecond, backBar, forwardBar, backTen, forwardTen,
    toStart, reload, toggleOverlay, quit,
};

// The command of a key (a virtual-key code) with or without Shift.
PlayCommand commandForKey(int key, bool shift);
// Whether the command moves the clock (seekTarget tells where).
bool isSeekCommand(PlayCommand command);
// Where a seek command leads from clock, kept within 0..end. Bars jump to
// the previous or next bar line of the soundtrack's beat grid.
int32_t seekTarget(PlayCommand command, int32_t clock, int32_t end);

// Frames per second over the last half second or more of presented frames.
struct FrameRate {
    uint32_t since = 0;
    int frames = 0;
    double value = 0;
};

// When a file was written, as stat tells it; exists false for no file.
struct FileStamp {
    bool exists = false;
    int64_t modifiedNs = 0, size = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);
// "22:14:03" (local time) of a stamp.
std::string stampTime(const FileStamp& stamp);

struct Player {
    ShowSession session;
    std::string image;  // the IMAGE argument: a file, or @main / @loading
    ImageNames names;   // its map of names, when there is one
    FileStamp loaded;   // the file as it was when last loaded (or tried)
    // --watch: reload when the file changes; the stamp seen at the last
    // look, and when that was.
    bool watch = false;
    FileStamp watchSeen;
    uint32_t watchLookedMs = 0;
    RenderOptions options;
    ShowStateSnapshot start;  // the state right after loading
    PlayClock clock;
    int32_t end = 0;         // the last clock the show draws
    int32_t shownClock = -1;  // the clock of the picture on screen, -1 for none
    bool overlay = false;
    std::string message;
    FrameRate frameRate;
    OverlayFont font;
    uint32_t stillPicture = 0;  // the paused frame, redrawn without the show
    int32_t stillClock = -1;    // its clock, -1 for none
    bool canDiscard = false;    // unseen frames skip rasterising
    // The last seek: whole frames played (and of them drawn), tunnel and
    // world steps, and its wall time.
    int seekFrames = 0, seekDrawnFrames = 0, seekSteps = 0;
    double seekMilliseconds = 0;
};

// Loads image (already read into bytes) and starts at clock 0, paused or
// not. False with a message.
bool openPlayer(Player& player, const std::string& image, const std::vector<uint8_t>& bytes,
                const RenderOptions& options, std::string* error);

// Shows the frame at target as playing from the start would: back to the
// state after loading, then the frames planFastForward picks, unseen.
void seekPlayer(Player& player, int32_t target);
void togglePause(Player& player);
// Reads the image file again and shows the new show at the same clock. On
// failure the old show stays and the message says why. False then. Either
// way the message, naming the file and when it was written, also goes to
// stderr.
bool reloadPlayer(Player& player);
// With watch set, looks at the file every quarter second and reloads once a
// change has stood still for one look (a file being written is left until
// it is complete). True when it reloaded.
bool watchPlayer(Player& player);
// Carries out a command; false for quit.
bool runCommand(Player& player, PlayCommand command);

// The overlay's text for the picture on screen.
std::vector<std::string> playerOverlayLines(const Player& player);

// Draws the frame at the clock (the paused picture again while paused),
// then the overlay; presents it when present is set.
void drawPlayerFrame(Player& player, bool present);
