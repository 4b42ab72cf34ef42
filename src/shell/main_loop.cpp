// Start-up sequence, main loop and shutdown of the player.
#include "data/embedded.h"
#include "platform/audio.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "shell/loading_display.h"
#include "shell/shell.h"

#include <cmath>
#include <cstdlib>

// Loads the shows and plays the main one. initialise starts the engine, loads the loading show,
// opens the soundtrack, then loads the main show under the loading display. runMainLoop takes its
// clock, 100 units a second, from the audio position or, without music, from the wall clock, so a
// slow frame makes the show skip ahead instead of slowing down.
AppState app;

int loadProjectImage(const uint8_t* data, size_t size, ProjectLists& lists) {
    ProjectStream stream = makeStream(data, size);
    const int events = loadProjectWithDisplay(stream, lists);
    // Escape during the loading display: the player ends at once, as asked.
    if (stream.cancelled) std::exit(0);
    return events;
}

bool initialise(std::string* error) {
    if (!initialiseEngine(error)) return false;
    platformStartupMark("engine ready");

    EmbeddedImage loading = embeddedLoadingProject();
    loadProjectImage(loading.data, loading.size, app.loadingShow);
    // Registered once it is loaded; the display is turned on only after the soundtrack is opened,
    // so the first load draws no frames.
    setLoadingShow(&app.loadingShow);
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
    setLoadingDisplay(true);
    showFirstLoadingFrame();
    EmbeddedImage main = embeddedMainProject();
    loadProjectImage(main.data, main.size, app.mainShow);
    platformStartupMark("main show loaded");
    return true;
}

// Under the default rounding mode 0.125 s is 12.5 and gives 12, while 0.375 s is 37.5 and gives
// 38.
int32_t demoClockFromSeconds(double seconds) { return int32_t(std::nearbyint(seconds * 100.0)); }

int32_t demoClockFromMilliseconds(uint32_t now, uint32_t startTime) {
    // The subtraction wraps with the millisecond counter: a start at 4294967290 and a now of 5 are
    // 11 ms apart, which gives 1.
    return int32_t((now - startTime) / 10u);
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
        // An EndShow in this frame sets quitRequested; the frame is still shown, and the loop ends
        // at its next test.
        drawShowFrame(clock, app.mainShow);
        platformSwapBuffers();
    }
}

void shutdown() { platformDestroyWindow(); }
