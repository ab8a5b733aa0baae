#pragma once
// A confirm window ("GG_WINDOW_CONFIRM_EX") that also draws one extra text
// line, such as the name of the profile to delete, literally and with the
// window's own movement.
#include <string>

#include "engine/windows/Dialogs.h"
#include "game/screens/ScreenServices.h"

class KCBitmapFont;

class gcWindow_ConfirmEx : public KCWindow_Confirm, public gcScreen {
public:
    explicit gcWindow_ConfirmEx(const gcScreenServices& services) : gcScreen(services) {}
    std::u16string extraText;
    std::string fontName;  // settings attribute "font_extra_text"
    KCBitmapFont* font = nullptr;

    void SetExtraText(const std::u16string& text) { extraText = text; }
    void Render() override;

protected:
    void OnSettings(const pugi::xml_node& settings) override;
    void OnPrepared() override;
};
