// The setup dialog's rules, apart from its drawing: the lists it offers, its
// defaults, the full-screen / always-on-top rule, the keys and what "GO!"
// writes into Settings.
#pragma once

#include "shell/shell.h"

#include <string>
#include <vector>

struct MonitorAspect {
    const char* text;
    float value;  // physical width / height
};

constexpr int monitorAspectCount = 10;
extern const MonitorAspect monitorAspects[monitorAspectCount];

struct SetupModel {
    // Every mode of the display in enumeration order, of every depth; the
    // mode list shows the 32-bit ones.
    std::vector<DisplayMode> enumeration;
    std::vector<std::string> modeTexts;
    int modeSelection = -1;  // index into modeTexts, -1 = none
    int aspectSelection = 0;
    bool fullScreen = true;
    bool music = true;
    bool vsync = true;
    bool alwaysOnTop = false;
    bool alwaysOnTopEnabled = false;
    // "Off", "2x", "4x", "8x" as far as the driver offers, and the samples
    // of each.
    std::vector<std::string> antialiasTexts{"Off"};
    std::vector<int> antialiasSamples{0};
    int antialiasSelection = 0;
    // Texture filtering: "Off" (trilinear) and the anisotropic degrees.
    std::vector<std::string> filteringTexts{"Off"};
    std::vector<int> filteringDegrees{0};
    int filteringSelection = 0;
};

// Fills the lists and sets the defaults: the last 800 x 600 32-bit mode
// selected (the first entry when there is none; the desktop mode alone when
// the display lists no 32-bit mode), "4:3", Fullscreen, Music and V-sync
// checked, Always on Top unchecked and disabled.
void initSetupModel(SetupModel& model, const std::vector<DisplayMode>& enumeration,
                    const DisplayMode& desktop);
// The Antialiasing list: Off and 2x, 4x, 8x up to maxSamples. The default
// is 4x where offered (the best the players of this kind hold 60 fps with
// at 800 x 600 on graphics hardware), else the most offered; Off on a
// software renderer, where every sample costs the processor.
void initAntialiasing(SetupModel& model, int maxSamples, bool softwareRenderer);
// The Texture filtering list: Off, then 2x, 4x, 8x and 16x anisotropic
// (a driver offering fewer samples gives its most). The default is Off, or
// the largest degree up to `requested` (brimlight --aniso N).
void initFiltering(SetupModel& model, int requested);
// "%dx%d@%d hz", or "%dx%d" when the refresh rate is unknown (0)
std::string modeText(const DisplayMode& mode);
// After a click on "Fullscreen" (model.fullScreen holds its new state):
// checked clears and disables "Always on Top", unchecked enables it.
void fullScreenClicked(SetupModel& model);

enum class SetupAction { none, go, quit };
enum class SetupKey { enter, escape, close };
// Enter presses the default button "GO!"; Escape and a close request press
// "Quit". While a drop-down list is open, Enter and Escape belong to it.
SetupAction setupActionForKey(SetupKey key, bool listOpen);

// "GO!" copies the selected mode (the k-th 32-bit mode of the enumeration;
// none selected leaves displayMode alone), the aspect, the antialiasing, the
// texture filtering and the four switches
// into settings and returns true; "Quit" returns false and leaves settings
// untouched.
bool finishSetup(const SetupModel& model, SetupAction action, Settings& settings);
