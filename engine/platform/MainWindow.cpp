#include "engine/platform/MainWindow.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/TextUtils.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/ShellOpen.h"

#include <SDL.h>
// Last: with X11 it brings Xlib's macros (None, True, Bool, ...).
#include <SDL_syswm.h>

int32_t g_DesktopWidth = 0;
int32_t g_DesktopHeight = 0;

KCLetterbox KCLetterbox::Compute(int desktopWidth, int desktopHeight, int width, int height) {
    KCLetterbox box;
    if ((width == desktopWidth && height == desktopHeight) || width <= 0 || height <= 0) return box;
    const float sx = static_cast<float>(desktopWidth) / static_cast<float>(width);
    const float sy = static_cast<float>(desktopHeight) / static_cast<float>(height);
    box.scale = sx < sy ? sx : sy;
    box.offsetX = (static_cast<float>(desktopWidth) - static_cast<float>(width) * box.scale) * 0.5f;
    box.offsetY = (static_cast<float>(desktopHeight) - static_cast<float>(height) * box.scale) * 0.5f;
    return box;
}

void KCLetterbox::ToCanvas(int x, int y, int& outX, int& outY) const {
    if (scale <= 0.0f) {
        outX = x;
        outY = y;
        return;
    }
    outX = static_cast<int>((static_cast<float>(x) - offsetX) / scale);
    outY = static_cast<int>((static_cast<float>(y) - offsetY) / scale);
}

KCMainWindow::KCMainWindow(int width, int height, const std::string& className)
    : m_className(className.empty() ? kClassName : className), m_width(width), m_height(height) {
    g_pMainWindow = this;
    // SDL has no window classes: the class becomes WM_CLASS (name and class)
    // on X11 and the app id on Wayland.
    for (const char* variable : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"})
        SetGameOnlyEnvironment(variable, m_className.c_str());
    // One close request per click on the close button: the window's own
    // close event, no extra quit event when the last window "closes".
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL's video holds a display connection from its start on, also
    // headless: a loss while it starts is answered too.
    WatchDisplayConnection();
    m_videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!m_videoStarted) m_lastError = std::string("no video system: ") + SDL_GetError();
    // Without a display SDL falls back to drivers that show nothing; a game
    // started there would run unseen until killed. Only asked for by name
    // (SDL_VIDEODRIVER, as tests do) is such a driver used.
    const char* driver = m_videoStarted ? SDL_GetCurrentVideoDriver() : nullptr;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0)) {
        m_lastError = std::string("no display to show the window on (SDL found only its \"") + driver + "\" driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_videoStarted = false;
    }
    m_watchingDisplay = m_videoStarted && SdlVideoRunsOnX11();
    if (!m_watchingDisplay) StopWatchingDisplayConnection();
    SDL_DisplayMode mode;
    if (m_videoStarted && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        g_DesktopWidth = mode.w;
        g_DesktopHeight = mode.h;
    } else {
        // No display: behave as if the desktop were exactly the window.
        g_DesktopWidth = width;
        g_DesktopHeight = height;
    }
}

KCMainWindow::~KCMainWindow() {
    SDL_DelEventWatch(&KCMainWindow::OnEvent, this);
    if (m_window) {
        // Its going is no loss.
        WatchDisplayWindow(0);
        SDL_StopTextInput();
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
        m_window = nullptr;
    }
    if (m_videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last user of SDL also lets go of what SDL holds for the
        // whole process (its D-Bus connection among others).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    // The connection is closed: a loss can no longer come.
    if (m_watchingDisplay) StopWatchingDisplayConnection();
    if (g_pMainWindow == this) g_pMainWindow = nullptr;
}

bool KCMainWindow::Create(const std::string& title) {
    if (!m_videoStarted || m_window) return m_window != nullptr;
    // Mesa's software rasteriser starts one thread per processor; for frames
    // as light as the game's, waking them all costs more than they save (a
    // frame dragged across the board: about 11 ms of processor time with one
    // rasterising thread, 19 ms with fifteen, at the same frame rate). Read
    // when the window's GL visual is chosen, so set before; a value the user
    // set stays, and other drivers ignore it. Programs the game opens do not
    // inherit it.
    SetGameOnlyEnvironment("LP_NUM_THREADS", "1");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), 0, 0, m_width, m_height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        m_lastError = SDL_GetError();
        return false;
    }
    m_lastError.clear();
    m_window = window;
    m_windowId = SDL_GetWindowID(window);
#if defined(SDL_VIDEO_DRIVER_X11)
    // Another client destroying it is answered as a lost display.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (m_watchingDisplay && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        WatchDisplayWindow(info.info.x11.window);
#endif
    SDL_AddEventWatch(&KCMainWindow::OnEvent, this);
    SDL_StartTextInput();
    ApplyStyle();
    SetMode(m_width, m_height, m_fullscreen, m_fitToDesktop);
    SDL_ShowWindow(window);
    return true;
}

void KCMainWindow::SetMode(int width, int height, bool fullscreen, bool fitToDesktop) {
    m_width = width;
    m_height = height;
    m_fullscreen = fullscreen;
    m_fitToDesktop = fitToDesktop;
    ++m_modeChanges;
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    if (window) {
        if (fullscreen) {
            if (fitToDesktop) {
                SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
            } else {
                SDL_DisplayMode mode{};
                mode.w = width;
                mode.h = height;
                SDL_SetWindowDisplayMode(window, &mode);
                SDL_SetWindowSize(window, width, height);
                SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
            }
            SDL_ShowWindow(window);
            SDL_RaiseWindow(window);
        } else {
            SDL_SetWindowFullscreen(window, 0);
            ApplyStyle();
            SDL_SetWindowSize(window, width, height);
            int top = 0, left = 0, bottom = 0, right = 0;
            if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
            const int outerWidth = width + left + right;
            const int outerHeight = height + top + bottom;
            // SDL places the client area; the frame's corner goes to the centre formula.
            const int x = g_DesktopWidth / 2 - outerWidth / 2 + left;
            const int y = g_DesktopHeight / 2 - outerHeight / 2 + top;
            SDL_SetWindowPosition(window, x, y);
            SDL_ShowWindow(window);
            SDL_SetWindowGrab(window, SDL_FALSE);
        }
    }
    UpdateLetterbox();
}

int KCMainWindow::OnEvent(void* self, SDL_Event* event) {
    auto* w = static_cast<KCMainWindow*>(self);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != w->m_windowId) return 0;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE:
    case SDL_WINDOWEVENT_CLOSE:
    case SDL_WINDOWEVENT_TAKE_FOCUS:
    case SDL_WINDOWEVENT_HIT_TEST:
        break;
    default:
        // Sizes, exposure, showing, hiding and focus.
        w->m_sizeChanged.store(true);
        w->m_contentLost.store(true);
        break;
    }
    return 0;
}

// SDL's own idea of the window's size follows what it asked for: with no
// window manager to grant full screen, SDL reports the desktop's size while
// the window stays as it was. The GLX server knows the drawable's real size;
// other window systems are taken at SDL's word.
void KCMainWindow::QueryDrawableSize() {
    m_pointerScaleX = m_pointerScaleY = 1.0f;
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    if (!window) {
        const bool desktop = m_fullscreen && m_fitToDesktop;
        m_drawableWidth = desktop ? g_DesktopWidth : m_width;
        m_drawableHeight = desktop ? g_DesktopHeight : m_height;
        return;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    // Asked only while a GLX context is current on this window: the server
    // knows the window as a GLX drawable from then on (before, the query
    // is an X error, which ends the process).
    using CurrentDisplay = Display* (*)();
    using CurrentDrawable = unsigned long (*)();
    using QueryDrawable = void (*)(Display*, unsigned long, int, unsigned int*);
    constexpr int kGlxWidth = 0x801D, kGlxHeight = 0x801E;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    auto display = reinterpret_cast<CurrentDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    auto drawable = reinterpret_cast<CurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    auto query = reinterpret_cast<QueryDrawable>(SDL_GL_GetProcAddress("glXQueryDrawable"));
    if (display && drawable && query && SDL_GL_GetCurrentWindow() == window && SDL_GetWindowWMInfo(window, &info) &&
        info.subsystem == SDL_SYSWM_X11 && display() && drawable() == info.info.x11.window) {
        unsigned int w = 0, h = 0;
        query(display(), drawable(), kGlxWidth, &w);
        query(display(), drawable(), kGlxHeight, &h);
        if (w > 0 && h > 0) {
            // X reports the pointer in the window's pixels.
            m_drawableWidth = static_cast<int>(w);
            m_drawableHeight = static_cast<int>(h);
            return;
        }
    }
#endif
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    SDL_GetWindowSize(window, &pw, &ph);
    m_drawableWidth = w > 0 ? w : m_width;
    m_drawableHeight = h > 0 ? h : m_height;
    if (pw > 0 && ph > 0) {
        m_pointerScaleX = static_cast<float>(m_drawableWidth) / static_cast<float>(pw);
        m_pointerScaleY = static_cast<float>(m_drawableHeight) / static_cast<float>(ph);
    }
}

void KCMainWindow::UpdateLetterbox() {
    m_sizeChanged.store(true);
    RefreshSize();
}

void KCMainWindow::RefreshSize() {
    if (!m_sizeChanged.exchange(false)) return;
    QueryDrawableSize();
    m_letterbox = KCLetterbox::Compute(m_drawableWidth, m_drawableHeight, m_width, m_height);
    if (m_letterbox.scale == 1.0f && m_window) SDL_SetWindowGrab(static_cast<SDL_Window*>(m_window), SDL_FALSE);
}

void KCMainWindow::ApplyStyle() {
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    if (!window || m_fullscreen) return;
    SDL_SetWindowBordered(window, caption ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window, (caption && resizable) ? SDL_TRUE : SDL_FALSE);
}

void KCMainWindow::SetTitle(const std::string& utf8Title) {
    if (m_window) SDL_SetWindowTitle(static_cast<SDL_Window*>(m_window), utf8Title.c_str());
}

void KCMainWindow::SetTitle(const std::u16string& title) { SetTitle(WideToUtf8(title)); }

std::string KCMainWindow::GetTitle() const {
    return m_window ? std::string(SDL_GetWindowTitle(static_cast<SDL_Window*>(m_window))) : std::string();
}

void KCMainWindow::MapPointer(int x, int y, int& outX, int& outY) {
    RefreshSize();
    if (m_pointerScaleX != 1.0f || m_pointerScaleY != 1.0f) {
        x = static_cast<int>(static_cast<float>(x) * m_pointerScaleX);
        y = static_cast<int>(static_cast<float>(y) * m_pointerScaleY);
    }
    m_letterbox.ToCanvas(x, y, outX, outY);
}

int ShowSystemCursor(bool show) {
    static int counter = 0;
    counter += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return counter;
}

std::string GetSystemLanguage() { return "no locale"; }
