/*
 * Runs a question with three answers and a one-line text entry on top of KCWindow. Each window
 * looks up its widgets by control id when its layout is loaded and works without those it does not
 * find. A command ends the window: the handlers are copied, cleared and called, then the window
 * hides. The edit box also checks its text after each pointer release and once more on OK, and
 * clears its handlers at each show.
 */
#include "engine/windows/Dialogs.h"

#include "engine/gui/Buttons.h"
#include "engine/gui/Label.h"
#include "engine/gui/LineBox.h"

using namespace KEL;

namespace {

// Counted in UTF-16 units without the terminator, for which the buffer has one unit more.
constexpr std::size_t kMessageCapacity = 512;

// A settings value given as an attribute or as a child element's text.
std::string SettingText(const pugi::xml_node& settings, const char* key) {
    // The attribute wins when both forms are present; with neither the result is an empty string.
    if (pugi::xml_attribute a = settings.attribute(key)) return a.value();
    return settings.child(key).text().as_string();
}

}  // namespace

// ---- confirm ---------------------------------------------------------------------------

void KCWindow_Confirm::OnGuiLoaded(const pugi::xml_node&) {
    messageLabel = dynamic_cast<KC_GUI_WLABEL*>(FindWidget(kMessage));
}

void KCWindow_Confirm::FormatMessage(const KSFormatArg* args, std::size_t count) {
    if (!messageLabel) return;
    // Taken from the label at the first call only, since afterwards the label holds filled-in
    // text: "Cost %d" becomes "Cost 5", and the next value needs the "%d" again.
    if (messageTemplate.empty()) messageTemplate = messageLabel->text;
    std::u16string out(kMessageCapacity + 1, u'\0');
    FormatWideArgs(&out[0], kMessageCapacity + 1, messageTemplate.c_str(), args, count);
    // Cuts the buffer of 513 units down to the text before the terminator.
    out.resize(WideLength(out.c_str()));
    messageLabel->text = out;
    messageLabel->text.reserve(out.size());
}

void KCWindow_Confirm::OnCommand(int32_t id) {
    bool yes = false;
    int32_t answer = 0;
    // The result callback sees no and cancel alike as false; only the answer callback tells them
    // apart, as -1 and 0.
    switch (id) {
        case kYes: yes = true, answer = kAnswerYes; break;
        case kNo: answer = kAnswerNo; break;
        case kCancel: answer = kAnswerCancel; break;
        default: return;
    }
    // Answered once: the callbacks belong to this opening only.
    const KCWindowHandler<ResultFn> result = onResult;
    // Both handlers are copied and cleared before either is called, so handlers set from inside a
    // callback are not wiped here.
    const KCWindowHandler<AnswerFn> answerHandler = onAnswer;
    onResult.Reset();
    onAnswer.Reset();
    if (result) result.function(result.user, yes);
    if (answerHandler) answerHandler.function(answerHandler.user, answer);
    Hide(KCShowMode::Animated);
}

// ---- edit box --------------------------------------------------------------------------

const char16_t KCWindow_Editbox::kForbidden[] = u" \\*/.-+=_?&^!@#$%(){}[]|><,`~;:";

void KCWindow_Editbox::OnGuiLoaded(const pugi::xml_node&) {
    okButton = dynamic_cast<KC_GUI_BUTTON5*>(FindWidget(kOk));
    lineBox = dynamic_cast<KC_GUI_LINEBOX*>(FindWidget(kLineBox));
    errorLabel = dynamic_cast<KC_GUI_WLABEL*>(FindWidget(kErrorLabel));
    if (lineBox) {
        lineBox->focusLock = true;
        lineBox->forbidden = kForbidden;
        // Kept because an opener may change the limits on the line box itself; OnShowBegin puts
        // these back.
        m_fileMaxChars = lineBox->maxChars;
        m_fileMaxPixels = lineBox->maxPixels;
    }
}

void KCWindow_Editbox::OnSettings(const pugi::xml_node& settings) {
    // A colour that the settings do not give keeps its default.
    if (settings.attribute("text_color") || settings.child("text_color"))
        textColor = ParseHexUInt(SettingText(settings, "text_color"));
    if (settings.attribute("text_color_error") || settings.child("text_color_error"))
        errorColor = ParseHexUInt(SettingText(settings, "text_color_error"));
}

void KCWindow_Editbox::OnShowBegin() {
    // A new opener: nothing of the last one's limit or callbacks is left.
    onResult.Reset();
    validator.Reset();
    if (lineBox) {
        lineBox->maxChars = m_fileMaxChars;
        lineBox->maxPixels = m_fileMaxPixels;
        lineBox->SetTextColor(textColor);
        lineBox->text.clear();
        lineBox->cursor = 0;
    }
    // Comes after the text is cleared: with text still in the box this call would show the error
    // label.
    SetOkEnabled(false);
}

void KCWindow_Editbox::OnShown() {
    if (lineBox) lineBox->SetHot(true);
}

std::u16string KCWindow_Editbox::GetText() const { return lineBox ? lineBox->GetText() : std::u16string(); }

void KCWindow_Editbox::SetOkEnabled(bool enabled) {
    if (!okButton) return;
    // The label is hidden first and shown again only for a refused text; an empty one disables OK
    // without an error.
    if (errorLabel) errorLabel->SetVisible(false);
    if (enabled) {
        okButton->SetState(KC_GUI_BUTTON5::Normal);
    } else {
        okButton->SetState(KC_GUI_BUTTON5::Disabled);
        if (errorLabel && !GetText().empty()) errorLabel->SetVisible(true);
    }
}

KCGuiEvent* KCWindow_Editbox::OnPointerUp(int32_t button) {
    // The base pass comes first, as it may run a command that hides this window.
    KCGuiEvent* e = KCWindow::OnPointerUp(button);
    // The command may have closed the window; its next opening starts afresh.
    if (!lineBox || !shown || Hiding()) return e;
    const std::u16string text = GetText();
    if (text.empty()) {
        SetOkEnabled(false);
    } else if (!validator) {
        SetOkEnabled(true);
    } else if (validator.function(validator.user, text)) {
        SetOkEnabled(true);
        lineBox->SetTextColor(textColor);
    } else {
        SetOkEnabled(false);
        lineBox->SetTextColor(errorColor);
    }
    return e;
}

void KCWindow_Editbox::OnCommand(int32_t id) {
    if (id != kOk && id != kCancel) return;
    const bool ok = id == kOk;
    if (ok) {
        // The button's look may lag the text by one release: a text the
        // validator refuses (or none) is never reported as accepted.
        const std::u16string text = GetText();
        if (lineBox && (text.empty() || (validator && !validator.function(validator.user, text)))) {
            SetOkEnabled(false);
            return;
        }
    }
    const KCWindowHandler<ResultFn> result = onResult;
    onResult.Reset();
    validator.Reset();
    // The text is passed on cancel too, so the receiver has to look at ok first.
    if (result) result.function(result.user, ok, GetText());
    Hide(KCShowMode::Animated);
}
