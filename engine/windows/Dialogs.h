#pragma once
// The engine's ready-made windows.
// - KCWindow_Confirm ("G_WINDOW_CONFIRM"): a question with yes (3), no (4)
//   and cancel (5) buttons and a message label (2); the answer goes to the
//   result and answer callbacks, then the window hides itself.
// - KCWindow_Editbox ("G_WINDOW_EDITBOX"): one line of text (line box 2),
//   OK (3) kept disabled while the text is empty or refused by the
//   validator, cancel (4) and an error label (5); reports the text when it
//   closes.
// - KCWindow_Simple ("G_WINDOW_SIMPLE"): widgets and window bots only.
//
// Callbacks belong to one opener: they are cleared once they have answered
// (and the edit box clears its validator at every show), so a later answer
// never reaches an earlier opener's context.
#include <cstdint>
#include <string>

#include "engine/core/TextUtils.h"
#include "engine/windows/Window.h"

namespace KEL {
class KC_GUI_BUTTON5;
class KC_GUI_LINEBOX;
class KC_GUI_WLABEL;
}  // namespace KEL

class KCWindow_Confirm : public KCWindow {
public:
    enum Control : int32_t { kMessage = 2, kYes = 3, kNo = 4, kCancel = 5 };
    enum Answer : int32_t { kAnswerNo = -1, kAnswerCancel = 0, kAnswerYes = 1 };
    using ResultFn = void (*)(std::intptr_t user, bool yes);
    using AnswerFn = void (*)(std::intptr_t context, int32_t answer);

    KCWindowHandler<ResultFn> onResult;
    KCWindowHandler<AnswerFn> onAnswer;  // set by the manager's OpenConfirm
    KEL::KC_GUI_WLABEL* messageLabel = nullptr;
    std::u16string messageTemplate;  // the label's text as loaded

    // The loaded message text as a template filled with typed values (a
    // price as text for "%s", a count for "%d"); the template is kept, so
    // each call formats it afresh. At most 512 characters. The first
    // argument is not used (callers pass 0).
    template <typename... Args>
    void SetMessageValue(int32_t, const Args&... args) {
        const KSFormatArg list[] = {KSFormatArg(args)..., KSFormatArg(0)};
        FormatMessage(list, sizeof...(Args));
    }

protected:
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void OnCommand(int32_t id) override;

private:
    void FormatMessage(const KSFormatArg* args, std::size_t count);
};

class KCWindow_Editbox : public KCWindow {
public:
    enum Control : int32_t { kLineBox = 2, kOk = 3, kCancel = 4, kErrorLabel = 5 };
    using ResultFn = void (*)(std::intptr_t user, bool ok, const std::u16string& text);
    using ValidatorFn = bool (*)(std::intptr_t user, const std::u16string& text);
    // Characters a name may not hold.
    static const char16_t kForbidden[];

    KEL::KC_GUI_LINEBOX* lineBox = nullptr;
    KEL::KC_GUI_BUTTON5* okButton = nullptr;
    KEL::KC_GUI_WLABEL* errorLabel = nullptr;
    uint32_t textColor = 0xFFFFFFFFu;
    uint32_t errorColor = 0xFFFF0000u;
    // Both are cleared at every show: the opener sets them after opening.
    KCWindowHandler<ResultFn> onResult;
    KCWindowHandler<ValidatorFn> validator;

    std::u16string GetText() const;
    void SetOkEnabled(bool enabled);

    // The base pass, then OK and the text colour follow the text.
    KEL::KCGuiEvent* OnPointerUp(int32_t button) override;

protected:
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void OnSettings(const pugi::xml_node& settings) override;
    void OnShowBegin() override;
    void OnShown() override;
    void OnCommand(int32_t id) override;

private:
    // The line box's limits as its file gave them; every show starts with them.
    uint32_t m_fileMaxChars = 0xFFFFFFFFu;
    int32_t m_fileMaxPixels = 2147483647;
};

class KCWindow_Simple : public KCWindow {
protected:
    void OnCommand(int32_t) override {}
};
