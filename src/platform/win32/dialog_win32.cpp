// The dialog window as a native Win32 dialog. The first frame's calls
// describe the controls (kind, text, position in dialog units, state); at
// its end they become an in-memory dialog template, in call order, and the
// dialog is created from it. Later frames read each control's state and the
// commands that arrived, and set what the caller changed (a check box
// unticked or disabled by a rule). The dialog manager does the keyboard:
// Enter sends the default button's command, Escape and the close command
// "cancel" (IDCANCEL), which is the first push button that is not the
// default.
#include "platform/dialog_window.h"
#include "platform/win32/win32_local.h"

#include <GL/gl.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class ControlKind { text, wrappedText, checkBox, dropDown, button };

struct Control {
    ControlKind kind;
    DialogRect rect;
    std::string text;
    bool centred = false;
    bool isDefault = false;
    bool checked = false;
    bool enabled = true;
    std::vector<std::string> items;
    int selection = -1;
    int id = -1;
    HWND handle = nullptr;
};

struct DialogState {
    std::string title, faceName;
    int width = 0, height = 0, pointSize = 8;
    std::vector<Control> controls;
    size_t cursor = 0;  // the control the next call describes
    bool built = false;
    HWND dialog = nullptr;
    std::vector<int> clicked;  // command ids since the last frame
    bool closeRequested = false;
    // What the show's window can have, asked of a hidden context at open.
    int maxSamples = 0;
    bool softwareRenderer = false;
};

DialogState dialog;

INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) dialog.clicked.push_back(LOWORD(wParam));
        return FALSE;
    case WM_CLOSE:
        dialog.closeRequested = true;
        return TRUE;
    case WM_LBUTTONDOWN:
        // The captionless dialog is dragged by any point that is not a control.
        ReleaseCapture();
        SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

// The template is built in WORD units, DWORD-aligned where the format wants.
struct TemplateWriter {
    std::vector<WORD> words;
    void word(WORD w) { words.push_back(w); }
    void dword(DWORD d) {
        word(LOWORD(d));
        word(HIWORD(d));
    }
    void text(const std::string& s) {
        // The texts are ASCII; Windows-1252 bytes map to the same code points
        // but for 0x80..0x9F, which no control text uses.
        for (unsigned char c : s) word(c);
        word(0);
    }
    void align() {
        if (words.size() % 2) word(0);
    }
};

std::vector<WORD> buildTemplate() {
    TemplateWriter t;
    // DLGTEMPLATEEX
    t.word(1);       // version
    t.word(0xFFFF);  // extended template
    t.dword(0);      // help id
    t.dword(0);      // extended style
    t.dword(WS_POPUP | WS_VISIBLE | WS_BORDER | DS_CENTER | DS_SETFOREGROUND | DS_3DLOOK |
            DS_SETFONT);
    t.word(WORD(dialog.controls.size()));
    t.word(0);
    t.word(0);
    t.word(WORD(dialog.width));
    t.word(WORD(dialog.height));
    t.word(0);  // no menu
    t.word(0);  // the standard dialog class
    t.text(dialog.title);
    t.word(WORD(dialog.pointSize));
    t.word(FW_NORMAL);
    t.word(MAKEWORD(0, DEFAULT_CHARSET));  // not italic; the default charset
    t.text(dialog.faceName);
    for (const Control& c : dialog.controls) {
        t.align();
        // DLGITEMTEMPLATEEX
        DWORD style = WS_CHILD | WS_VISIBLE;
        WORD classAtom = 0x0080;  // button
        switch (c.kind) {
        case ControlKind::text:
            classAtom = 0x0082;  // static
            style |= (c.centred ? SS_CENTER : SS_LEFT) | SS_CENTERIMAGE;
            break;
        case ControlKind::wrappedText:
            classAtom = 0x0082;  // static, left-aligned text wraps at its edge
            style |= SS_LEFT;
            break;
        case ControlKind::checkBox:
            style |= BS_AUTOCHECKBOX | WS_TABSTOP;
            if (!c.enabled) style |= WS_DISABLED;
            break;
        case ControlKind::dropDown:
            classAtom = 0x0085;  // combo box
            style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
            break;
        case ControlKind::button:
            style |= (c.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
            break;
        }
        t.dword(0);  // help id
        t.dword(0);  // extended style
        t.dword(style);
        t.word(WORD(c.rect.x));
        t.word(WORD(c.rect.y));
        t.word(WORD(c.rect.width));
        t.word(WORD(c.rect.height));
        t.dword(DWORD(c.id));
        t.word(0xFFFF);
        t.word(classAtom);
        t.text(c.kind == ControlKind::dropDown ? std::string() : c.text);
        t.word(0);  // no creation data
    }
    return t.words;
}

// Ids: the default button is IDOK and the first other push button IDCANCEL,
// so that Enter and Escape reach them; the rest count up from 1001.
void assignIds() {
    int next = 1001;
    bool cancelGiven = false;
    for (Control& c : dialog.controls) {
        if (c.kind == ControlKind::text || c.kind == ControlKind::wrappedText) c.id = -1;
        else if (c.kind == ControlKind::button && c.isDefault) c.id = IDOK;
        else if (c.kind == ControlKind::button && !cancelGiven) {
            c.id = IDCANCEL;
            cancelGiven = true;
        } else c.id = next++;
    }
}

// Widens check boxes and left-aligned labels whose text the dialog's font
// makes longer than the layout's box (a substitute face, a larger system
// font), up to the dialog's right margin: no text ends in an ellipsis or is
// cut off.
void fitControlsToText() {
    RECT client;
    GetClientRect(dialog.dialog, &client);
    RECT margin = {0, 0, 4, 0};  // dialog units
    MapDialogRect(dialog.dialog, &margin);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog.dialog, WM_GETFONT, 0, 0));
    HDC dc = GetDC(dialog.dialog);
    HGDIOBJ old = SelectObject(dc, font);
    for (const Control& c : dialog.controls) {
        const bool box = c.kind == ControlKind::checkBox;
        if (!c.handle || c.text.empty() || !(box || (c.kind == ControlKind::text && !c.centred)))
            continue;
        SIZE text;
        if (!GetTextExtentPoint32A(dc, c.text.c_str(), int(c.text.size()), &text)) continue;
        // A check box's box and the gap after it.
        const int needed = text.cx + (box ? GetSystemMetrics(SM_CXMENUCHECK) + 6 : 2);
        RECT r;
        GetWindowRect(c.handle, &r);
        MapWindowPoints(nullptr, dialog.dialog, reinterpret_cast<POINT*>(&r), 2);
        if (r.right - r.left >= needed) continue;
        const int width = std::min<int>(needed, client.right - margin.right - r.left);
        if (width > r.right - r.left)
            SetWindowPos(c.handle, nullptr, 0, 0, width, r.bottom - r.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SelectObject(dc, old);
    ReleaseDC(dialog.dialog, dc);
}

bool createDialog() {
    assignIds();
    const std::vector<WORD> words = buildTemplate();
    dialog.dialog = CreateDialogIndirectParamA(
        GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()),
        GetForegroundWindow(), dialogProc, 0);
    if (!dialog.dialog) return false;
    // The captionless dialog's taskbar entry shows the application's icon.
    if (HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(107))) {
        SendMessageA(dialog.dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(dialog.dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    for (Control& c : dialog.controls) {
        if (c.id < 0) continue;
        c.handle = GetDlgItem(dialog.dialog, c.id);
        if (c.kind == ControlKind::checkBox)
            CheckDlgButton(dialog.dialog, c.id, c.checked ? BST_CHECKED : BST_UNCHECKED);
        if (c.kind == ControlKind::dropDown) {
            for (const std::string& item : c.items)
                SendMessageA(c.handle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
            SendMessageA(c.handle, CB_SETCURSEL, WPARAM(c.selection), 0);
        }
    }
    fitControlsToText();
    ShowWindow(dialog.dialog, SW_SHOW);
    SetForegroundWindow(dialog.dialog);
    return true;
}

bool wasClicked(int id) {
    for (int c : dialog.clicked)
        if (c == id) return true;
    return false;
}

// The control this call describes: recorded on the first frame, the same
// one again on later frames (the calls come in the same order every frame).
Control* nextControl(ControlKind kind, const DialogRect& rect, const char* text) {
    if (!dialog.built) {
        Control c;
        c.kind = kind;
        c.rect = rect;
        c.text = text ? text : "";
        dialog.controls.push_back(c);
        return &dialog.controls.back();
    }
    if (dialog.cursor >= dialog.controls.size()) return nullptr;
    return &dialog.controls[dialog.cursor++];
}

}  // namespace

bool dialogOpen(const char* title, int width, int height, const char* faceName, int pointSize,
                std::string* error) {
    (void)error;  // the dialog is made at the end of the first frame
    // The manifest asks for the current common controls: their classes
    // registered before the template names them.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    dialog = DialogState{};
    dialog.title = title;
    dialog.width = width;
    dialog.height = height;
    dialog.faceName = faceName;
    dialog.pointSize = pointSize;
    // The antialiasing choices: the samples a window's pixel format offers,
    // and whether the driver draws in software (then it starts off).
    HiddenContext hidden;
    if (openHiddenContext(hidden, nullptr)) {
        dialog.maxSamples = maxWindowSamples(hidden.deviceContext);
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string name = renderer ? renderer : "";
        dialog.softwareRenderer = name.find("llvmpipe") != std::string::npos ||
                                  name.find("softpipe") != std::string::npos ||
                                  name.find("Software") != std::string::npos ||
                                  name.find("GDI Generic") != std::string::npos;
        closeHiddenContext(hidden);
    }
    return true;
}

void dialogClose() {
    if (dialog.dialog) DestroyWindow(dialog.dialog);
    dialog = DialogState{};
}

DialogEvents dialogPollEvents(int timeoutMs) {
    DialogEvents events;
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE))
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(timeoutMs), QS_ALLINPUT);
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        events.any = true;
        if (message.message == WM_QUIT) {
            events.close = true;
            continue;
        }
        if (dialog.dialog && IsDialogMessageA(dialog.dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (dialog.closeRequested) {
        events.close = true;
        dialog.closeRequested = false;
    }
    return events;
}

bool dialogListOpen() {
    for (const Control& c : dialog.controls)
        if (c.kind == ControlKind::dropDown && c.handle &&
            SendMessageA(c.handle, CB_GETDROPPEDSTATE, 0, 0))
            return true;
    return false;
}

int dialogMaxSamples() { return dialog.maxSamples; }
bool dialogSoftwareRenderer() { return dialog.softwareRenderer; }

void dialogBeginFrame() { dialog.cursor = 0; }

void dialogEndFrame() {
    if (!dialog.built) {
        dialog.built = true;
        if (!createDialog()) dialog.closeRequested = true;  // nothing to show: quit
    }
    dialog.clicked.clear();
}

void dialogText(const DialogRect& rect, const char* text, bool centred) {
    if (Control* c = nextControl(ControlKind::text, rect, text)) c->centred = centred;
}

void dialogWrappedText(const DialogRect& rect, const char* text) {
    nextControl(ControlKind::wrappedText, rect, text);
}

bool dialogCheckBox(const DialogRect& rect, const char* text, bool* checked, bool enabled) {
    Control* c = nextControl(ControlKind::checkBox, rect, text);
    if (!c) return false;
    if (!c->handle) {
        c->checked = *checked;
        c->enabled = enabled;
        return false;
    }
    if (wasClicked(c->id)) {
        *checked = IsDlgButtonChecked(dialog.dialog, c->id) == BST_CHECKED;
        return true;
    }
    if ((IsDlgButtonChecked(dialog.dialog, c->id) == BST_CHECKED) != *checked)
        CheckDlgButton(dialog.dialog, c->id, *checked ? BST_CHECKED : BST_UNCHECKED);
    if ((IsWindowEnabled(c->handle) != FALSE) != enabled) EnableWindow(c->handle, enabled);
    return false;
}

bool dialogDropDown(const DialogRect& rect, const char*, const std::vector<std::string>& items,
                    int* selection) {
    Control* c = nextControl(ControlKind::dropDown, rect, "");
    if (!c) return false;
    if (!c->handle) {
        c->items = items;
        c->selection = *selection;
        return false;
    }
    const int current = int(SendMessageA(c->handle, CB_GETCURSEL, 0, 0));
    if (current != CB_ERR && current != *selection) {
        *selection = current;
        return true;
    }
    return false;
}

bool dialogButton(const DialogRect& rect, const char* text, bool isDefault) {
    Control* c = nextControl(ControlKind::button, rect, text);
    if (!c) return false;
    if (!c->handle) {
        c->isDefault = isDefault;
        return false;
    }
    return wasClicked(c->id);
}

bool dialogShowMessage(const char* caption, const char* text, std::string* error) {
    if (MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND)) return true;
    if (error) *error = "cannot show a message box (error " + std::to_string(GetLastError()) + ")";
    return false;
}

std::string dialogFontFile(const char* faceName) {
    // GDI resolves face names itself; the dialog names the face it asks for.
    return faceName ? faceName : "";
}
