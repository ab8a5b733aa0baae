#include "game/screens/ExtendedConfirm.h"

#include "engine/graphics/FontRegistry.h"
#include "game/screens/ScreenServices.h"

void gcWindow_ConfirmEx::OnSettings(const pugi::xml_node& settings) {
    KCWindow_Confirm::OnSettings(settings);
    fontName = settings.attribute("font_extra_text").value();
}

void gcWindow_ConfirmEx::OnPrepared() {
    KCWindow_Confirm::OnPrepared();
    KCFontRegistry* fonts = Services().Fonts();
    font = fonts && !fontName.empty() ? fonts->Find(fontName) : nullptr;
}

void gcWindow_ConfirmEx::Render() {
    KCWindow_Confirm::Render();
    if (!font || extraText.empty()) return;
    font->hotSpot = 4;  // HS_MID
    const KEL::KS_TRANSFORM3_AUTO& at = Transform();
    // A name may hold "%": it is drawn as it is, never as a template.
    font->DrawText(at.position.x, at.position.y, extraText);
}
