// The shell's clock and its main loop.
#include "shell/app.h"
#include "shell/shell.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

TEST(Shell, DemoClock) {
    EXPECT_EQ(demoClockFromSeconds(1.2349), 123);
    EXPECT_EQ(demoClockFromSeconds(1.2351), 124);
    EXPECT_EQ(demoClockFromSeconds(0.125), 12);  // ties to even
    EXPECT_EQ(demoClockFromMilliseconds(1019, 1000), 1);
    EXPECT_EQ(demoClockFromMilliseconds(5, 0xFFFFFFF0u), 2);  // wraps like timeGetTime
}

TEST(Shell, EscapeTappedBetweenFramesEndsTheMainLoop) {
    useOffscreenContext(64, 48);
    // Press and release arrived in one pump: the key is up, the press is kept.
    shell.settings.music = 0;
    shell.input = InputState{};
    shell.input.keyPressed[VK_ESCAPE_] = true;
    runMainLoop();  // returns instead of looping for ever
    EXPECT_TRUE(shell.input.quitRequested);
    shell.input = InputState{};
}
