/*
 * Runs the preview of a show: a clock that pauses and jumps, commands from keys, seeking,
 * reloading and drawing. runCommand passes a command on to togglePause, reloadPlayer or
 * seekPlayer. A seek restores the state captured after loading and plays the steps of
 * planFastForward; a successful reload replaces the Project, captures that state again and ends in
 * a seek. drawPlayerFrame then reads the clock and draws either a new frame or the kept copy of
 * the paused one. openPlayer must have succeeded first, since the rest relies on its session and
 * captured state.
 */
#include "tool/play_player.h"

#include "mesh/scene.h"
#include "music/beat_grid.h"
#include "platform/audio.h"
#include "platform/gl.h"
#include "shell/app.h"
#include "shell/engine.h"
#include "shell/loading_display.h"
#include "shell/shell.h"
#include "texgen/texture.h"
#include "timeline/event.h"
#include "tool/play_plan.h"
#include "tool/tool.h"
#include "world/isosurface.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

// With music the stream's position is the clock, and pausing the stream is what holds it still.
// Without music the anchor stands alone while paused, and time since anchorMs is added while
// running: anchor 500 read 250 ms later gives 525.
int32_t readPlayClock(const PlayClock& c) {
    if (c.music) return demoClockFromSeconds(audioPositionSeconds(c.music));
    if (c.paused) return c.anchor;
    return c.anchor + demoClockFromMilliseconds(c.milliseconds(), c.anchorMs);
}

void setPlayClock(PlayClock& c, int32_t value) {
    if (c.music) audioSeek(c.music, value / 100.0);
    c.anchor = value;
    c.anchorMs = c.milliseconds();
}

void pausePlayClock(PlayClock& c, bool paused) {
    // Without this return, a second resume would move anchorMs forward and lose the time played
    // since the first.
    if (paused == c.paused) return;
    if (c.music) {
        audioPause(c.music, paused);
    } else if (paused) {
        // Read while c.paused is still false, since a paused clock returns the old anchor without
        // the time elapsed.
        c.anchor = readPlayClock(c);
    } else {
        // The anchor already holds the paused clock; only the starting point in time is renewed,
        // so the length of the pause is not counted.
        c.anchorMs = c.milliseconds();
    }
    c.paused = paused;
}

namespace {

struct KeyBinding {
    int key;
    PlayCommand plain, shifted;
};

const KeyBinding keyBindings[] = {
    {VK_SPACE_, PlayCommand::togglePause, PlayCommand::togglePause},
    {VK_LEFT_, PlayCommand::backSecond, PlayCommand::backBar},
    {VK_RIGHT_, PlayCommand::forwardSecond, PlayCommand::forwardBar},
    {VK_PRIOR_, PlayCommand::backTen, PlayCommand::backTen},
    {VK_NEXT_, PlayCommand::forwardTen, PlayCommand::forwardTen},
    {VK_HOME_, PlayCommand::toStart, PlayCommand::toStart},
    {'R', PlayCommand::reload, PlayCommand::reload},
    {'F', PlayCommand::toggleOverlay, PlayCommand::toggleOverlay},
    {VK_ESCAPE_, PlayCommand::quit, PlayCommand::quit},
};

// The bar lines strictly before and after clock.
int32_t previousBar(int32_t clock) {
    const int32_t n = barAt(clock);
    // On a bar line itself bar(n) equals clock, so the step goes to bar n - 1; inside a bar it
    // goes to that bar's own start.
    return BeatGrid::bar(BeatGrid::bar(n) < clock ? n : n - 1);
}
int32_t nextBar(int32_t clock) { return BeatGrid::bar(barAt(clock) + 1); }

// Far beyond any display-list name GL hands out here.
constexpr GLuint unusedListBase = 0x40000000;

// Copies the picture just drawn into a texture, made on the first call and refilled later. It has
// to run after shownClock is set and before the overlay is drawn, so that the overlay can change
// over a still picture.
void keepStill(Player& p) {
    if (!p.stillPicture) {
        glGenTextures(1, &p.stillPicture);
        glBindTexture(GL_TEXTURE_2D, p.stillPicture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, p.stillPicture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 0, 0, p.session.width, p.session.height, 0);
    p.stillClock = p.shownClock;
}

void drawStill(const Player& p) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    setPixelProjection();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, p.stillPicture);
    // GL_REPLACE takes the texture's colours as they are, whatever glColor the show left behind.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const float w = float(p.session.width), h = float(p.session.height);
    // Frame-buffer rows count upwards, pixel rows downwards.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(0, 0);
    glVertex2f(0, h);
    glTexCoord2f(1, 0);
    glVertex2f(w, h);
    glTexCoord2f(1, 1);
    glVertex2f(w, 0);
    glEnd();
    glPopAttrib();
}

// The events of a tunnel or world step, played without the rest of the
// frame: copies, with activity flags that go back and forth with the
// show's.
struct StepEvents {
    StepKind kind;
    World* world;
    // Parallel arrays: entry k of events and active stands for event indices[k] of the show.
    std::vector<int> indices;
    std::vector<Event> events;
    std::vector<uint8_t> active;
};

// Finds the events for a step's kind and World, gathering them at the first such step of a seek.
// The clock is not part of the key, so stepPlays must not depend on it. The reference holds only
// until the next call, which may grow the vector.
StepEvents& stepEvents(std::vector<StepEvents>& all, const ProjectLists& lists,
                       const FastForwardStep& step) {
    for (StepEvents& s : all)
        if (s.kind == step.kind && s.world == step.world) return s;
    StepEvents s{step.kind, step.world, {}, {}, {}};
    for (int i = 0; i < lists.eventCount; ++i)
        if (stepPlays(step, lists.events[i])) {
            s.indices.push_back(i);
            s.events.push_back(lists.events[i]);
            s.active.push_back(0);
        }
    all.push_back(std::move(s));
    return all.back();
}

// The dispatcher takes contiguous arrays, so the flags are copied in before the call and back
// after it. If the indices are 3 and 7, active[0] and active[1] carry the flags of events 3 and 7,
// and whole frames and partial steps see the same activity.
void playStep(StepEvents& s, ProjectLists& lists, int32_t clock) {
    std::vector<uint8_t>& active = lists.playback.timeline.eventActive;
    for (size_t k = 0; k < s.indices.size(); ++k) s.active[k] = active[size_t(s.indices[k])];
    dispatchShowEvents(clock, s.events.data(), s.active.data(), int(s.events.size()), lists.playback);
    for (size_t k = 0; k < s.indices.size(); ++k) active[size_t(s.indices[k])] = s.active[k];
}

void countFrame(Player& p) {
    FrameRate& r = p.frameRate;
    const uint32_t now = p.clock.milliseconds();
    ++r.frames;
    // The rate is renewed after at least half a second: 31 frames in 517 ms give about 60.0. The
    // unsigned difference stays right when the millisecond counter wraps.
    if (now - r.since >= 500) {
        r.value = r.frames * 1000.0 / double(now - r.since);
        r.since = now;
        r.frames = 0;
    }
}

}  // namespace

PlayCommand commandForKey(int key, bool shift) {
    for (const KeyBinding& b : keyBindings)
        if (b.key == key) return shift ? b.shifted : b.plain;
    return PlayCommand::none;
}

// Relies on the order of the enum: the seek commands stand together from backSecond to toStart,
// and a new one has to go between them.
bool isSeekCommand(PlayCommand c) { return c >= PlayCommand::backSecond && c <= PlayCommand::toStart; }

int32_t seekTarget(PlayCommand command, int32_t clock, int32_t end) {
    int32_t target = clock;
    switch (command) {
    case PlayCommand::backSecond: target = clock - 100; break;
    case PlayCommand::forwardSecond: target = clock + 100; break;
    case PlayCommand::backBar: target = previousBar(clock); break;
    case PlayCommand::forwardBar: target = nextBar(clock); break;
    case PlayCommand::backTen: target = clock - 1000; break;
    case PlayCommand::forwardTen: target = clock + 1000; break;
    case PlayCommand::toStart: target = 0; break;
    default: break;
    }
    // Clock 50 less a second is -50 and becomes 0. A negative end counts as 0, which keeps the
    // bounds of the clamp in order.
    return std::clamp(target, 0, std::max(0, end));
}

FileStamp fileStamp(const std::string& path) {
    struct stat info {};
    // A file that cannot be examined gives the default stamp, so two such looks compare equal.
    if (stat(path.c_str(), &info) != 0) return {};
    return {true, int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, int64_t(info.st_size)};
}

std::string stampTime(const FileStamp& stamp) {
    const time_t seconds = time_t(stamp.modifiedNs / 1000000000);
    struct tm local {};
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

bool openPlayer(Player& p, const std::string& image, const std::vector<uint8_t>& bytes,
                const RenderOptions& options, std::string* error) {
    p.image = image;
    p.options = options;
    p.names = findImageNames(image, bytes);
    // Names starting with '@' are embedded images and have no file to stamp. Setting both stamps
    // keeps watchPlayer from reloading a file that has not changed since the start.
    if (image.empty() || image[0] != '@') p.loaded = p.watchSeen = fileStamp(image);
    if (!openShowSession(p.session, bytes, options, error)) return false;
    p.canDiscard = rasterDiscardWorks();
    // Captured before any frame is played, because every seek starts again from this state.
    captureShowState(p.start, p.session);
    p.end = showEndClock(*p.session.playing);
    setPlayClock(p.clock, 0);
    p.frameRate.since = p.clock.milliseconds();
    return true;
}

// Works the same forwards and backwards, since it always replays from the captured state. It draws
// no final picture itself: it sets the clock, and the next drawPlayerFrame shows the target.
void seekPlayer(Player& p, int32_t target) {
    const auto t0 = std::chrono::steady_clock::now();
    target = std::clamp(target, 0, std::max(0, p.end));
    const bool playing = !p.clock.paused;
    // The music is held while the steps are played and goes on at the new position, but only if
    // the clock was not paused.
    if (p.clock.music && playing) audioPause(p.clock.music, true);

    restoreShowState(p.start, p.session);
    ProjectLists& lists = *p.session.playing;
    const FastForwardPlan plan = planFastForward(lists, target);
    std::vector<StepEvents> partial;
    p.seekDrawnFrames = 0;
    for (const FastForwardStep& step : plan.steps) {
        const bool unseen = step.clock < plan.drawFrom;
        // A run of unseen tunnel steps compiles only the slabs that are
        // still in the ring when it ends.
        isoDeferSlabs(unseen && step.kind == StepKind::tunnel);
        if (unseen && p.canDiscard) glEnable(GL_RASTERIZER_DISCARD);
        if (step.kind == StepKind::frame) {
            drawSessionFrame(p.session, step.clock, false);
            p.seekDrawnFrames += !unseen;
        } else {
            // Unseen, the tunnel's ring of display lists need not even be
            // walked: offset past every list name, the call finds none.
            if (unseen && step.kind == StepKind::tunnel) glListBase(unusedListBase);
            // Step clocks are hundredths and the platform clock is in milliseconds: 1234 becomes
            // 12340.
            platformFreezeClock(true, uint32_t(step.clock) * 10u);
            playStep(stepEvents(partial, lists, step), lists, step.clock);
            if (unseen && step.kind == StepKind::tunnel) glListBase(0);
        }
        if (unseen && p.canDiscard) glDisable(GL_RASTERIZER_DISCARD);
    }
    isoDeferSlabs(false);
    // Released before setPlayClock, which takes its new anchorMs from the millisecond clock.
    platformFreezeClock(false, 0);
    // An end of show on the way is not the end of this one.
    clearQuitRequest();
    p.seekFrames = plan.wholeFrames;
    p.seekSteps = int(plan.steps.size()) - plan.wholeFrames;

    setPlayClock(p.clock, target);
    if (p.clock.music && playing) audioPause(p.clock.music, false);
    // -1 marks both pictures as out of date, so that even a paused player draws a new frame next.
    p.shownClock = p.stillClock = -1;
    p.seekMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void togglePause(Player& p) {
    pausePlayClock(p.clock, !p.clock.paused);
    // Counting starts afresh on resume, as the pause would otherwise pass for one very slow frame.
    // The last value stays on show until a new one is measured.
    if (!p.clock.paused) p.frameRate = {p.clock.milliseconds(), 0, p.frameRate.value};
}

// Sets the message and says it on stderr too: a reload with the overlay off
// is told there.
static void tell(Player& p, const std::string& message) {
    p.message = message;
    std::fprintf(stderr, "brimlight-tool: %s\n", message.c_str());
}

bool reloadPlayer(Player& p) {
    if (!p.image.empty() && p.image[0] == '@') {
        tell(p, "an embedded image does not change: nothing to reload (play the file the build "
                "writes, e.g. build/show/main.prj)");
        return false;
    }
    const FileStamp stamp = fileStamp(p.image);
    const bool same = stamp == p.loaded;
    // Noted before the load is tried, so watchPlayer does not try a damaged file again until it
    // changes.
    p.loaded = stamp;
    const std::string file =
        p.image + (stamp.exists ? " (written " + stampTime(stamp) + (same ? ", as the last load" : "") + ")" : "");
    std::vector<uint8_t> bytes;
    std::string error;
    // Nothing of the running show has been touched yet, so this failure needs no seek to repair
    // it.
    if (!loadImageBytes(p.image, bytes, &error)) {
        tell(p, "reload failed, still showing the previous load: " + error);
        return false;
    }
    // Time stands still while the Project loads.
    const int32_t at = readPlayClock(p.clock);
    // No resume is needed here: clock.paused is unchanged, and both ways out below end in
    // seekPlayer, which starts the music again.
    if (p.clock.music && !p.clock.paused) audioPause(p.clock.music, true);

    const bool displayWasOn = setLoadingDisplay(false);
    // Loading replaces this global, so the old value is kept, to be put back on failure or
    // released on success.
    const ParticleBuffers buffersBefore = particleBuffers;
    ProjectLists fresh;
    StreamDiagnostics diag;
    const bool loaded = loadCheckedProject(bytes, fresh, diag);
    if (!loaded) {
        // The old show plays on, with its own particle buffers; the seek
        // rebuilds the tunnel that the damaged Project prepared over it.
        // Every load makes particle buffers of its own.
        releaseProject(fresh);
        restoreParticleBuffers(buffersBefore);
        setLoadingDisplay(displayWasOn);
        tell(p, "reload of " + file + " failed, still showing the previous load: " + diag.error);
        seekPlayer(p, at);
        return false;
    }
    // Nothing refers to the previous load any more: the saved state is taken
    // again below, and the fresh load made particle buffers of its own.
    releaseProject(*p.session.playing);
    releaseParticleBuffers(buffersBefore);
    *p.session.playing = fresh;
    p.names = findImageNames(p.image, bytes);
    // Has to follow the replacement of the Project and come before the seek, which restores from
    // this snapshot.
    captureShowState(p.start, p.session);
    p.end = showEndClock(*p.session.playing);
    // The new show may be shorter: a clock of 9000 with an end of 7000 shows 7000.
    seekPlayer(p, std::min(at, p.end));
    // The prefix test passes over a map that is simply absent; other reasons for having no names
    // are added to the message.
    tell(p, "reloaded " + file + ", " + std::to_string(fresh.eventCount) + " events" +
                (p.names.present || p.names.why.rfind("there is no ", 0) == 0
                     ? ""
                     : "; without names: " + p.names.why));
    return true;
}

bool watchPlayer(Player& p) {
    if (!p.watch || (!p.image.empty() && p.image[0] == '@')) return false;
    const uint32_t now = p.clock.milliseconds();
    if (now - p.watchLookedMs < 250) return false;
    p.watchLookedMs = now;
    const FileStamp stamp = fileStamp(p.image);
    // A change needs two looks: the first finds a new stamp and only records it, the second finds
    // it unchanged and reloads. A file still growing differs at each look and waits.
    const bool settled = stamp == p.watchSeen;
    p.watchSeen = stamp;
    if (!settled || !stamp.exists || stamp == p.loaded) return false;
    return reloadPlayer(p);
}

bool runCommand(Player& p, PlayCommand command) {
    switch (command) {
    case PlayCommand::none: break;
    case PlayCommand::quit: return false;
    case PlayCommand::togglePause: togglePause(p); break;
    // The result is ignored on purpose of the return value here: a failed reload leaves the old
    // show running, so the preview goes on.
    case PlayCommand::reload: reloadPlayer(p); break;
    case PlayCommand::toggleOverlay: p.overlay = !p.overlay; break;
    default:
        if (isSeekCommand(command)) seekPlayer(p, seekTarget(command, readPlayClock(p.clock), p.end));
        break;
    }
    return true;
}

std::vector<std::string> playerOverlayLines(const Player& p) {
    OverlayInfo info;
    // The clock of the drawn picture is preferred, so the text matches the frame although the
    // running clock has moved on. After a seek there is no such picture yet and the play clock
    // stands in.
    info.clock = p.shownClock >= 0 ? p.shownClock : readPlayClock(p.clock);
    info.paused = p.clock.paused;
    info.framesPerSecond = p.frameRate.value;
    if (!p.message.empty()) info.notes.push_back(p.message);
    if (p.seekFrames > 0) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "last seek: %d frames unseen, %d drawn, %d tunnel and World steps, %.0f ms",
                      p.seekFrames - p.seekDrawnFrames, p.seekDrawnFrames, p.seekSteps,
                      p.seekMilliseconds);
        info.notes.push_back(text);
    }
    info.events = p.session.playing->events;
    info.eventCount = p.session.playing->eventCount;
    info.names = &p.names;
    info.windowWidth = p.session.width;
    info.windowHeight = p.session.height;
    info.monitorAspect = p.options.monitorAspect;
    return overlayLines(info);
}

void drawPlayerFrame(Player& p, bool present) {
    // A clock that has run past the end keeps drawing the last one.
    const int32_t clock = std::min(readPlayClock(p.clock), std::max(0, p.end));
    const bool still = p.clock.paused && clock == p.stillClock;
    if (still) {
        drawStill(p);
    } else {
        drawSessionFrame(p.session, clock, false);
        // The frame's frozen time ends here, before countFrame and setPlayClock read the
        // millisecond clock.
        platformFreezeClock(false, 0);
        p.shownClock = clock;
        if (shell.input.quitRequested) {
            // The show's end-of-show event: the preview stops there.
            clearQuitRequest();
            pausePlayClock(p.clock, true);
            // Set after pausing, because pausing stores the clock as read, which has moved on
            // while the frame was drawn. This puts it back to the frame shown, so the next call
            // finds the still picture.
            setPlayClock(p.clock, clock);
            p.message = "end of show";
        }
        // Also reached when the end of the show has just paused the clock above. Redrawn stills
        // skip this branch and do not count towards the frame rate.
        if (p.clock.paused) keepStill(p);
        countFrame(p);
    }
    if (p.overlay) drawOverlay(p.font, playerOverlayLines(p), p.session.width, p.session.height);
    if (present) platformSwapBuffers();
}
