// The setup dialog's rules, without a display: the lists, the defaults, the
// full-screen rule, the keys and what "GO!" and "Quit" leave in Settings.
#include "platform/dialog_window.h"
#include "platform/font_rasteriser.h"
#include "shell/setup_model.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The depth defaults to 32 bits, the one depth the mode list accepts, so a fourth argument marks
// an entry that is there to be filtered out or converted.
DisplayMode mode(int w, int h, int hz, int bits = 32) { return {w, h, hz, bits}; }

// Compares the depth as well as the size and rate, so a mode stored with the right size but the
// wrong bits still fails.
bool sameMode(const DisplayMode& a, const DisplayMode& b) {
    return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate &&
           a.bitsPerPixel == b.bitsPerPixel;
}

// Stands in when the enumeration holds no 32-bit mode. No enumeration below contains 1920x1080, so
// seeing that text in a list can only mean the fallback was taken.
const DisplayMode desktop = mode(1920, 1080, 60);

}  // namespace

TEST(SetupModel, ModeListAndInitialSelection) {
    struct Case {
        const char* what;
        std::vector<DisplayMode> enumeration;
        std::vector<std::string> texts;
        // An index into the filtered texts, not into the enumeration: in the second case the
        // chosen 800x600 is entry 3 of the enumeration but entry 1 of the list.
        int selection;
    } cases[] = {
        {"the last 800 x 600 wins",
         {mode(640, 480, 60), mode(800, 600, 60), mode(800, 600, 75), mode(1024, 768, 60)},
         {"640x480@60 hz", "800x600@60 hz", "800x600@75 hz", "1024x768@60 hz"},
         2},
        {"other depths are not listed",
         {mode(800, 600, 60, 16), mode(640, 480, 60), mode(800, 600, 60, 8), mode(800, 600, 60),
          mode(800, 600, 85, 30)},
         {"640x480@60 hz", "800x600@60 hz"},
         1},
        {"no 800 x 600: the first entry",
         {mode(1280, 720, 60), mode(1024, 768, 75)},
         {"1280x720@60 hz", "1024x768@75 hz"},
         0},
        {"no 32-bit mode: the desktop mode", {mode(800, 600, 60, 16)}, {"1920x1080@60 hz"}, 0},
        {"no modes at all: the desktop mode", {}, {"1920x1080@60 hz"}, 0},
        {"an unknown refresh rate is left out",
         {mode(800, 600, 0), mode(1024, 768, 60)},
         {"800x600", "1024x768@60 hz"},
         0},
    };
    for (const Case& c : cases) {
        // A new model for each case, so that no list or selection carries over from the case
        // before.
        SetupModel model;
        initSetupModel(model, c.enumeration, desktop);
        EXPECT_EQ(model.modeTexts, c.texts) << c.what;
        EXPECT_EQ(model.modeSelection, c.selection) << c.what;
    }
}

TEST(SetupModel, Defaults) {
    SetupModel model;
    // Both flags start at the opposite of their defaults, which shows that initSetupModel
    // overwrites them and does not merely leave them as they were.
    model.fullScreen = false;
    model.alwaysOnTop = true;
    initSetupModel(model, {mode(800, 600, 60)}, desktop);
    EXPECT_TRUE(model.fullScreen);
    EXPECT_TRUE(model.music);
    EXPECT_TRUE(model.vsync);
    EXPECT_FALSE(model.alwaysOnTop);
    EXPECT_FALSE(model.alwaysOnTopEnabled);
    EXPECT_EQ(model.aspectSelection, 0);
    EXPECT_STREQ(monitorAspects[model.aspectSelection].text, "4:3");
}

// The k-th list entry is the k-th 32-bit mode of the enumeration, whatever
// lies between.
TEST(SetupModel, GoStoresTheSelectedModeAcrossOtherDepths) {
    // The 32-bit modes sit at enumeration indices 1, 4 and 7 and become list entries 0, 1 and 2.
    // Using the list index directly on the enumeration would store the 8-bit 640x480 for entry 0.
    const std::vector<DisplayMode> enumeration = {
        mode(640, 480, 60, 8),  mode(640, 480, 60),  mode(800, 600, 60, 16),
        mode(800, 600, 60, 24), mode(800, 600, 60),  mode(800, 600, 75, 16),
        mode(1024, 768, 60, 30), mode(1024, 768, 85)};
    const DisplayMode expected[] = {mode(640, 480, 60), mode(800, 600, 60), mode(1024, 768, 85)};
    SetupModel model;
    initSetupModel(model, enumeration, desktop);
    ASSERT_EQ(model.modeTexts.size(), 3u);
    EXPECT_EQ(model.modeSelection, 1);
    for (int k = 0; k < 3; ++k) {
        model.modeSelection = k;
        // Fresh settings on each pass, so a mode left by the previous entry cannot satisfy the
        // check.
        Settings settings;
        ASSERT_TRUE(finishSetup(model, SetupAction::go, settings));
        EXPECT_TRUE(sameMode(settings.displayMode, expected[k])) << "entry " << k;
    }
    // The desktop stand-in is stored as a 32-bit mode.
    initSetupModel(model, {}, mode(1366, 768, 59, 24));
    // The loop left the selection at 2, while the rebuilt list has a single entry, so this also
    // relies on initSetupModel resetting the selection to 0. The depth goes in as 24 and must come
    // out as 32.
    Settings settings;
    finishSetup(model, SetupAction::go, settings);
    EXPECT_TRUE(sameMode(settings.displayMode, mode(1366, 768, 59, 32)));
    // No selection leaves the stored mode alone.
    model.modeSelection = -1;
    // A mode found neither in the list nor on the desktop, so reading it back proves that nothing
    // was written over it.
    settings.displayMode = mode(320, 200, 70);
    finishSetup(model, SetupAction::go, settings);
    EXPECT_TRUE(sameMode(settings.displayMode, mode(320, 200, 70)));
}

TEST(SetupModel, FullScreenControlsAlwaysOnTop) {
    SetupModel model;
    initSetupModel(model, {mode(800, 600, 60)}, desktop);
    // Each click toggles "Fullscreen"; "Always on Top" is ticked where it can be.
    struct Step {
        // alwaysOnTop is the value expected right after the click, before the tick at the end of
        // the step. False in the second step means full screen cleared the tick; false in the
        // third means that returning to windowed mode does not bring it back.
        bool fullScreenAfter, enabled, alwaysOnTop;
    } steps[] = {{false, true, false}, {true, false, false}, {false, true, false}};
    for (const Step& s : steps) {
        // The test flips the flag itself, as the checkbox would, and then reports the click.
        // fullScreenClicked must only react to the new value; if it toggled as well,
        // fullScreenAfter would not match.
        model.fullScreen = !model.fullScreen;
        fullScreenClicked(model);
        EXPECT_EQ(model.fullScreen, s.fullScreenAfter);
        EXPECT_EQ(model.alwaysOnTopEnabled, s.enabled);
        EXPECT_EQ(model.alwaysOnTop, s.alwaysOnTop);
        if (model.alwaysOnTopEnabled) model.alwaysOnTop = true;
    }
    // Ticked in windowed mode, then full screen again: cleared and disabled.
    ASSERT_TRUE(model.alwaysOnTop);
    model.fullScreen = true;
    fullScreenClicked(model);
    EXPECT_FALSE(model.alwaysOnTop);
    EXPECT_FALSE(model.alwaysOnTopEnabled);
}

TEST(SetupModel, MonitorAspects) {
    const char* texts[] = {"4:3", "5:4", "16:10", "16:9", "2:1",
                           "3:4", "4:5", "10:16", "9:16", "1:2"};
    const float values[] = {1.3333334f, 1.25f, 1.6f, 1.7777778f, 2.0f,
                            0.75f,      0.8f,  0.625f, 0.5625f,  0.5f};
    SetupModel model;
    initSetupModel(model, {mode(800, 600, 60)}, desktop);
    // Both tables above are indexed up to monitorAspectCount, so an aspect added to monitorAspects
    // needs an entry in each of them, in the same order.
    for (int i = 0; i < monitorAspectCount; ++i) {
        EXPECT_STREQ(monitorAspects[i].text, texts[i]);
        model.aspectSelection = i;
        Settings settings;
        finishSetup(model, SetupAction::go, settings);
        // An exact float comparison: the literals carry enough digits to round to the same float
        // as the quotient, as 1.3333334f does for 4.0f / 3.0f.
        EXPECT_EQ(settings.monitorAspect, values[i]) << texts[i];
    }
    // Untouched, or nothing selected: 4/3.
    Settings settings;
    // 2.5 is none of the ten aspects, so 4/3 afterwards must have been written. Unlike a mode
    // selection of -1, which keeps the stored mode, an aspect selection of -1 still stores the
    // default.
    settings.monitorAspect = 2.5f;
    initSetupModel(model, {mode(800, 600, 60)}, desktop);
    finishSetup(model, SetupAction::go, settings);
    EXPECT_EQ(settings.monitorAspect, 4.0f / 3.0f);
    settings.monitorAspect = 2.5f;
    model.aspectSelection = -1;
    finishSetup(model, SetupAction::go, settings);
    EXPECT_EQ(settings.monitorAspect, 4.0f / 3.0f);
}

TEST(SetupModel, GoCopiesTheSwitches) {
    SetupModel model;
    initSetupModel(model, {mode(800, 600, 60)}, desktop);
    Settings settings;
    // Each switch starts opposite to the model's default, so every one of them has to be written
    // for the checks to pass.
    settings.fullScreen = 0;
    settings.music = 0;
    settings.vsync = 0;
    settings.alwaysOnTop = 1;
    EXPECT_TRUE(finishSetup(model, SetupAction::go, settings));
    EXPECT_EQ(settings.fullScreen, 1);
    EXPECT_EQ(settings.music, 1);
    EXPECT_EQ(settings.vsync, 1);
    EXPECT_EQ(settings.alwaysOnTop, 0);
    model.fullScreen = false;
    // The click comes before the tick, as in the dialog: "Always on Top" can only be ticked once
    // windowed mode has enabled it.
    fullScreenClicked(model);
    model.alwaysOnTop = true;
    model.music = false;
    model.vsync = false;
    finishSetup(model, SetupAction::go, settings);
    EXPECT_EQ(settings.fullScreen, 0);
    EXPECT_EQ(settings.music, 0);
    EXPECT_EQ(settings.vsync, 0);
    EXPECT_EQ(settings.alwaysOnTop, 1);
}

TEST(SetupModel, QuitLeavesSettingsUntouched) {
    SetupModel model;
    initSetupModel(model, {mode(800, 600, 60), mode(1024, 768, 60)}, desktop);
    model.aspectSelection = 3;
    model.music = false;
    Settings settings;
    // 7, 9 and 5 are values that copying a switch, which gives 0 or 1, could not produce, so even
    // a write of an equivalent "on" would show.
    settings.fullScreen = 7;
    settings.music = 9;
    settings.vsync = 0;
    settings.alwaysOnTop = 5;
    settings.displayMode = mode(320, 240, 70, 16);
    settings.monitorAspect = 3.5f;
    Settings before = settings;
    for (SetupAction action : {SetupAction::quit, SetupAction::none}) {
        EXPECT_FALSE(finishSetup(model, action, settings));
        // Comparing bytes also covers fields not set above, such as multisamples. It needs
        // Settings to hold plain values only; a std::string member, for example, would be compared
        // by its internals and not its text.
        EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
    }
}

TEST(SetupModel, Keys) {
    struct Case {
        SetupKey key;
        // With a drop-down list open, Enter and Escape yield no dialog action; closing the window
        // quits either way.
        bool listOpen;
        SetupAction action;
    } cases[] = {
        {SetupKey::enter, false, SetupAction::go},   {SetupKey::escape, false, SetupAction::quit},
        {SetupKey::close, false, SetupAction::quit}, {SetupKey::enter, true, SetupAction::none},
        {SetupKey::escape, true, SetupAction::none}, {SetupKey::close, true, SetupAction::quit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setupActionForKey(c.key, c.listOpen), c.action)
            << int(c.key) << " list open " << c.listOpen;
}

// The dialog's text is set in the face the Text operator draws "Verdana" with.
TEST(SetupDialog, FontIsTheTextOperatorsVerdana) {
    std::string file = dialogFontFile("Verdana");
    ASSERT_FALSE(file.empty());
    // Keeps what follows the last slash. Without a slash rfind gives npos, and npos + 1 wraps to
    // 0, so the whole string is kept.
    std::string name = file.substr(file.rfind('/') + 1);
    // The parentheses are part of the search, so the file name must match in full and not as the
    // tail of a longer one.
    EXPECT_NE(describeFontFace("Verdana", false, false).find("(" + name + ")"), std::string::npos)
        << name << " vs " << describeFontFace("Verdana", false, false);
}

// The Antialiasing list offers what the driver offers; the default is 4x
// on graphics hardware and Off on a software renderer; GO! hands the
// samples to the window.
TEST(SetupModel, AntialiasingChoices) {
    // With 2 samples the 4x default is out of reach and the highest entry, 2x, is chosen; 32
    // samples still end the list at 8x. A software renderer keeps the full list and only changes
    // the default.
    struct Case {
        int maxSamples;
        bool software;
        std::vector<std::string> texts;
        std::string chosen;
    } cases[] = {
        {0, false, {"Off"}, "Off"},
        {2, false, {"Off", "2x"}, "2x"},
        {8, false, {"Off", "2x", "4x", "8x"}, "4x"},
        {32, false, {"Off", "2x", "4x", "8x"}, "4x"},
        {8, true, {"Off", "2x", "4x", "8x"}, "Off"},
    };
    for (const Case& c : cases) {
        SetupModel model;
        initAntialiasing(model, c.maxSamples, c.software);
        EXPECT_EQ(model.antialiasTexts, c.texts) << c.maxSamples;
        EXPECT_EQ(model.antialiasTexts[size_t(model.antialiasSelection)], c.chosen) << c.maxSamples;
    }
    SetupModel model;
    initSetupModel(model, {mode(800, 600, 60)}, mode(800, 600, 60));
    initAntialiasing(model, 8, false);
    // Entry 3 is "8x"; the settings must receive the sample count 8, not the index 3.
    model.antialiasSelection = 3;
    Settings settings;
    ASSERT_TRUE(finishSetup(model, SetupAction::go, settings));
    EXPECT_EQ(settings.multisamples, 8);
    model.antialiasSelection = 0;
    ASSERT_TRUE(finishSetup(model, SetupAction::go, settings));
    EXPECT_EQ(settings.multisamples, 0);
}

// Texture filtering is Off unless brimlight --aniso asked for a degree; the
// list rounds a request down to a degree it has; GO! hands it on.
TEST(SetupModel, TextureFilteringChoices) {
    const std::vector<std::string> texts = {"Off", "2x", "4x", "8x", "16x"};
    // 1 lies below the smallest degree and falls to Off, 12 falls to 8x, and 64 stops at the top
    // entry, 16x.
    const std::pair<int, std::string> cases[] = {{0, "Off"}, {1, "Off"}, {2, "2x"}, {8, "8x"},
                                                 {12, "8x"}, {64, "16x"}};
    for (const auto& [requested, chosen] : cases) {
        SetupModel model;
        initFiltering(model, requested);
        EXPECT_EQ(model.filteringTexts, texts);
        EXPECT_EQ(model.filteringTexts[size_t(model.filteringSelection)], chosen) << requested;
    }
    SetupModel model;
    initSetupModel(model, {mode(800, 600, 60)}, mode(800, 600, 60));
    // A request for 4 selects entry 2 of the list, and GO! must turn that index back into the
    // degree 4.
    initFiltering(model, 4);
    Settings settings;
    ASSERT_TRUE(finishSetup(model, SetupAction::go, settings));
    EXPECT_EQ(settings.anisotropy, 4);
    model.filteringSelection = 0;
    ASSERT_TRUE(finishSetup(model, SetupAction::go, settings));
    EXPECT_EQ(settings.anisotropy, 0);
}
