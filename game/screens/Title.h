#pragma once
// The title screens. "Title" holds play (1), options (2) and exit (3); play
// and options without a profile first ask for a name. "Title_Top", shown
// with it, greets the current player and offers a link that changes the
// profile, lit while the pointer is over it. The greeting keeps within the
// width its settings give ("greeting_width", centred on its place): a name
// too wide for the big font is drawn in the link's smaller font, and one too
// wide for that too is cut short with an ellipsis, the greeting's own words
// kept whole.
#include <cstdint>
#include <string>

#include "engine/core/Values.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class gcWindow_Title : public KCWindow, public gcScreen {
public:
    explicit gcWindow_Title(const gcScreenServices& services) : gcScreen(services) {}
    enum Control : int32_t { kPlay = 1, kOptions = 2, kExit = 3 };

protected:
    void OnShowBegin() override;
    void OnHideBegin() override;
    void OnCommand(int32_t id) override;

private:
    void GoToPacks();
    void PacksBehindFade();
    void OnCreateAndPlay(bool ok, const std::u16string& name);
    void OnCreateAndOptions(bool ok, const std::u16string& name);
    void OnExitAnswer(bool yes);
};

class gcWindow_TitleTop : public KCWindow, public gcScreen {
public:
    explicit gcWindow_TitleTop(const gcScreenServices& services) : gcScreen(services) {}
    enum Control : int32_t { kAnchor = 1, kChangeProfile = 2 };

    KCTextStyle mediumStyle;
    KCTextStyle bigStyle;
    uint32_t highlightColor = 0xFFFFFFFFu;
    uint32_t normalColor = 0xFFFFFFFFu;
    KEL::KS_VECTOR2 shift;
    KEL::KS_TRANSFORM3* anchor = nullptr;
    std::u16string greeting;  // a template of one text argument
    std::u16string playerName;
    std::u16string linkText;
    uint32_t linkColor = 0xFFFFFFFFu;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float greetingWidth = 0.0f;  // 0: no limit

    // The greeting as it is drawn: its style (the big one, or its colour and
    // anchor with the smaller font) and its text with the name, cut to fit.
    struct Greeting {
        KCTextStyle style;
        std::u16string text;
    };
    Greeting FittedGreeting() const;

    void Render() override;
    KEL::KCGuiEvent* OnPointerUp(int32_t button) override;
    KEL::KCGuiEvent* OnPointerMove() override;
    void OnDeactivated() override;
    void Refresh() override;
    bool LinkLit() const { return m_lit; }

protected:
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void OnSettings(const pugi::xml_node& settings) override;
    void OnPrepared() override;
    void OnCommand(int32_t id) override;

private:
    // Where the texts are drawn: the anchor's world position plus the shift.
    void TextOrigin(float& x, float& y);
    void OnCreateAndPlayers(bool ok, const std::u16string& name);
    bool m_lit = false;
};
