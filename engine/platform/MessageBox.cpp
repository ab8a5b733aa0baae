#include "engine/platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "engine/platform/MainWindow.h"

bool MessageBoxesAreHeadless() {
    if (std::getenv("VANTOR_HEADLESS")) return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(display && *display) && !(wayland && *wayland);
}

int ShowMessageBox(const std::string& caption, const std::string& text) {
    if (!MessageBoxesAreHeadless()) {
        SDL_Window* parent = g_pMainWindow ? static_cast<SDL_Window*>(g_pMainWindow->GetHandle()) : nullptr;
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), parent) == 0)
            return kMessageBoxOk;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    return kMessageBoxOk;
}
