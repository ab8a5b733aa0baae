/*
 * Fades a widget tree in or out as a delayed task, and builds five kinds of bot from a window
 * definition's property map. Both fades work alike: OnStart puts one alpha tween into the bot's
 * own task list, Update waits until that list is empty, and Finish drops the tween and sets the
 * end state directly. The bots and the tween refer to the widget by plain pointer, so the tree has
 * to outlive them.
 */
#include "engine/tasks/WindowBots.h"

#include "engine/core/Callback.h"
#include "engine/core/Property.h"
#include "engine/core/TextUtils.h"

namespace KEL {

KCBot_LerpTick<float>* NewTreeFade(float time, float from, float to, float delay, KIFadeTarget& tree) {
    // The pair holds the tree's address as the user value and a plain function that calls
    // TakeFadeAlpha on it.
    const auto take = KCBindMember<KCBot_LerpTick<float>::ValueFunction, &KIFadeTarget::TakeFadeAlpha>(&tree);
    return new KCBot_LerpTick<float>(time, from, to, delay, take.first, take.second);
}

// ---- KCBot_GuiShow ------------------------------------------------------------------

KCBot_GuiShow::KCBot_GuiShow(float time, float delay, KIFadeTarget* widget)
    : KCBot(delay), m_widget(widget), m_time(time) {
    // Hidden from construction on, so that the tree does not show while the delay is still
    // running.
    if (m_widget) {
        m_widget->SetVisible(false);
        m_widget->SetAlphaRecursive(0.0f);
    }
}

void KCBot_GuiShow::OnStart() {
    if (!m_widget) return;
    m_widget->SetVisible(true);
    m_widget->SetAlphaRecursive(0.0f);
    // The fade's own delay is 0 because the bot has already waited; passing the delay on would
    // wait twice.
    OwnTasks().Add(NewTreeFade(m_time, 0.0f, 1.0f, 0.0f, *m_widget));
}

int32_t KCBot_GuiShow::Update(float) {
    // Without a widget no fade was added, so the list is empty and the bot completes at once.
    if (!OwnTasks().Empty()) return 0;
    FireCompletion();
    return kTaskDone;
}

void KCBot_GuiShow::Finish() {
    // The running fade would go on writing the alpha: it goes first.
    OwnTasks().Clear();
    // Finish may come during the delay; a later OnStart would put the alpha back to 0 and start a
    // new fade.
    SkipStart();
    if (!m_widget) return;
    m_widget->SetVisible(true);
    m_widget->SetAlphaRecursive(1.0f);
}

// ---- KCBot_GuiHide ------------------------------------------------------------------

KCBot_GuiHide::KCBot_GuiHide(float time, KIFadeTarget* widget, float delay)
    : KCBot(delay), m_time(time), m_widget(widget) {}

void KCBot_GuiHide::OnStart() {
    if (!m_widget) return;
    // With time 0 no tween is added, so the next Update finds an empty list and completes.
    if (m_time != 0.0f) {
        m_widget->SetAlphaRecursive(1.0f);
        OwnTasks().Add(NewTreeFade(m_time, 1.0f, 0.0f, 0.0f, *m_widget));
    } else {
        m_widget->SetAlphaRecursive(0.0f);
        m_widget->SetVisible(false);
    }
}

int32_t KCBot_GuiHide::Update(float) {
    if (!OwnTasks().Empty()) return 0;
    if (m_widget) m_widget->SetVisible(false);
    FireCompletion();
    return kTaskDone;
}

void KCBot_GuiHide::Finish() {
    OwnTasks().Clear();
    SkipStart();
    if (!m_widget) return;
    m_widget->SetAlphaRecursive(0.0f);
    m_widget->SetVisible(false);
}

// ---- factories ----------------------------------------------------------------------

KS_VECTOR3 ParseBotPosition(const std::string& text) {
    const auto pieces = SplitString(text, ' ');
    float v[3] = {0.0f, 0.0f, 0.0f};
    // "10 20" gives (10, 20, 0); pieces after the third are ignored.
    for (std::size_t i = 0; i < pieces.size() && i < 3; ++i) v[i] = StringToFloat(pieces[i]);
    return KS_VECTOR3(v[0], v[1], v[2]);
}

KCBot* CreateBotMove(const KCPropertyMap& definition, KS_TRANSFORM3* target) {
    if (!target) return nullptr;
    return new KCBot_Move(target, ParseBotPosition(definition.GetString("position_begin")),
                          ParseBotPosition(definition.GetString("position_end")), definition.GetFloat("time"),
                          definition.GetFloat("delay"));
}

KCBot* CreateBotMoveLoop(const KCPropertyMap& definition, KS_TRANSFORM3* target) {
    if (!target) return nullptr;
    return new KCBot_MoveLoop(ParseBotPosition(definition.GetString("position_begin")),
                              ParseBotPosition(definition.GetString("position_end")), definition.GetFloat("time"),
                              definition.GetFloat("delay_step"), target, definition.GetFloat("delay"));
}

KCBot* CreateBotAnimation(const KCPropertyMap& definition, G_ANIMATION* animation) {
    if (!animation) return nullptr;
    return new KCBot_Animation(animation, definition.GetFloat("delay"));
}

KCBot* CreateBotGuiShow(const KCPropertyMap& definition, KIFadeTarget* widget) {
    if (!widget) return nullptr;
    return new KCBot_GuiShow(definition.GetFloat("time"), definition.GetFloat("delay"), widget);
}

KCBot* CreateBotGuiHide(const KCPropertyMap& definition, KIFadeTarget* widget) {
    if (!widget) return nullptr;
    return new KCBot_GuiHide(definition.GetFloat("time"), widget, definition.GetFloat("delay"));
}

}  // namespace KEL
