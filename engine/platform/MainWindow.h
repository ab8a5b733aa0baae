#pragma once
// KCMainWindow: the one main window, an SDL window made for OpenGL 3.3 core
// (24-bit depth, 8-bit stencil, double buffer; the renderer creates its
// context on it). Windowed and full-screen modes. The window system may
// refuse or change the size asked for (no window manager grants full screen,
// the user resizes the window), so the window keeps its real drawable size,
// read from the window system whenever a window event may have changed it;
// where that differs from the design canvas, the canvas keeps its aspect
// ratio with letterbox bars, and pointer positions are mapped back to canvas
// pixels through the same letterbox.
//
// The handle is an opaque SDL_Window*; nothing above engine/platform needs
// SDL. Main thread only.
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/Globals.h"

union SDL_Event;

// The desktop size measured by the main window's constructor.
extern int32_t g_DesktopWidth;
extern int32_t g_DesktopHeight;

// Letterbox of a width x height canvas on a desktop: scale and offsets of
// the canvas in desktop pixels.
struct KCLetterbox {
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;

    // Scale 1 and no offsets when the sizes are equal; else the smaller of
    // the two ratios, centred.
    static KCLetterbox Compute(int desktopWidth, int desktopHeight, int width, int height);
    // Desktop pixels to canvas pixels, truncated towards zero.
    void ToCanvas(int x, int y, int& outX, int& outY) const;
};

class KCMainWindow {
public:
    static constexpr const char* kClassName = "VANTOR";

    // Defaults: 1024 x 768, windowed, caption and minimise button on,
    // resizable frame and maximise button off. Starts SDL's video, watches
    // its display connection (WatchDisplayConnection) and measures the
    // desktop (g_DesktopWidth, g_DesktopHeight); publishes g_pMainWindow.
    // The window's class is className (empty: kClassName), read by SDL's
    // video as it starts; a class the user set in SDL_VIDEO_X11_WMCLASS or
    // SDL_VIDEO_WAYLAND_WMCLASS stays, and one set here does not reach the
    // programs the game opens. The first window of the process sets it.
    KCMainWindow(int width = 1024, int height = 768, const std::string& className = "");
    // Destroys the SDL window and clears g_pMainWindow. The renderer's
    // context must be gone before.
    ~KCMainWindow();
    KCMainWindow(const KCMainWindow&) = delete;
    KCMainWindow& operator=(const KCMainWindow&) = delete;

    // Creates the window with the UTF-8 title and the stored mode. False
    // (handle stays null) when no window can be made; LastError says why.
    bool Create(const std::string& title);
    // Why the video system or the window could not be made ("" when it could).
    const std::string& LastError() const { return m_lastError; }
    // Stores the mode and applies it: full screen or a centred window of
    // width x height client pixels; then the letterbox.
    void SetMode(int width, int height, bool fullscreen, bool fitToDesktop);
    // Reads the drawable size again and maps the canvas onto it.
    void UpdateLetterbox();
    // The same, when a window event came since the last time.
    void RefreshSize();
    // Windowed mode only: caption (border) and resizable frame. SDL cannot
    // switch the minimise and maximise buttons by themselves.
    void ApplyStyle();

    void SetTitle(const std::string& utf8Title);
    void SetTitle(const std::u16string& title);
    std::string GetTitle() const;

    // A pointer position of the window's events to canvas pixels, through
    // the letterbox (unchanged while the window is the canvas's size).
    void MapPointer(int x, int y, int& outX, int& outY);

    void* GetHandle() const { return m_window; }
    // The window's id for SDL events (0 without a window).
    uint32_t GetWindowId() const { return m_windowId; }
    const std::string& ClassName() const { return m_className; }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The drawable size the window system really gives, in pixels. Without a
    // window: the desktop in full screen fitted to it, else the mode size.
    int DrawableWidth() const { return m_drawableWidth; }
    int DrawableHeight() const { return m_drawableHeight; }
    // True once after a window event that can change what the window shows
    // without a draw (exposed, resized, shown, focus changed).
    bool TakeContentLost() { return m_contentLost.exchange(false); }
    bool Fullscreen() const { return m_fullscreen; }
    bool FitToDesktop() const { return m_fitToDesktop; }
    // The canvas on the drawable (scale and offsets in drawable pixels).
    const KCLetterbox& Letterbox() const { return m_letterbox; }
    // Times SetMode changed the window (for tests and diagnostics).
    int ModeChanges() const { return m_modeChanges; }

    // Style switches (take effect at the next ApplyStyle / SetMode).
    bool caption = true;
    bool resizable = false;
    bool minimizeButton = true;
    bool maximizeButton = false;
    // The game draws its own cursor when this is false (the system cursor
    // is hidden); kept here for the game's cursor rules.
    bool systemCursor = true;

private:
    static int OnEvent(void* self, SDL_Event* event);
    void QueryDrawableSize();

    void* m_window = nullptr;
    uint32_t m_windowId = 0;
    bool m_videoStarted = false;
    bool m_watchingDisplay = false;  // a lost display connection is answered (DisplayLoss.h)
    std::string m_lastError;
    std::string m_className = kClassName;
    int m_width = 1024;
    int m_height = 768;
    bool m_fullscreen = false;
    bool m_fitToDesktop = false;
    KCLetterbox m_letterbox;
    int m_drawableWidth = 1024;
    int m_drawableHeight = 768;
    // Window pixels per pointer unit (more than 1 where the window system
    // scales windows, as on high-density displays).
    float m_pointerScaleX = 1.0f;
    float m_pointerScaleY = 1.0f;
    int m_modeChanges = 0;
    // Set by the event watch (which runs where events are queued).
    std::atomic<bool> m_sizeChanged{true};
    std::atomic<bool> m_contentLost{false};
};

// The system cursor's display counter, as the window system keeps it: show
// adds one, hide takes one away; the cursor is visible while it is >= 0.
// Answers the new counter.
int ShowSystemCursor(bool show);

// The operating system's language name; this platform answers "no locale".
std::string GetSystemLanguage();
