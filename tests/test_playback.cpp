// The show's frame-to-frame state is one value: a copy of it is a snapshot,
// and assigning the copy back replays the frames that followed it.
#include "author/event_writer.h"
#include "author/project_writer.h"
#include "author/scene_writer.h"
#include "author/world_writer.h"
#include "data/embedded.h"
#include "platform/gl.h"
#include "project/project.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int W = 320, H = 240;

ProjectLists& mainShow() {
    static ProjectLists* show = [] {
        useOffscreenContext(W, H);
        auto* lists = new ProjectLists;
        EmbeddedImage main = embeddedMainProject();
        loadProjectImage(main.data, main.size, *lists);
        return lists;
    }();
    useOffscreenContext(W, H);
    return *show;
}

// The frames at from, from + step, ... up to to (hundredths of a second).
std::vector<std::vector<uint8_t>> play(ProjectLists& show, int32_t from, int32_t to, int32_t step) {
    std::vector<std::vector<uint8_t>> frames;
    for (int32_t clock = from; clock <= to; clock += step) {
        drawShowFrame(clock, show);
        frames.push_back(readFramebuffer(W, H));
    }
    return frames;
}

// A red cube that the first second's clip slides from x = -1 to 1 and the
// second's leaves where it is: its clip has no keys, so the cube stands
// wherever the frames before left it (at the origin, white, as loaded).
std::vector<uint8_t> slidingCubeProject() {
    ProjectImage image;
    SceneRecord scene;
    scene.id = 1;
    scene.colourFromWorld = true;
    scene.objects = {primitiveObject(ObjectType::Cube, 1)};
    writeSceneSection(image.scenes, {scene});

    WorldRecord w;
    w.id = 7;
    CameraRecord camera;
    camera.cameraId = 2;
    camera.eyeX = constantTrack(0);
    camera.eyeY = constantTrack(0);
    camera.eyeZ = constantTrack(3);
    camera.targetX = camera.targetY = camera.targetZ = constantTrack(0);
    w.cameras = {camera};
    w.clipIds = {1, 2};
    WorldObjectRecord cube;
    cube.id = 1;
    cube.type = SceneInstance;
    cube.refId = 1;
    cube.clips.resize(2);
    cube.clips[0].positionX = linearTrack(-1, 1);
    cube.clips[0].colourG = cube.clips[0].colourB = constantTrack(0);
    w.objects = {cube};
    writeWorldSection(image.worlds, {w});

    EventRecord clear;
    clear.end = 200;
    clear.type = ClearBuffers;
    clear.params = clearBuffersParams(0, 0, 0, 255, true, true);
    EventRecord slide;
    slide.end = 100;
    slide.track = 1;
    slide.type = WorldRender;
    slide.params = worldRenderParams(7, 2, 1, 0, 1, 0, 1, false);
    EventRecord stay = slide;
    stay.start = 101;
    stay.end = 200;
    stay.params = worldRenderParams(7, 2, 2, 0, 1, 0, 1, false);
    writeEventSection(image.events, {clear, slide, stay});
    return assembleProject(image);
}

}  // namespace

// A copy taken mid-show and assigned back replays the frames after it, and
// the copy taken at the start replays the show's beginning: particles,
// emitter clocks, kept camera, capture areas, event flags and generator all
// travel in it. Around 40 s the fountains spawn and the captured frames are
// redrawn.
TEST(Playback, AssigningACopyBackReplaysTheFramesAfterIt) {
    ProjectLists& show = mainShow();
    const Playback start = show.playback;
    const auto opening = play(show, 0, 400, 40);
    play(show, 500, 4000, 100);
    const Playback middle = show.playback;
    const auto after = play(show, 4010, 4400, 30);
    play(show, 4430, 5200, 70);

    show.playback = middle;
    EXPECT_TRUE(play(show, 4010, 4400, 30) == after);
    show.playback = start;
    EXPECT_TRUE(play(show, 0, 400, 40) == opening);
}

// The start copy is what a fresh load leaves: after a restart the show
// plays exactly as a second load of the same image does.
TEST(Playback, TheStartCopyIsAFreshLoad) {
    ProjectLists& show = mainShow();
    const Playback start = show.playback;
    play(show, 0, 4500, 100);
    show.playback = start;
    ProjectLists again;
    EmbeddedImage main = embeddedMainProject();
    loadProjectImage(main.data, main.size, again);
    const auto fresh = play(again, 0, 4500, 90);
    releaseProject(again);
    EXPECT_TRUE(play(show, 0, 4500, 90) == fresh);
}

// What a track without keys leaves travels in the copy too: after a restart
// that skips the sliding clip the cube stands where a fresh load puts it,
// not where the slide ended.
TEST(Playback, TheCopyHoldsWhereTheObjectsStand) {
    useOffscreenContext(W, H);
    const std::vector<uint8_t> image = slidingCubeProject();
    ProjectLists show;
    ASSERT_EQ(loadProjectImage(image.data(), image.size(), show), 3);
    const Playback start = show.playback;
    const auto slidThere = play(show, 0, 200, 20);
    show.playback = start;
    const auto restarted = play(show, 120, 200, 20);

    ProjectLists again;
    ASSERT_EQ(loadProjectImage(image.data(), image.size(), again), 3);
    const auto fresh = play(again, 120, 200, 20);
    releaseProject(again);
    releaseProject(show);
    EXPECT_TRUE(restarted == fresh);
    // The slide does move the cube: without it the frames differ.
    EXPECT_FALSE(std::vector(slidThere.begin() + 6, slidThere.end()) == fresh);
}
