// The setup dialog: its template (controls, texts and positions in dialog
// units) drawn every frame from the model, until "GO!" or "Quit".
#include "shell/setup_dialog.h"

#include "platform/dialog_window.h"
#include "shell/setup_model.h"

namespace {

constexpr int dialogWidth = 167, dialogHeight = 172;  // dialog units
constexpr const char* dialogFace = "Verdana";
constexpr int dialogPointSize = 8;

std::vector<std::string> aspectTexts() {
    std::vector<std::string> texts;
    for (const MonitorAspect& aspect : monitorAspects) texts.push_back(aspect.text);
    return texts;
}

// One frame of the dialog, controls in template order (which is also the
// keyboard order). Returns the button pressed, if any.
SetupAction drawDialog(SetupModel& model, const std::vector<std::string>& aspects) {
    SetupAction action = SetupAction::none;
    dialogBeginFrame();
    dialogDropDown({85, 39, 75, 60}, "##resolution", model.modeTexts, &model.modeSelection);
    if (dialogCheckBox({48, 104, 66, 10}, "Fullscreen", &model.fullScreen, true))
        fullScreenClicked(model);
    dialogCheckBox({48, 128, 70, 10}, "Music", &model.music, true);
    dialogCheckBox({48, 140, 68, 10}, "Always on Top", &model.alwaysOnTop,
                   model.alwaysOnTopEnabled);
    if (dialogButton({30, 154, 50, 14}, "GO!", true)) action = SetupAction::go;
    if (dialogButton({85, 154, 50, 14}, "Quit", false)) action = SetupAction::quit;
    dialogText({38, 41, 36, 10}, "Resolution:", false);
    dialogCheckBox({48, 116, 70, 10}, "V-sync", &model.vsync, true);
    dialogDropDown({85, 55, 75, 60}, "##aspect", aspects, &model.aspectSelection);
    dialogText({5, 57, 67, 10}, "Monitor Aspect ratio:", false);
    dialogDropDown({85, 71, 75, 50}, "##antialiasing", model.antialiasTexts,
                   &model.antialiasSelection);
    dialogText({33, 73, 50, 10}, "Antialiasing:", false);
    dialogDropDown({85, 87, 75, 60}, "##filtering", model.filteringTexts, &model.filteringSelection);
    dialogText({15, 89, 68, 10}, "Texture filtering:", false);
    dialogText({21, 17, 125, 15}, showCaption, true);
    dialogEndFrame();
    return action;
}

}  // namespace

SetupChoice showSetupDialog(Settings& settings, std::string* error) {
    std::string why;
    if (!dialogOpen(setupDialogTitle, dialogWidth, dialogHeight, dialogFace, dialogPointSize,
                    &why)) {
        if (error) *error = "Cannot show the setup dialog: " + why;
        return SetupChoice::failed;
    }
    SetupModel model;
    initSetupModel(model, platformDisplayModes(), platformDesktopMode());
    initAntialiasing(model, dialogMaxSamples(), dialogSoftwareRenderer());
    initFiltering(model, settings.anisotropy);
    const std::vector<std::string> aspects = aspectTexts();

    SetupAction action = SetupAction::none;
    int idleFrames = 0;
    while (action == SetupAction::none) {
        // Redraw after every input, a few frames more so that the widgets
        // settle, then wait for the next event.
        DialogEvents events = dialogPollEvents(idleFrames < 3 ? 0 : 100);
        idleFrames = events.any ? 0 : idleFrames + 1;
        const bool listOpen = dialogListOpen();
        // A button pressed with this input (Enter on a focused "Quit"
        // included) comes before the keys' defaults.
        action = drawDialog(model, aspects);
        if (action != SetupAction::none) break;
        if (events.close) action = setupActionForKey(SetupKey::close, listOpen);
        else if (events.enter) action = setupActionForKey(SetupKey::enter, listOpen);
        else if (events.escape) action = setupActionForKey(SetupKey::escape, listOpen);
    }
    platformStartupMark("GO!");
    dialogClose();
    return finishSetup(model, action, settings) ? SetupChoice::start : SetupChoice::quit;
}
