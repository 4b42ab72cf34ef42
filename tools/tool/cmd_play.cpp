// brimlight-tool play: plays a show in the player's window from any second,
// with the soundtrack in step, and lets its author pause, jump, reload the
// Project and see what is playing.
#include "data/embedded.h"
#include "platform/audio.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "tool/play_player.h"
#include "tool/tool.h"

#include "timeline/event.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

const char* const playDetails =
    "  --watch   reload IMAGE by itself whenever it changes, at the same time\n"
    "Keys:\n"
    "  Space                 pause and resume\n"
    "  Left / Right          one second back / on (held, they keep going)\n"
    "  Shift+Left / Right    to the bar line before / after\n"
    "  Page Up / Page Down   ten seconds back / on\n"
    "  Home                  to the start\n"
    "  R                     reload IMAGE from its file at the same time\n"
    "  F                     the overlay: clock, bar, frame rate, active events\n"
    "  Escape                quit\n";

static int usageError(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "brimlight-tool: %s\n", message.c_str());
    std::fputs("usage: brimlight-tool play IMAGE [--from S] [--size WxH] [--aspect W:H] [--no-music]\n"
               "                           [--msaa N] [--aniso N] [--watch]\n", stderr);
    std::fputs(playDetails, stderr);
    return exitUsage;
}

// A signal ends the preview at once, whatever the frame is doing, with the
// signal's own status; there is no output to clean up.
static void endOnSignal(int sig) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A frame stops at its next event once Escape or a close request waits
// (looked for every 50 ms), so a costly frame does not keep the preview deaf.
static bool frameMayContinue() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point lastLook;
    const Clock::time_point now = Clock::now();
    if (now - lastLook < std::chrono::milliseconds(50)) return true;
    lastLook = now;
    return !platformQuitPending();
}

// Keys pressed since the last call, one event at a time so that a press and
// release within one frame still count. A held seek key repeats; the other
// keys act once per press.
static std::vector<PlayCommand> pendingCommands(InputState& input) {
    std::vector<PlayCommand> commands;
    for (;;) {
        const InputState before = input;
        if (platformPumpEvents(input, 1) == 0) break;
        for (int key = 0; key < 256; ++key) {
            if (!input.keyPressed[key]) continue;
            input.keyPressed[key] = false;
            const PlayCommand c = commandForKey(key, input.keyDown[VK_SHIFT_]);
            if (c != PlayCommand::none && (isSeekCommand(c) || !before.keyDown[key]))
                commands.push_back(c);
        }
    }
    return commands;
}

// Carries out the commands; a run of seeks (a held key) is one seek to where
// they lead together. False for quit.
static bool runCommands(Player& player, const std::vector<PlayCommand>& commands) {
    int32_t target = -1;
    for (PlayCommand c : commands) {
        if (isSeekCommand(c)) {
            target = seekTarget(c, target >= 0 ? target : readPlayClock(player.clock), player.end);
            continue;
        }
        if (target >= 0) seekPlayer(player, target);
        target = -1;
        if (!runCommand(player, c)) return false;
    }
    if (target >= 0) seekPlayer(player, target);
    return true;
}

int commandPlay(int argc, char** argv) {
    CommandArgs args;
    std::string error;
    if (!parseArgs(argc, argv, {"no-music", "watch"}, {"from", "size", "aspect", "msaa", "aniso"}, args,
                   &error))
        return usageError(error);
    if (args.positional.size() != 1) return usageError("play needs exactly one IMAGE");
    RenderOptions options;
    options.window = true;
    if (!optionSamples(args, options.msaa)) return usageError(samplesRule);
    if (!optionSamples(args, options.aniso, "aniso")) return usageError(anisoRule);
    double from = 0;
    if (!optionNumber(args, "from", from) || from < 0 || from > 1e6)
        return usageError("--from wants a number of seconds, 0 or more");
    if (args.has("size") && !parseSize(args.get("size"), options.width, options.height))
        return usageError("--size wants WxH, e.g. 1280x720");
    if (args.has("aspect") && !parseAspect(args.get("aspect"), options.monitorAspect))
        return usageError("--aspect wants W:H, e.g. 16:9");

    std::vector<uint8_t> bytes;
    if (!loadImageBytes(args.positional[0], bytes, &error)) return report(exitBadInput, error);
    // Set before the window: its library then leaves them alone instead of
    // turning them into a quit request, and the preview ends by a signal as
    // any program does, also while it loads.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, endOnSignal);
    Player player;
    player.watch = args.has("watch");
    if (player.watch && args.positional[0][0] == '@')
        return usageError("--watch needs an image file (an embedded image does not change)");
    if (!openPlayer(player, args.positional[0], bytes, options, &error)) {
        platformDestroyWindow();
        return report(exitBadInput, error);
    }
    setFrameContinuation(frameMayContinue);
    // A close request while loading ends the preview before it starts.
    if (shell.input.quitRequested) {
        platformDestroyWindow();
        return exitOk;
    }
    // As render does: nothing plays after the show ends.
    if (std::nearbyint(from * 100) > player.end) {
        platformDestroyWindow();
        char end[64];
        std::snprintf(end, sizeof end, "the show ends at %.2f s", player.end / 100.0);
        return report(exitBadInput, "--from " + args.get("from") + " is past the end: " + end);
    }
    if (!args.has("no-music")) {
        EmbeddedImage mp3 = embeddedSoundtrack();
        player.clock.music = audioOpen(mp3.data, mp3.size, &error);
        if (!player.clock.music)
            std::fprintf(stderr, "brimlight-tool: playing without the soundtrack: %s\n", error.c_str());
    }
    player.clock.paused = true;  // the soundtrack starts once the first frame is ready
    seekPlayer(player, int32_t(std::nearbyint(from * 100)));
    platformSetSwapInterval(1);
    togglePause(player);

    // Keys pressed while the show loaded count once it plays.
    InputState input = takeInput();
    for (;;) {
        if (!runCommands(player, pendingCommands(input)) || input.quitRequested) break;
        watchPlayer(player);
        drawPlayerFrame(player, true);
        // A still picture needs no hurry.
        if (player.clock.paused) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    if (player.clock.music) {
        audioStop(player.clock.music);
        audioFree(player.clock.music);
    }
    platformDestroyWindow();
    return exitOk;
}
