// brimlight-tool play: its keys and seek targets, its clock, the frames a
// seek plays unseen, and the preview itself on the offscreen context: seeks
// land on their clock and show what playing from the start shows, pause
// freezes the clock, a reload shows the rebuilt file, the overlay lists the
// active events.
#include "author/effect_writer.h"
#include "author/project_writer.h"
#include "author/world_writer.h"
#include "data/embedded.h"
#include "format/event_format.h"
#include "platform/audio.h"
#include "platform/gl.h"
#include "shell/shell.h"
#include "support/temp_path.h"
#include "tool/play_plan.h"
#include "tool/play_player.h"
#include "tool/tool.h"
#include "world/particles.h"
#include "world/world.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- keys and targets -------------------------------------------------------------

TEST(PlayKeys, CommandsAndSeekTargets) {
    EXPECT_EQ(commandForKey(VK_SPACE_, false), PlayCommand::togglePause);
    EXPECT_EQ(commandForKey(VK_LEFT_, false), PlayCommand::backSecond);
    EXPECT_EQ(commandForKey(VK_LEFT_, true), PlayCommand::backBar);
    EXPECT_EQ(commandForKey(VK_RIGHT_, true), PlayCommand::forwardBar);
    EXPECT_EQ(commandForKey(VK_PRIOR_, false), PlayCommand::backTen);
    EXPECT_EQ(commandForKey(VK_NEXT_, false), PlayCommand::forwardTen);
    EXPECT_EQ(commandForKey(VK_HOME_, false), PlayCommand::toStart);
    EXPECT_EQ(commandForKey('R', false), PlayCommand::reload);
    EXPECT_EQ(commandForKey('F', false), PlayCommand::toggleOverlay);
    EXPECT_EQ(commandForKey(VK_ESCAPE_, false), PlayCommand::quit);
    EXPECT_EQ(commandForKey('X', false), PlayCommand::none);
    EXPECT_TRUE(isSeekCommand(PlayCommand::toStart) && isSeekCommand(PlayCommand::backBar));
    EXPECT_FALSE(isSeekCommand(PlayCommand::togglePause) || isSeekCommand(PlayCommand::reload));

    // Bars are 176 hundredths from 39 on: bar lines 39, 215, 391, ...
    struct Case {
        PlayCommand command;
        int32_t from, want;
    } cases[] = {
        {PlayCommand::backSecond, 1234, 1134},  {PlayCommand::forwardSecond, 1234, 1334},
        {PlayCommand::backSecond, 50, 0},       {PlayCommand::forwardSecond, 18500, 18519},
        {PlayCommand::backTen, 1234, 234},      {PlayCommand::forwardTen, 1234, 2234},
        {PlayCommand::toStart, 9000, 0},        {PlayCommand::forwardBar, 0, 39},
        {PlayCommand::forwardBar, 39, 215},     {PlayCommand::forwardBar, 100, 215},
        {PlayCommand::backBar, 215, 39},        {PlayCommand::backBar, 216, 215},
        {PlayCommand::backBar, 100, 39},        {PlayCommand::backBar, 39, 0},
        {PlayCommand::forwardBar, 18500, 18519},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seekTarget(c.command, c.from, 18519), c.want) << int(c.command) << " from " << c.from;
}

TEST(PlayOverlay, BeatPositions) {
    EXPECT_EQ(beatPosition(39), "0:0:0");
    EXPECT_EQ(beatPosition(38), "-1:3:3");
    EXPECT_EQ(beatPosition(0), "-1:3:0");
    EXPECT_EQ(beatPosition(39 + 176 + 44 + 11), "1:1:1");
    EXPECT_EQ(beatPosition(39 + 16 * 176 + 3 * 44 + 43), "16:3:3");
}

// --- the clock --------------------------------------------------------------------

uint32_t fakeNow = 0;
uint32_t fakeMilliseconds() { return fakeNow; }

TEST(PlayClockTest, PauseFreezesItAndSeeksSetIt) {
    fakeNow = 5000;
    PlayClock clock;
    clock.milliseconds = fakeMilliseconds;
    setPlayClock(clock, 0);
    fakeNow += 1234;
    EXPECT_EQ(readPlayClock(clock), 123);
    pausePlayClock(clock, true);
    fakeNow += 5000;
    EXPECT_EQ(readPlayClock(clock), 123);
    setPlayClock(clock, 700);  // a seek while paused stays paused
    fakeNow += 300;
    EXPECT_EQ(readPlayClock(clock), 700);
    pausePlayClock(clock, false);
    EXPECT_EQ(readPlayClock(clock), 700);
    fakeNow += 105;
    EXPECT_EQ(readPlayClock(clock), 710);
    setPlayClock(clock, 40);
    fakeNow += 20;
    EXPECT_EQ(readPlayClock(clock), 42);
}

TEST(PlayClockTest, WithMusicItIsTheSoundtracksPosition) {
    const EmbeddedImage mp3 = embeddedSoundtrack();
    std::string error;
    PlayClock clock;
    clock.music = audioOpen(mp3.data, mp3.size, &error);
    if (!clock.music) GTEST_SKIP() << "no audio output: " << error;
    clock.paused = true;
    setPlayClock(clock, 1234);
    EXPECT_EQ(readPlayClock(clock), 1234);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(readPlayClock(clock), 1234);
    pausePlayClock(clock, false);
    int32_t now = readPlayClock(clock);
    for (int i = 0; i < 100 && now <= 1240; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        now = readPlayClock(clock);
    }
    EXPECT_GT(now, 1240);
    EXPECT_LT(now, 1234 + 300);
    pausePlayClock(clock, true);
    const int32_t held = readPlayClock(clock);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(readPlayClock(clock), held);
    audioFree(clock.music);
}

// --- the frames a seek plays --------------------------------------------------------

// Events over Worlds held in memory, as the event section leaves them.
struct Timeline {
    std::vector<World> worlds;
    std::vector<std::vector<WorldObject>> objects;
    std::vector<EmitterBlock> emitters;
    std::vector<Event> events;
    std::vector<std::vector<uint8_t>> blocks;

    // One World per entry, with one emitter of that particle life (steps; 0:
    // immortal), or none for -1.
    explicit Timeline(std::vector<int> lives) {
        worlds.resize(lives.size());
        objects.resize(lives.size());
        emitters.reserve(lives.size());
        for (size_t w = 0; w < lives.size(); ++w) {
            worlds[w] = World{};
            worlds[w].id = int(w);
            if (lives[w] < 0) continue;
            EmitterBlock b{};
            b.life = lives[w];
            b.maxParticles = 10;
            emitters.push_back(b);
            WorldObject o{};
            o.type = SphereEmitter;
            o.block = &emitters.back();
            objects[w] = {o};
            worlds[w].objects = objects[w].data();
            worlds[w].objectCount = 1;
        }
    }
    void add(int type, int32_t start, int32_t end, int world = -1) {
        Event e{};
        e.type = type;
        e.start = start;
        e.end = end;
        blocks.emplace_back(64, 0);
        World* w = world >= 0 ? &worlds[size_t(world)] : nullptr;
        std::memcpy(blocks.back().data(), &w, sizeof w);
        events.push_back(e);
    }
    ProjectLists lists() {
        for (size_t i = 0; i < events.size(); ++i) events[i].params = blocks[i].data();
        ProjectLists l;
        l.worlds = worlds.data();
        l.worldCount = int(worlds.size());
        l.events = events.data();
        l.eventCount = int(events.size());
        return l;
    }
};

// Whole frames (world null) or one World's steps at clock.
bool has(const FastForwardPlan& p, int32_t clock, const World* world = nullptr,
         StepKind kind = StepKind::frame) {
    if (world) kind = StepKind::world;
    return std::any_of(p.steps.begin(), p.steps.end(), [&](const FastForwardStep& s) {
        return s.clock == clock && s.kind == kind && s.world == world;
    });
}

int countIn(const FastForwardPlan& p, int32_t from, int32_t to, const World* world = nullptr,
            StepKind kind = StepKind::frame) {
    if (world) kind = StepKind::world;
    return int(std::count_if(p.steps.begin(), p.steps.end(), [&](const FastForwardStep& s) {
        return s.clock >= from && s.clock <= to && s.kind == kind && s.world == world;
    }));
}

TEST(FastForwardPlanTest, LeadInAndParticleWindows) {
    // 40 steps of life: (40 + 2) * 25 ms = 105 hundredths.
    Timeline t({40});
    const World* w = &t.worlds[0];
    EXPECT_EQ(longestParticleLife(*w), 105);
    t.add(WorldAnimate, 0, 300, 0);
    t.add(WorldAnimate, 600, 2000, 0);
    t.add(ClearBuffers, 0, 2000);

    // Well inside the second animation: the lead-in's whole frames, World
    // steps for one particle life before it and at the first frames of both
    // animations, and the first one's last frame.
    FastForwardPlan p = planFastForward(t.lists(), 1500);
    EXPECT_EQ(p.drawFrom, 1490);
    EXPECT_EQ(p.wholeFrames, 6);  // 60 fps
    EXPECT_EQ(countIn(p, 1490, 1499), 6);
    EXPECT_EQ(p.steps.back().clock, 1498);
    EXPECT_TRUE(has(p, 0, w) && has(p, 300, w) && has(p, 600, w));
    EXPECT_EQ(countIn(p, 1, 599, w), 1);
    EXPECT_EQ(countIn(p, 601, 1383, w), 0);    // older than a particle life
    EXPECT_GE(countIn(p, 1384, 1489, w), 60);  // a life's worth at 60 fps

    // Near the start of the second animation the steps reach back into the
    // first one for the rest of a life (105 - 49 hundredths).
    p = planFastForward(t.lists(), 660);
    EXPECT_EQ(p.drawFrom, 650);
    EXPECT_TRUE(has(p, 0, w) && has(p, 600, w));
    EXPECT_EQ(countIn(p, 1, 243, w), 0);
    EXPECT_GE(countIn(p, 245, 300, w), 30);
    EXPECT_EQ(countIn(p, 301, 599, w), 0);
    EXPECT_TRUE(std::all_of(p.steps.begin(), p.steps.end(),
                            [](const FastForwardStep& s) { return s.clock < 660; }));

    // A target within the lead-in plays every frame from the start.
    p = planFastForward(t.lists(), 8);
    EXPECT_EQ(p.drawFrom, 0);
    EXPECT_EQ(p.wholeFrames, 5);
    EXPECT_EQ(p.steps.size(), 5u);
    EXPECT_TRUE(planFastForward(t.lists(), 0).steps.empty());
}

TEST(FastForwardPlanTest, ResetsImmortalParticlesTunnelAndLastFrames) {
    Timeline t({40, 0, -1});
    const World* mortal = &t.worlds[0];
    const World* immortal = &t.worlds[1];
    EXPECT_EQ(longestParticleLife(*immortal), -1);
    EXPECT_EQ(longestParticleLife(t.worlds[2]), 0);
    t.add(WorldAnimate, 0, 2000, 0);
    t.add(ResetParticles, 1300, 1301, 0);
    t.add(WorldAnimate, 100, 1000, 1);
    t.add(Isosurface, 400, 700);
    t.add(WorldRender, 200, 250, 2);
    t.add(Isosurface, 1600, 1700);

    FastForwardPlan p = planFastForward(t.lists(), 1400);
    // The mortal World's steps go back to its reset and to the first frame
    // of its animation, nothing in between.
    EXPECT_TRUE(has(p, 0, mortal) && has(p, 1300, mortal));
    EXPECT_EQ(countIn(p, 1, 1299, mortal), 0);
    EXPECT_GE(countIn(p, 1300, 1389, mortal), 53);
    // The immortal particles: every 60 fps frame of their animation, as a
    // World step or inside a whole frame.
    int covered = 0;
    for (int64_t k = 60; k <= 600; ++k) {
        const int32_t c = frameClock(k, 60);
        covered += has(p, c, immortal) || has(p, c);
    }
    EXPECT_EQ(covered, 541);
    // The render that ended long ago: its last frame, whole. The tunnel, with
    // one more to come: tunnel steps from its first frame, one a second, then
    // every 60 fps frame of its last 0.3 s.
    EXPECT_TRUE(has(p, 250));
    EXPECT_TRUE(has(p, 400, nullptr, StepKind::tunnel) && has(p, 500, nullptr, StepKind::tunnel));
    EXPECT_EQ(countIn(p, 401, 669, nullptr, StepKind::tunnel), 2);  // 5 and 6 s
    EXPECT_EQ(countIn(p, 671, 700, nullptr, StepKind::tunnel), 18);
    EXPECT_EQ(p.wholeFrames, 6 + 1);

    // With no tunnel left to show, its frames are not played.
    p = planFastForward(t.lists(), 1800);
    EXPECT_EQ(countIn(p, 0, 1800, nullptr, StepKind::tunnel), 0);
    EXPECT_TRUE(has(p, 250));
}

// --- the preview on the offscreen context -------------------------------------------

constexpr int W = 96, H = 72;

std::string writeProject(const std::string& name, const ProjectImage& image) {
    const std::string path = tempPath(name);
    writeFile(path, assembleProject(image));
    return path;
}

// A clear colour that changes every hundredth, so that the picture tells
// the clock it was drawn at.
uint8_t redAt(int32_t t) { return uint8_t(t % 251); }
uint8_t greenAt(int32_t t) { return uint8_t((t / 251) * 40 % 256); }

std::string clockProject(const std::string& name, int endShowAt = -1) {
    const int count = 600;
    std::vector<EventRecord> events;
    for (int t = 0; t < count; ++t) {
        EventRecord e;
        e.start = e.end = t;
        e.type = ClearBuffers;
        e.params = clearBuffersParams(redAt(t), greenAt(t), 90, 255, true, true);
        events.push_back(e);
    }
    if (endShowAt >= 0) events.push_back(effectEvent(EndShow, endShowAt, endShowAt + 100, 3, {}));
    ProjectImage image;
    writeEventSection(image.events, events);
    return writeProject(name, image);
}

std::vector<uint8_t> readImage(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(loadImageBytes(path, bytes, &error)) << error;
    return bytes;
}

// A Player on the offscreen context with the fake wall clock, paused at 0.
void openPaused(Player& player, const std::string& path) {
    RenderOptions options;
    options.width = W;
    options.height = H;
    std::string error;
    ASSERT_TRUE(openPlayer(player, path, readImage(path), options, &error)) << error;
    player.clock.milliseconds = fakeMilliseconds;
    setPlayClock(player.clock, 0);
    pausePlayClock(player.clock, true);
}

std::vector<uint8_t> framePixels() {
    std::vector<uint8_t> rgba(size_t(W) * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// The colour in the middle of the frame.
std::array<uint8_t, 3> centre() {
    uint8_t p[4];
    glReadPixels(W / 2, H / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

std::array<uint8_t, 3> colourAt(int32_t t) { return {redAt(t), greenAt(t), 90}; }

TEST(PlayPreview, SeeksLandOnTheirClockAndPauseHoldsIt) {
    Player player;
    openPaused(player, clockProject("play-seeks.prj"));
    seekPlayer(player, 345);
    drawPlayerFrame(player, false);
    EXPECT_EQ(player.shownClock, 345);
    EXPECT_EQ(centre(), colourAt(345));

    // Paused: the wall clock moves on, the picture does not.
    fakeNow += 2000;
    drawPlayerFrame(player, false);
    EXPECT_EQ(player.shownClock, 345);
    EXPECT_EQ(centre(), colourAt(345));

    // Playing on, then the keys' seeks from wherever the clock is.
    togglePause(player);
    fakeNow += 120;
    drawPlayerFrame(player, false);
    EXPECT_EQ(player.shownClock, 357);
    EXPECT_EQ(centre(), colourAt(357));
    ASSERT_TRUE(runCommand(player, PlayCommand::backSecond));
    drawPlayerFrame(player, false);
    EXPECT_EQ(player.shownClock, 257);
    EXPECT_EQ(centre(), colourAt(257));
    ASSERT_TRUE(runCommand(player, PlayCommand::togglePause));
    ASSERT_TRUE(runCommand(player, PlayCommand::forwardBar));  // bar line 391
    fakeNow += 500;
    drawPlayerFrame(player, false);
    EXPECT_EQ(player.shownClock, 391);
    EXPECT_EQ(centre(), colourAt(391));
    ASSERT_TRUE(runCommand(player, PlayCommand::toStart));
    drawPlayerFrame(player, false);
    EXPECT_EQ(player.shownClock, 0);
    EXPECT_FALSE(runCommand(player, PlayCommand::quit));
}

TEST(PlayPreview, StopsAtTheEndOfTheShow) {
    Player player;
    openPaused(player, clockProject("play-end.prj", 500));
    EXPECT_EQ(player.end, 500);
    seekPlayer(player, 480);
    togglePause(player);
    fakeNow += 1000;
    drawPlayerFrame(player, false);
    EXPECT_EQ(player.shownClock, 500);
    EXPECT_TRUE(player.clock.paused);
    EXPECT_EQ(readPlayClock(player.clock), 500);
    EXPECT_EQ(player.message, "end of show");
    EXPECT_FALSE(shell.input.quitRequested);
}

TEST(PlayPreview, ReloadShowsTheRebuiltFileAtTheSameClock) {
    auto solid = [](int r, int g, int b) {
        ProjectImage image;
        writeEventSection(image.events, {effectEvent(ClearBuffers, 0, 1000, 0,
                                                     clearBuffersParams(r, g, b, 255, true, true))});
        return image;
    };
    const std::string path = writeProject("play-reload.prj", solid(200, 0, 0));
    Player player;
    openPaused(player, path);
    seekPlayer(player, 300);
    drawPlayerFrame(player, false);
    EXPECT_EQ(centre(), (std::array<uint8_t, 3>{200, 0, 0}));

    writeProject("play-reload.prj", solid(0, 200, 0));
    EXPECT_TRUE(reloadPlayer(player)) << player.message;
    drawPlayerFrame(player, false);
    EXPECT_EQ(player.shownClock, 300);
    EXPECT_EQ(centre(), (std::array<uint8_t, 3>{0, 200, 0}));

    // A half-written file: the previous load stays on screen.
    std::vector<uint8_t> bytes = assembleProject(solid(0, 0, 200));
    bytes.resize(bytes.size() - 3);
    writeFile(path, bytes);
    EXPECT_FALSE(reloadPlayer(player));
    EXPECT_NE(player.message.find(" failed, still showing the previous load: "), std::string::npos)
        << player.message;
    drawPlayerFrame(player, false);
    EXPECT_EQ(centre(), (std::array<uint8_t, 3>{0, 200, 0}));

    std::remove(path.c_str());
    EXPECT_FALSE(reloadPlayer(player));
    EXPECT_NE(player.message.find("cannot open"), std::string::npos) << player.message;
}

// With --watch a change of the file reloads it once it has stood still for a
// look, at the same clock; every reload says on its message (and stderr)
// which file it read and when that was written, and a repeat says so.
TEST(PlayPreview, WatchReloadsAChangedFileAndReloadsSayWhatTheyRead) {
    auto solid = [](int r) {
        ProjectImage image;
        writeEventSection(image.events, {effectEvent(ClearBuffers, 0, 1000, 0,
                                                     clearBuffersParams(r, 0, 0, 255, true, true))});
        return image;
    };
    const std::string path = writeProject("play-watch.prj", solid(100));
    Player player;
    openPaused(player, path);
    player.watch = true;
    seekPlayer(player, 300);
    auto look = [&] {
        fakeNow += 300;
        return watchPlayer(player);
    };
    EXPECT_FALSE(look()) << "nothing changed";
    writeProject("play-watch.prj", solid(180));
    // A stamp a second later than the first file's, whatever the clock's grain.
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const struct timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_FALSE(look()) << "a change is left until it stands still";
    EXPECT_TRUE(look()) << player.message;
    drawPlayerFrame(player, false);
    EXPECT_EQ(player.shownClock, 300);
    EXPECT_EQ(centre(), (std::array<uint8_t, 3>{180, 0, 0}));
    EXPECT_EQ(player.message.rfind("reloaded " + path + " (written ", 0), 0u) << player.message;
    EXPECT_EQ(player.message.find("as the last load"), std::string::npos) << player.message;
    EXPECT_FALSE(look()) << "reloaded once";
    ASSERT_TRUE(reloadPlayer(player));
    EXPECT_NE(player.message.find(", as the last load), 1 events"), std::string::npos) << player.message;
    std::remove(path.c_str());
}

// The overlay names each event as the score does when the image's map of
// names is there, and its lines wrap to the window instead of running off.
TEST(PlayPreview, OverlayNamesTheScoresCallsAndWraps) {
    ProjectImage image;
    writeEventSection(image.events,
                      {effectEvent(ClearBuffers, 0, 400, 0, clearBuffersParams(0, 0, 0, 255, true, true)),
                       fadeEvent(100, 300, 2, {255, 255, 255, 255}, {255, 255, 255, 0})});
    const std::string path = writeProject("play-names.prj", image);
    const std::vector<uint8_t> bytes = readImage(path);
    NameMap map;
    map.imageSize = bytes.size();
    map.imageHash = imageHash(bytes.data(), bytes.size());
    map.events = {{"clear", "show/score.cpp:7"}, {"flash", "show/score.cpp:88"}};
    const std::string text = nameMapText(map);
    writeFile(namesPathFor(path), std::vector<uint8_t>(text.begin(), text.end()));
    Player player;
    openPaused(player, path);
    seekPlayer(player, 150);
    drawPlayerFrame(player, false);
    const std::vector<std::string> lines = playerOverlayLines(player);
    EXPECT_NE(lines.back().find("  flash at bar 0:1:1, show/score.cpp:88"), std::string::npos) << lines.back();

    // A map made for other bytes names nothing.
    writeProject("play-names.prj", ProjectImage{});
    ASSERT_TRUE(reloadPlayer(player));
    EXPECT_NE(player.message.find("without names: " + namesPathFor(path) + " was made for another image"),
              std::string::npos) << player.message;
    std::remove(namesPathFor(path).c_str());

    struct Case {
        std::string line;
        int columns;
        std::vector<std::string> wrapped;
    } cases[] = {
        {"short", 20, {"short"}},
        {"reload failed: texture 3 (at byte 578): truncated", 20,
         {"reload failed:", "  texture 3 (at byte", "  578): truncated"}},
        {"abcdefghijklmnopqrstuvwxyz", 10, {"abcdefghij", "  klmnopqr", "  stuvwxyz"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapLines({c.line}, c.columns), c.wrapped) << c.line;
}

// Bytes of heap in use, as the C library counts them.
size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A reload gives the previous load's memory back (every section's heap, the
// particle buffers, textures and display lists), also after a damaged file:
// reloading the main show again and again keeps the heap where the first
// reload left it. (Without the release each reload kept 60-120 MB.)
TEST(PlayPreview, ReloadsGiveThePreviousLoadBack) {
    const EmbeddedImage main = embeddedMainProject();
    const std::vector<uint8_t> whole(main.data, main.data + main.size);
    const std::string path = tempPath("play-main.prj");
    writeFile(path, whole);
    Player player;
    openPaused(player, path);
    seekPlayer(player, 4000);
    drawPlayerFrame(player, false);
    ASSERT_TRUE(reloadPlayer(player)) << player.message;
    drawPlayerFrame(player, false);
    const size_t first = heapInUse();

    const std::vector<uint8_t> damaged(whole.begin(), whole.end() - 5);
    for (int k = 0; k < 3; ++k) {
        writeFile(path, damaged);
        EXPECT_FALSE(reloadPlayer(player));
        writeFile(path, whole);
        ASSERT_TRUE(reloadPlayer(player)) << player.message;
        drawPlayerFrame(player, false);
    }
    EXPECT_EQ(player.shownClock, 4000);
#if !defined(__SANITIZE_ADDRESS__)  // its allocator keeps freed blocks aside
    const size_t last = heapInUse();
    EXPECT_LT(last, first + (size_t(8) << 20)) << "heap after the first reload " << first
                                               << " bytes, after three damaged and three whole ones more " << last;
#endif
}

TEST(PlayPreview, OverlayListsTheActiveEvents) {
    ProjectImage image;
    writeEventSection(image.events,
                      {effectEvent(ClearBuffers, 0, 400, 0, clearBuffersParams(0, 0, 0, 255, true, true)),
                       fadeEvent(100, 300, 2, {255, 255, 255, 255}, {255, 255, 255, 0}),
                       effectEvent(CaptureScreen, 250, 260, 4, captureScreenParams(1))});
    Player player;
    openPaused(player, writeProject("play-overlay.prj", image));
    seekPlayer(player, 150);
    drawPlayerFrame(player, false);
    std::vector<std::string> lines = playerOverlayLines(player);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("1.50 s"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("bar 0:2:2"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("paused"), std::string::npos) << lines[0];
    std::vector<std::string> events(lines.end() - 2, lines.end());
    EXPECT_EQ(events[0].rfind("#0 ", 0), 0u) << events[0];
    EXPECT_NE(events[0].find("ClearBuffers"), std::string::npos);
    EXPECT_NE(events[0].find(" 37%"), std::string::npos) << events[0];
    EXPECT_NE(events[1].find("ImageQuad"), std::string::npos) << events[1];
    EXPECT_NE(events[1].find(" 25%"), std::string::npos) << events[1];
    EXPECT_NE(events[1].find("track 2"), std::string::npos) << events[1];
    for (const std::string& l : lines) EXPECT_EQ(l.find("CaptureScreen"), std::string::npos) << l;

    seekPlayer(player, 255);
    drawPlayerFrame(player, false);
    lines = playerOverlayLines(player);
    EXPECT_NE(lines.back().find("CaptureScreen"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(" 50%"), std::string::npos) << lines.back();
}

// A World whose particles rise from one point (nothing random shows), with
// a particle reset between two animations, a zoom blur reading each frame's
// capture, and a tunnel event whose ring outlives it.
std::string particleProject(int life) {
    WorldRecord w;
    w.id = 1;
    CameraRecord camera;
    camera.eyeX = constantTrack(0);
    camera.eyeY = constantTrack(1.5f);
    camera.eyeZ = constantTrack(5);
    camera.targetX = constantTrack(0);
    camera.targetY = constantTrack(1.5f);
    camera.targetZ = constantTrack(0);
    w.cameras = {camera};
    WorldObjectRecord o;
    o.id = 1;
    o.type = SphereEmitter;
    o.flags = transformFlags(false, true, false) | objectBillboardsFlag | trailFlags(4, 2) |
              blendFlags(6, 1);
    o.scale[0] = o.scale[1] = o.scale[2] = 0;
    o.emitter.life = life;
    o.emitter.rate = 2;
    o.emitter.maxParticles = 300;
    o.emitter.speed = 0.04f;
    o.emitter.size = 0.08f;
    w.objects = {o};
    ProjectImage image;
    writeWorldSection(image.worlds, {w});

    IsoParams iso{};
    iso.seed = 7;
    iso.fieldOfView = 75;
    iso.speedA = iso.speedB = 20;
    iso.amplitudeC = iso.amplitudeD = 120;
    iso.strengthScale = 200;
    iso.solid = 1;
    iso.lighting = 1;
    iso.slabRate = 30;
    iso.slabStep = 2;
    std::vector<EventRecord> events = {
        effectEvent(WorldAnimate, 0, 600, 1, worldAnimateParams(1, 0, 0, 1)),
        effectEvent(WorldAnimate, 801, 1500, 1, worldAnimateParams(1, 0, 0, 1)),
        effectEvent(ResetParticles, 700, 702, 1, resetParticlesParams(1)),
        effectEvent(WorldRender, 0, 1500, 2, worldRenderParams(1, 0, 0, 0, 1, 0, 1, false)),
        effectEvent(Isosurface, 300, 500, 3, isosurfaceParams(iso)),
    };
    for (EventRecord& e : captureThen(
             2, effectEvent(ZoomBlur, 0, 1500, 6,
                            feedbackParams(blendLook({255, 255, 255, 90}, {255, 255, 255, 90},
                                                     blendSrcAlpha, blendOne),
                                           2, 6, 40))))
        events.push_back(e);
    EventRecord iso2 = effectEvent(Isosurface, 1300, 1400, 3, isosurfaceParams(iso));
    iso2.startRect = iso2.endRect = {500, 300, 799, 524};
    events.push_back(iso2);
    writeEventSection(image.events, events);
    return writeProject("play-particles.prj", image);
}

// Every 60 fps frame from the start up to target, then target: what playing
// (or brimlight-tool render) draws there.
std::vector<uint8_t> playedFromStart(Player& player, int32_t target) {
    restoreShowState(player.start, player.session);
    for (int64_t k = 0; frameClock(k, fastForwardFps) < target; ++k)
        drawSessionFrame(player.session, frameClock(k, fastForwardFps), false);
    drawSessionFrame(player.session, target, false);
    return framePixels();
}

std::vector<uint8_t> seekFrame(Player& player, int32_t target) {
    seekPlayer(player, target);
    drawPlayerFrame(player, false);
    EXPECT_EQ(player.shownClock, target);
    return framePixels();
}

int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += std::memcmp(&a[i], &b[i], 3) != 0;
    return n;
}

TEST(PlayPreview, SeekShowsWhatPlayingFromTheStartShows) {
    Player player;
    openPaused(player, particleProject(40));
    // After the reset, before the next animation; late in the second
    // animation; with the tunnel's ring (built from 3 to 5 s and on from 13 s)
    // in the corner at 13.5 s.
    for (int32_t target : {750, 1240, 1350}) {
        SCOPED_TRACE(target);
        const std::vector<uint8_t> played = playedFromStart(player, target);
        const std::vector<uint8_t> seen = seekFrame(player, target);
        EXPECT_LT(player.seekFrames, 12);  // the lead-in and the render's first frame
        EXPECT_EQ(differingPixels(played, seen), 0);
        // Played on past the target and back again: nothing of the later
        // state stays.
        for (int32_t c = target; c < target + 150; c += 2) drawSessionFrame(player.session, c, false);
        EXPECT_EQ(differingPixels(seekFrame(player, target), seen), 0);
    }
    // Something is drawn: the particles, and the tunnel in its corner.
    const std::vector<uint8_t> frame = seekFrame(player, 1350);
    EXPECT_GT(W * H - differingPixels(frame, std::vector<uint8_t>(frame.size(), 0)), 0);
}

}  // namespace
