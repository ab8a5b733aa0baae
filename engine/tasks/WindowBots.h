#pragma once
// The bots a window builds from the "bots" definitions of its XML: fades of
// a widget tree (KCBot_GuiShow, KCBot_GuiHide), moves, looping moves and
// animations, each made by a factory from one definition's property map and
// the target the window resolved from the definition's "gui" id.
//
// The fades need only the alpha and visibility of a widget tree; they act on
// that through KIFadeTarget, which the widget base implements.
#include <cstdint>

#include "engine/core/Values.h"
#include "engine/tasks/Bot.h"

class KCPropertyMap;

namespace KEL {

class G_ANIMATION;

// A widget tree as the fades see it.
class KIFadeTarget {
public:
    virtual ~KIFadeTarget() = default;
    // The visible flag of the widget and of all its descendants.
    virtual void SetVisible(bool visible) = 0;
    // The alpha of the widget and of all its descendants, then the widget's
    // own alpha operation.
    virtual void SetAlphaRecursive(float alpha) = 0;

    // A fade's value becomes the tree's alpha.
    void TakeFadeAlpha(float* alpha) { SetAlphaRecursive(*alpha); }
};

// The fades' tween (and a window's own fade): alpha from -> to over the
// time after the delay, each value given to the tree.
KCBot_LerpTick<float>* NewTreeFade(float time, float from, float to, float delay, KIFadeTarget& tree);

// Fades a tree in: hidden at construction, made visible with alpha 0 at the
// start, then alpha 0 -> 1 over the time; ends when the fade has ended.
class KCBot_GuiShow : public KCBot {
public:
    KCBot_GuiShow(float time, float delay, KIFadeTarget* widget);
    void OnStart() override;
    int32_t Update(float dt) override;
    // Visible with alpha 1 at once; the bot ends at its next update.
    void Finish() override;

private:
    KIFadeTarget* m_widget = nullptr;
    float m_time = 0.0f;
};

// Fades a tree out (alpha 1 -> 0 over the time, or at once with time 0) and
// hides it when the fade has ended.
class KCBot_GuiHide : public KCBot {
public:
    KCBot_GuiHide(float time, KIFadeTarget* widget, float delay = 0.0f);
    void OnStart() override;
    int32_t Update(float dt) override;
    // Alpha 0 and hidden at once; the bot ends at its next update.
    void Finish() override;

private:
    float m_time = 0.0f;
    KIFadeTarget* m_widget = nullptr;
};

// The definition's position text: two or three numbers separated by blanks
// (x, y and an optional z); missing numbers are 0.
KS_VECTOR3 ParseBotPosition(const std::string& text);

// Window-bot factories. Numbers are read as floats; a missing key counts as
// 0, a missing position as (0, 0, 0). Null when the target is null.
// "move": "delay", "time", "position_begin", "position_end".
KCBot* CreateBotMove(const KCPropertyMap& definition, KS_TRANSFORM3* target);
// "move_loop": as "move", and "delay_step".
KCBot* CreateBotMoveLoop(const KCPropertyMap& definition, KS_TRANSFORM3* target);
// "animation": "delay".
KCBot* CreateBotAnimation(const KCPropertyMap& definition, G_ANIMATION* animation);
// "show" / "hide": "delay", "time".
KCBot* CreateBotGuiShow(const KCPropertyMap& definition, KIFadeTarget* widget);
KCBot* CreateBotGuiHide(const KCPropertyMap& definition, KIFadeTarget* widget);

}  // namespace KEL
