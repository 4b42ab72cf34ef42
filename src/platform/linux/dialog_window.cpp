// The dialog window on SDL2 and Dear ImGui (its SDL2 and OpenGL2 backends).
#include "platform/dialog_window.h"
#include "platform/linux/linux_local.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "imgui.h"
#include "imgui_impl_opengl2.h"
#include "imgui_impl_sdl.h"
#include "imgui_internal.h"

#include <cfloat>
#include <cmath>

namespace {

struct PixelRect {
    int x, y, width, height;
};

struct DialogState {
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    ImGuiContext* imgui = nullptr;
    int baseX = 6, baseY = 13;  // the font's dialog base units in pixels
    int width = 0, height = 0;  // pixels
    // Controls of the last frame, for the drag hit test.
    std::vector<PixelRect> controls;
    bool listOpen = false;
    bool closeList = false;  // Enter pressed while a list was open
    bool cancelList = false; // Escape pressed while a list was open
    bool enter = false;      // Enter pressed otherwise
    // Tab order: the controls of the last frame in template order, 0 for a
    // disabled one; tabStep is +1 after Tab, -1 after Shift+Tab.
    std::vector<ImGuiID> tabOrder;
    int tabStep = 0;
    int maxSamples = 0;
    bool softwareRenderer = false;
};

DialogState dialog;

// Win32's MulDiv: a * b / c rounded half away from zero.
int mulDiv(int a, int b, int c) {
    long long n = (long long)a * b;
    return int((n >= 0 ? n + c / 2 : n - c / 2) / c);
}

PixelRect toPixels(const DialogRect& r) {
    return {mulDiv(r.x, dialog.baseX, 4), mulDiv(r.y, dialog.baseY, 8),
            mulDiv(r.width, dialog.baseX, 4), mulDiv(r.height, dialog.baseY, 8)};
}

SDL_HitTestResult hitTest(SDL_Window*, const SDL_Point* point, void*) {
    // An open list closes on a click anywhere, so nothing drags meanwhile.
    if (dialog.listOpen) return SDL_HITTEST_NORMAL;
    for (const PixelRect& r : dialog.controls)
        if (point->x >= r.x && point->x < r.x + r.width && point->y >= r.y &&
            point->y < r.y + r.height)
            return SDL_HITTEST_NORMAL;
    return SDL_HITTEST_DRAGGABLE;
}

// The face's size in ImGui's terms (ascent minus descent in pixels) for a
// font whose em square is emPixels high, and whether the file loads.
bool faceSizeFor(const std::string& file, double emPixels, float* sizePixels) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face;
    bool ok = FT_New_Face(library, file.c_str(), 0, &face) == 0;
    if (ok) {
        ok = face->units_per_EM > 0 && face->ascender > face->descender;
        if (ok)
            *sizePixels = float(emPixels * (face->ascender - face->descender) / face->units_per_EM);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

void applyStyle() {
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0;
    style.FrameRounding = 0;
    style.GrabRounding = 0;
    style.PopupRounding = 0;
    style.WindowBorderSize = 1;
    style.FrameBorderSize = 1;
    style.PopupBorderSize = 1;
    style.WindowPadding = ImVec2(0, 0);
    style.FramePadding = ImVec2(4, 1);
    style.ItemInnerSpacing = ImVec2(5, 4);
    style.ScrollbarSize = 12;
    style.ScrollbarRounding = 0;
    ImVec4* c = style.Colors;
    c[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1);
    c[ImGuiCol_PopupBg] = ImVec4(1, 1, 1, 1);
    c[ImGuiCol_Border] = ImVec4(0.45f, 0.45f, 0.45f, 1);
    c[ImGuiCol_BorderShadow] = ImVec4(1, 1, 1, 0.8f);
    c[ImGuiCol_Text] = ImVec4(0, 0, 0, 1);
    c[ImGuiCol_TextDisabled] = ImVec4(0.55f, 0.55f, 0.55f, 1);
    c[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
    c[ImGuiCol_FrameBgHovered] = ImVec4(0.90f, 0.95f, 1, 1);
    c[ImGuiCol_FrameBgActive] = ImVec4(0.80f, 0.90f, 1, 1);
    c[ImGuiCol_CheckMark] = ImVec4(0, 0, 0, 1);
    c[ImGuiCol_Button] = ImVec4(0.88f, 0.88f, 0.88f, 1);
    c[ImGuiCol_ButtonHovered] = ImVec4(0.90f, 0.95f, 1, 1);
    c[ImGuiCol_ButtonActive] = ImVec4(0.80f, 0.90f, 1, 1);
    c[ImGuiCol_Header] = ImVec4(0.0f, 0.47f, 0.84f, 1);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.0f, 0.47f, 0.84f, 0.35f);
    c[ImGuiCol_HeaderActive] = ImVec4(0.0f, 0.47f, 0.84f, 1);
    c[ImGuiCol_NavHighlight] = ImVec4(0.1f, 0.1f, 0.1f, 1);
}

std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

}  // namespace

std::string dialogFontFile(const char* faceName) {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(faceName));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

bool dialogOpen(const char* title, int width, int height, const char* faceName, int pointSize,
                std::string* error) {
    if (!ensureVideo(error)) return false;

    dialog.imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing is kept between runs
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    applyStyle();

    // The font's em height at the standard 96 pixels per inch, as a Windows
    // dialog font of pointSize points gets it.
    const int emPixels = mulDiv(pointSize, 96, 72);
    std::string file = dialogFontFile(faceName);
    float sizePixels = 0;
    ImFont* font = nullptr;
    if (!file.empty() && faceSizeFor(file, emPixels, &sizePixels)) {
        ImFontConfig config;
        config.OversampleH = 3;
        config.OversampleV = 1;
        font = io.Fonts->AddFontFromFileTTF(file.c_str(), sizePixels, &config);
    }
    if (!font) font = io.Fonts->AddFontDefault();  // no such face installed
    io.Fonts->Build();

    // Dialog base units: the average width of the Latin letters and the
    // character height.
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const int lettersWidth = int(font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, letters).x + 0.5f);
    dialog.baseX = (lettersWidth / 26 + 1) / 2;
    dialog.baseY = int(std::lround(font->FontSize));
    dialog.width = mulDiv(width, dialog.baseX, 4);
    dialog.height = mulDiv(height, dialog.baseY, 8);

    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    dialog.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     dialog.width, dialog.height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (!dialog.window) {
        if (error) *error = sdlError("cannot create the setup dialog");
        dialogClose();
        return false;
    }
    applyWindowIcon(dialog.window);
    dialog.glContext = SDL_GL_CreateContext(dialog.window);
    if (!dialog.glContext) {
        if (error) *error = sdlError("cannot create the setup dialog's OpenGL context");
        dialogClose();
        return false;
    }
    SDL_GL_MakeCurrent(dialog.window, dialog.glContext);
    SDL_GL_SetSwapInterval(0);
    // What multisampling the driver offers, and whether it draws in software.
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    glGetError();  // a driver without framebuffer objects: no multisampling
    dialog.maxSamples = maxSamples;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = renderer ? renderer : "";
    dialog.softwareRenderer = rendererName.find("llvmpipe") != std::string::npos ||
                              rendererName.find("softpipe") != std::string::npos ||
                              rendererName.find("Software") != std::string::npos;
    SDL_SetWindowHitTest(dialog.window, hitTest, nullptr);
    ImGui_ImplSDL2_InitForOpenGL(dialog.window, dialog.glContext);
    ImGui_ImplOpenGL2_Init();
    SDL_RaiseWindow(dialog.window);
    platform.dialog = dialog.window;
    platform.display = SDL_GetWindowDisplayIndex(dialog.window);
    if (platform.display < 0) platform.display = 0;
    return true;
}

void dialogClose() {
    if (dialog.imgui) {
        if (dialog.glContext) {
            ImGui_ImplOpenGL2_Shutdown();
            ImGui_ImplSDL2_Shutdown();
        }
        ImGui::DestroyContext(dialog.imgui);
    }
    if (dialog.glContext) SDL_GL_DeleteContext(dialog.glContext);
    if (dialog.window) SDL_DestroyWindow(dialog.window);
    platform.dialog = nullptr;
    dialog = DialogState{};
    SDL_GL_ResetAttributes();
    // The dialog's last events (key-up, focus, leave, hide) are of no use to
    // the next window; a quit request is kept.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_QUIT + 1, SDL_LASTEVENT);
    }
}

DialogEvents dialogPollEvents(int timeoutMs) {
    DialogEvents events;
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeoutMs)) return events;
    events.any = true;
    do {
        ImGui_ImplSDL2_ProcessEvent(&event);
        switch (event.type) {
        case SDL_QUIT:
            events.close = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) events.close = true;
            break;
        case SDL_KEYDOWN:
            if (event.key.repeat) break;  // a held key acts once
            if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
                events.enter = true;
                if (dialog.listOpen) dialog.closeList = true;
                else dialog.enter = true;
            }
            if (event.key.keysym.sym == SDLK_TAB && !dialog.listOpen)
                dialog.tabStep = (event.key.keysym.mod & KMOD_SHIFT) ? -1 : 1;
            if (event.key.keysym.sym == SDLK_ESCAPE) {
                events.escape = true;
                if (dialog.listOpen) dialog.cancelList = true;
            }
            break;
        default:
            break;
        }
    } while (SDL_PollEvent(&event));
    return events;
}

bool dialogListOpen() { return dialog.listOpen; }
int dialogMaxSamples() { return dialog.maxSamples; }
bool dialogSoftwareRenderer() { return dialog.softwareRenderer; }

void dialogBeginFrame() {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(dialog.width), float(dialog.height)));
    // The keyboard works in the dialog from the start.
    if (ImGui::GetFrameCount() == 0) ImGui::SetNextWindowFocus();
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    dialog.controls.clear();
    dialog.tabOrder.clear();
    dialog.listOpen = false;
}

// Tab and Shift+Tab move the keyboard focus (and its ring) to the next or
// previous enabled control, round the end (the focus starts on the first).
static void moveTabFocus() {
    const int n = int(dialog.tabOrder.size());
    if (dialog.tabStep == 0 || dialog.listOpen || n == 0) return;
    ImGuiContext& g = *GImGui;
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (dialog.tabOrder[size_t(i)] && dialog.tabOrder[size_t(i)] == g.NavId) at = i;
    int k = at >= 0 ? at : (dialog.tabStep > 0 ? n - 1 : 0);
    for (int tries = 0; tries < n; ++tries) {
        k = (k + dialog.tabStep + n) % n;
        if (dialog.tabOrder[size_t(k)]) break;
    }
    if (!dialog.tabOrder[size_t(k)]) return;
    ImGui::SetFocusID(dialog.tabOrder[size_t(k)], ImGui::GetCurrentWindow());
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
}

void dialogEndFrame() {
    moveTabFocus();
    dialog.tabStep = 0;
    dialog.closeList = false;
    dialog.cancelList = false;
    dialog.enter = false;
    ImGui::End();
    ImGui::Render();
    glViewport(0, 0, dialog.width, dialog.height);
    glClearColor(0.94f, 0.94f, 0.94f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(dialog.window);
}

void dialogText(const DialogRect& rect, const char* text, bool centred) {
    PixelRect r = toPixels(rect);
    ImVec2 size = ImGui::CalcTextSize(text);
    float x = centred ? r.x + (r.width - size.x) / 2 : float(r.x);
    ImGui::SetCursorPos(ImVec2(std::floor(x), std::floor(r.y + (r.height - size.y) / 2)));
    ImGui::TextUnformatted(text);
}

bool dialogCheckBox(const DialogRect& rect, const char* text, bool* checked, bool enabled) {
    PixelRect r = toPixels(rect);
    dialog.controls.push_back(r);
    ImGui::SetCursorPos(
        ImVec2(float(r.x), std::floor(r.y + (r.height - ImGui::GetFrameHeight()) / 2)));
    ImGui::BeginDisabled(!enabled);
    bool clicked = ImGui::Checkbox(text, checked);
    dialog.tabOrder.push_back(enabled ? ImGui::GetItemID() : 0);
    ImGui::EndDisabled();
    return clicked;
}

bool dialogDropDown(const DialogRect& rect, const char* id, const std::vector<std::string>& items,
                    int* selection) {
    PixelRect r = toPixels(rect);
    const float frame = ImGui::GetFrameHeight();
    dialog.controls.push_back({r.x, r.y, r.width, int(frame)});
    ImGui::SetCursorPos(ImVec2(float(r.x), float(r.y)));
    ImGui::SetNextItemWidth(float(r.width));
    // The open list takes the rest of the control's height.
    ImGui::SetNextWindowSizeConstraints(ImVec2(float(r.width), 0),
                                        ImVec2(float(r.width), std::max(frame, r.height - frame)));
    const bool valid = *selection >= 0 && *selection < int(items.size());
    bool changed = false;
    dialog.tabOrder.push_back(ImGui::GetID(id));
    if (ImGui::BeginCombo(id, valid ? items[size_t(*selection)].c_str() : "")) {
        dialog.listOpen = true;
        for (int i = 0; i < int(items.size()); ++i) {
            const bool selected = i == *selection;
            // A click, Space, or Enter on the highlighted entry chooses it.
            bool chosen = ImGui::Selectable(items[size_t(i)].c_str(), selected);
            if (dialog.closeList && ImGui::IsItemFocused()) chosen = true;
            if (chosen && !selected) {
                *selection = i;
                changed = true;
            }
            if (selected) ImGui::SetItemDefaultFocus();
        }
        if (dialog.closeList || dialog.cancelList) ImGui::CloseCurrentPopup();
        ImGui::EndCombo();
    }
    return changed;
}

bool dialogButton(const DialogRect& rect, const char* text, bool isDefault) {
    PixelRect r = toPixels(rect);
    dialog.controls.push_back(r);
    ImGui::SetCursorPos(ImVec2(float(r.x), float(r.y)));
    if (isDefault) {
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
        ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.0f, 0.33f, 0.6f, 1));
    }
    bool pressed = ImGui::Button(text, ImVec2(float(r.width), float(r.height)));
    dialog.tabOrder.push_back(ImGui::GetItemID());
    // Enter presses the push button that has the keyboard focus, as in a
    // Windows dialog; the default button otherwise.
    if (!isDefault && dialog.enter && ImGui::IsItemFocused()) pressed = true;
    if (isDefault) {
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
    }
    return pressed;
}

void dialogWrappedText(const DialogRect& rect, const char* text) {
    PixelRect r = toPixels(rect);
    ImGui::SetCursorPos(ImVec2(float(r.x), float(r.y)));
    ImGui::PushTextWrapPos(float(r.x + r.width));
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
}

bool dialogShowMessage(const char* caption, const char* text, std::string* error) {
    constexpr int width = 220, height = 110;  // dialog units
    if (!dialogOpen(caption, width, height, "Verdana", 8, error)) return false;
    const uint32_t opened = SDL_GetTicks();
    bool done = false;
    int idleFrames = 0;
    while (!done) {
        DialogEvents events = dialogPollEvents(idleFrames < 3 ? 0 : 100);
        idleFrames = events.any ? 0 : idleFrames + 1;
        dialogBeginFrame();
        dialogText({7, 5, width - 14, 12}, caption, false);
        dialogWrappedText({7, 20, width - 14, height - 46}, text);
        if (dialogButton({(width - 50) / 2, height - 21, 50, 14}, "OK", true)) done = true;
        dialogEndFrame();
        // A key still down from before (the X server reports it again when
        // the window takes the focus) does not dismiss it unread.
        const bool settled = SDL_GetTicks() - opened > 300;
        if (events.close || (settled && (events.enter || events.escape))) done = true;
    }
    dialogClose();
    return true;
}
