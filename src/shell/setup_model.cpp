// The setup dialog's rules.
#include "shell/setup_model.h"

#include <cstdio>

// Turns what the display and driver offer into lists of texts with a default choice, and the
// choices back into Settings. initSetupModel comes first because it resets the whole model; the
// other init functions then fill their lists, the dialog edits the selections, and finishSetup
// reads them after "GO!". Texts and values share one index, except for the display modes, whose
// texts cover only the 32-bit entries of the enumeration.
const MonitorAspect monitorAspects[monitorAspectCount] = {
    {"4:3", 4.0f / 3.0f}, {"5:4", 1.25f},  {"16:10", 1.6f},  {"16:9", 16.0f / 9.0f},
    {"2:1", 2.0f},        {"3:4", 0.75f},  {"4:5", 0.8f},    {"10:16", 0.625f},
    {"9:16", 0.5625f},    {"1:2", 0.5f},
};

std::string modeText(const DisplayMode& mode) {
    char text[64];
    // A display that does not report its refresh rate gives 0: no "@0 hz".
    if (mode.refreshRate > 0)
        std::snprintf(text, sizeof text, "%dx%d@%d hz", mode.width, mode.height, mode.refreshRate);
    else
        std::snprintf(text, sizeof text, "%dx%d", mode.width, mode.height);
    return text;
}

void initSetupModel(SetupModel& model, const std::vector<DisplayMode>& enumeration,
                    const DisplayMode& desktop) {
    model = SetupModel{};
    model.enumeration = enumeration;
    for (const DisplayMode& mode : enumeration) {
        if (mode.bitsPerPixel != 32) continue;
        model.modeTexts.push_back(modeText(mode));
        // There is no break, so of several 800 x 600 modes, such as different refresh rates, the
        // last one listed stays selected.
        if (mode.width == 800 && mode.height == 600)
            model.modeSelection = int(model.modeTexts.size()) - 1;
    }
    if (model.modeTexts.empty()) {
        // A display that lists no 32-bit mode still offers the one it runs in.
        DisplayMode mode = desktop;
        // finishSetup skips modes of other depths, so without this the only entry offered could
        // not be applied.
        mode.bitsPerPixel = 32;
        model.enumeration = {mode};
        model.modeTexts = {modeText(mode)};
    }
    // Without an 800 x 600 mode the first entry is chosen, never none.
    if (model.modeSelection < 0) model.modeSelection = 0;
}

void initAntialiasing(SetupModel& model, int maxSamples, bool softwareRenderer) {
    model.antialiasTexts = {"Off"};
    model.antialiasSamples = {0};
    // A maxSamples of 6 offers 2x and 4x; 0 or 1 leaves Off alone.
    for (int samples = 2; samples <= 8 && samples <= maxSamples; samples *= 2) {
        model.antialiasTexts.push_back(std::to_string(samples) + "x");
        model.antialiasSamples.push_back(samples);
    }
    model.antialiasSelection = 0;
    if (softwareRenderer) return;
    // The samples rise along the list, so the last match is the largest up to 4: index 2 when 8x
    // is offered, index 1 when only 2x is.
    for (size_t i = 0; i < model.antialiasSamples.size(); ++i)
        if (model.antialiasSamples[i] <= 4) model.antialiasSelection = int(i);
}

void initFiltering(SetupModel& model, int requested) {
    model.filteringTexts = {"Off"};
    model.filteringDegrees = {0};
    model.filteringSelection = 0;
    for (int degree = 2; degree <= 16; degree *= 2) {
        model.filteringTexts.push_back(std::to_string(degree) + "x");
        model.filteringDegrees.push_back(degree);
        // A request of 8 ends at index 3, a request of 5 at index 2 (4x), and 0 stays at Off.
        if (degree <= requested) model.filteringSelection = int(model.filteringDegrees.size()) - 1;
    }
}

void fullScreenClicked(SetupModel& model) {
    if (model.fullScreen) model.alwaysOnTop = false;
    model.alwaysOnTopEnabled = !model.fullScreen;
}

SetupAction setupActionForKey(SetupKey key, bool listOpen) {
    // Tested before the open list, so a close request quits in either case.
    if (key == SetupKey::close) return SetupAction::quit;
    if (listOpen) return SetupAction::none;
    return key == SetupKey::enter ? SetupAction::go : SetupAction::quit;
}

bool finishSetup(const SetupModel& model, SetupAction action, Settings& settings) {
    if (action != SetupAction::go) return false;
    int k = model.modeSelection;
    if (k >= 0) {
        for (const DisplayMode& mode : model.enumeration) {
            if (mode.bitsPerPixel != 32) continue;
            // Counts down over the 32-bit modes only: with k at 1 and depths 16, 32, 32, the first
            // is skipped, the second lowers k to 0 and the third is copied.
            if (k-- == 0) {
                settings.displayMode = mode;
                break;
            }
        }
    }
    // A selection outside the table leaves 4:3; antialiasing and filtering below fall back to 0,
    // their Off value, in the same way.
    settings.monitorAspect = 4.0f / 3.0f;
    if (model.aspectSelection >= 0 && model.aspectSelection < monitorAspectCount)
        settings.monitorAspect = monitorAspects[model.aspectSelection].value;
    settings.fullScreen = model.fullScreen;
    settings.music = model.music;
    settings.vsync = model.vsync;
    settings.alwaysOnTop = model.alwaysOnTop;
    settings.multisamples = 0;
    if (model.antialiasSelection >= 0 && model.antialiasSelection < int(model.antialiasSamples.size()))
        settings.multisamples = model.antialiasSamples[size_t(model.antialiasSelection)];
    settings.anisotropy = 0;
    if (model.filteringSelection >= 0 && model.filteringSelection < int(model.filteringDegrees.size()))
        settings.anisotropy = model.filteringDegrees[size_t(model.filteringSelection)];
    return true;
}
