// Start-up sequence, main loop and shutdown of the player.
#include "data/embedded.h"
#include "mesh/subdivide.h"
#include "platform/audio.h"
#include "platform/gl.h"
#include "shell/app.h"
#include "shell/shell.h"
#include "texgen/workspace.h"
#include "timeline/event.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

AppState app;

void endProcessOutOfMemory() {
    // Nothing here allocates: a fixed buffer, write and _exit.
    static char text[320];
    const size_t n = describeOutOfMemory(text, sizeof text);
    if (n > 0) (void)!write(2, text, n);
    _exit(1);
}

int loadProjectImage(const uint8_t* data, size_t size, ProjectLists& lists) {
    ProjectStream stream = makeStream(data, size);
    const int events = loadProjectWithDisplay(stream, lists);
    // Escape during the loading display: the player ends at once, as asked.
    if (stream.cancelled) std::exit(0);
    return events;
}

bool initialiseEngine(std::string* error) {
    glEnable(GL_NORMALIZE);
    initButterflyWeights();
    createWorkspace(workspaceCapacity);
    return initGraphics(error);
}

bool initialise(std::string* error) {
    if (!initialiseEngine(error)) return false;
    platformStartupMark("engine ready");

    EmbeddedImage loading = embeddedLoadingProject();
    loadProjectImage(loading.data, loading.size, app.loadingShow);
    loadState.loadingShow = &app.loadingShow;
    platformStartupMark("loading show loaded");

    if (shell.settings.music) {
        EmbeddedImage mp3 = embeddedSoundtrack();
        std::string audioError;
        app.musicStream = audioOpen(mp3.data, mp3.size, &audioError);
        if (!app.musicStream) {
            if (error)
                *error = "Cannot play the soundtrack: " + audioError +
                         "\nUntick \"Music\" in the setup dialog to play the show without sound.";
            return false;
        }
    }

    platformStartupMark("soundtrack opened");
    loadState.loadingDisplayOn = true;
    showFirstLoadingFrame();
    EmbeddedImage main = embeddedMainProject();
    loadProjectImage(main.data, main.size, app.mainShow);
    platformStartupMark("main show loaded");
    return true;
}

int32_t demoClockFromSeconds(double seconds) { return int32_t(std::nearbyint(seconds * 100.0)); }

int32_t demoClockFromMilliseconds(uint32_t now, uint32_t startTime) {
    return int32_t((now - startTime) / 10u);
}

void drawShowFrame(int32_t clock, ProjectLists& lists) {
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    dispatchShowEvents(clock, lists);
}

void dispatchShowEvents(int32_t clock, ProjectLists& show) {
    dispatchShowEvents(clock, show.events, show.playback.timeline.eventActive.data(), show.eventCount,
                       show.playback);
}

void dispatchShowEvents(int32_t clock, Event* events, uint8_t* active, int eventCount,
                        Playback& playback) {
    swapShowGenerator(playback);
    dispatchEvents(clock, events, active, eventCount, playback.timeline, playback.world);
    swapShowGenerator(playback);
    if (timeline.showEnded) {
        timeline.showEnded = false;
        shell.input.quitRequested = true;
    }
}

void runMainLoop() {
    if (shell.settings.music) audioPlay(app.musicStream);
    const uint32_t startTime = platformMilliseconds();
    while (!shell.input.quitRequested) {
        // Every pending event is handled before the next frame is drawn.
        if (platformPumpEvents(shell.input, 1) > 0) continue;
        if (keyHeldOrPressed(shell.input, VK_ESCAPE_)) {
            shell.input.quitRequested = true;
            break;
        }
        int32_t clock = shell.settings.music
                            ? demoClockFromSeconds(audioPositionSeconds(app.musicStream))
                            : demoClockFromMilliseconds(platformMilliseconds(), startTime);
        drawShowFrame(clock, app.mainShow);
        platformSwapBuffers();
    }
}

void shutdown() { platformDestroyWindow(); }
