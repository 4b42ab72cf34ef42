// The player's entry point in the browser: the page's form instead of the
// setup dialog, the show on the page's canvas, and the page again when the
// show ends (its end screen) or Escape leaves it (its form).
#include "data/embedded.h"
#include "format/stream.h"
#include "platform/audio.h"
#include "platform/page.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "shell/loading_display.h"
#include "shell/out_of_memory.h"
#include "shell/shell.h"
#include "shell/window.h"
#include "texgen/parallel.h"
#include "timeline/capture.h"
#include "timeline/event.h"

#include <cstdio>

namespace {

enum class Loaded { done, cancelled, failed };

// The start-up of initialise() with the page's answer to Escape during the
// load: the desktop player ends at once, the page starts afresh.
Loaded loadShows(std::string* error) {
    if (!initialiseEngine(error)) return Loaded::failed;
    EmbeddedImage loading = embeddedLoadingProject();
    loadProjectImage(loading.data, loading.size, app.loadingShow);
    setLoadingShow(&app.loadingShow);
    if (shell.settings.music) {
        EmbeddedImage mp3 = embeddedSoundtrack();
        std::string audioError;
        app.musicStream = audioOpen(mp3.data, mp3.size, &audioError);
        if (!app.musicStream) {
            if (error)
                *error = "Cannot play the soundtrack: " + audioError +
                         "\nUntick \"Music\" on the page to play the show without sound.";
            return Loaded::failed;
        }
    }
    setLoadingDisplay(true);
    showFirstLoadingFrame();
    EmbeddedImage main = embeddedMainProject();
    ProjectStream stream = makeStream(main.data, main.size);
    loadProjectWithDisplay(stream, app.mainShow);
    return stream.cancelled ? Loaded::cancelled : Loaded::done;
}

// Plays the main show until EndShow or Escape; true after EndShow.
bool playShow() {
    const bool music = shell.settings.music;
    if (music) audioPlay(app.musicStream);
    const uint32_t startTime = platformMilliseconds();
    shell.input = InputState{};
    bool escaped = false;
    while (!shell.input.quitRequested) {
        if (platformPumpEvents(shell.input, 1) > 0) continue;
        if (keyHeldOrPressed(shell.input, VK_ESCAPE_)) {
            escaped = true;
            break;
        }
        int32_t clock = music ? demoClockFromSeconds(audioPositionSeconds(app.musicStream))
                              : demoClockFromMilliseconds(platformMilliseconds(), startTime);
        // A test may ask for a frame at a time of its choosing.
        const int chosen = pageFrameClock(&clock);
        if (chosen) platformFreezeClock(true, uint32_t(clock) * 10u);
        drawShowFrame(clock, app.mainShow);
        pageFrameDrawn(clock, chosen);
        if (chosen) platformFreezeClock(false, 0);
        platformSwapBuffers();
    }
    if (music) audioStop(app.musicStream);
    return !escaped;
}

int fail(const std::string& message) {
    platformMessageBox("Error!", message.c_str());
    return 1;
}

}  // namespace

int main() {
    platformLimitProcessMemory(endProcessOutOfMemory);
    // One thread: the texture section runs between the loading show's frames.
    setTextureThreads(1);
    bool loaded = false;
    for (;;) {
        const PageChoice choice = pageWaitForStart();
        Settings& s = shell.settings;
        const bool resized =
            choice.width != s.displayMode.width || choice.height != s.displayMode.height;
        s.displayMode.width = choice.width;
        s.displayMode.height = choice.height;
        s.monitorAspect = choice.monitorAspect;
        s.fullScreen = choice.fullScreen;
        s.multisamples = choice.multisamples;
        // The soundtrack is opened with the first start; without it then, never.
        if (!loaded) s.music = choice.music;
        setMonitorAspect(s.monitorAspect);
        std::string error;
        if (!createWindow(showCaption, s.displayMode, false, false, &error, s.multisamples))
            return fail(error);
        if (!loaded) {
            const Loaded result = loadShows(&error);
            if (result == Loaded::failed) return fail(error);
            if (result == Loaded::cancelled) {
                pageReload();
                return 0;
            }
            loaded = true;
        } else if (resized && !initCaptures(&error)) {
            // The capture slots follow the canvas size.
            return fail(error);
        }
        const bool endedByShow = playShow();
        shutdown();
        pageShowEnded(endedByShow);
    }
}
