// A small modal dialog window: borderless, centred on the screen, with a thin
// border, dragged by any point that is not a control. Controls are drawn
// immediate-mode, one call per control per frame, at positions in dialog
// units of the dialog's font (x: a quarter of its average character width,
// y: an eighth of its character height), as a dialog template gives them.
#pragma once

#include <string>
#include <vector>

struct DialogRect {
    int x, y, width, height;  // dialog units
};

// Opens the window width x height dialog units large, its text in the face
// that faceName resolves to at pointSize points. False with a message when
// there is no display or the window cannot be made.
bool dialogOpen(const char* title, int width, int height, const char* faceName, int pointSize,
                std::string* error);
void dialogClose();

// What the keyboard and the window manager asked for since the last call.
struct DialogEvents {
    bool enter = false;
    bool escape = false;
    bool close = false;
    bool any = false;  // any event at all, mouse movement included
};
// Handles the pending window events, waiting up to timeoutMs for the first.
DialogEvents dialogPollEvents(int timeoutMs);
// True while a drop-down list is open (it then takes Enter and Escape).
bool dialogListOpen();
// After dialogOpen: the most samples per pixel the driver's multisampling
// offers (0 without), and whether it draws in software.
int dialogMaxSamples();
bool dialogSoftwareRenderer();

void dialogBeginFrame();
void dialogEndFrame();
// Static text, vertically centred, left-aligned or centred.
void dialogText(const DialogRect& rect, const char* text, bool centred);
// Text from the rectangle's top left, wrapped at its right edge.
void dialogWrappedText(const DialogRect& rect, const char* text);
// Returns true when clicked; *checked holds the new state.
bool dialogCheckBox(const DialogRect& rect, const char* text, bool* checked, bool enabled);
// A list-only drop-down; rect.height includes the open list. Returns true
// when the selection changed.
bool dialogDropDown(const DialogRect& rect, const char* id, const std::vector<std::string>& items,
                    int* selection);
// Returns true when pressed, by the mouse, by Space or, while it has the
// keyboard focus, by Enter. The default button has a heavier frame.
bool dialogButton(const DialogRect& rect, const char* text, bool isDefault);

// A message window in the dialog's look: the caption, the text wrapped and
// an OK button; returns once OK, Enter, Escape or a close request ends it.
// False with a message when the window cannot be made.
bool dialogShowMessage(const char* caption, const char* text, std::string* error);

// The installed font file that faceName resolves to; empty when none.
std::string dialogFontFile(const char* faceName);
