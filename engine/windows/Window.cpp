/*
 * Runs a window through its life: Load reads the XML, Layout works out the resting place and the
 * start and end of the slides, and Show and Hide fill animationBots with the tasks that lead from
 * one to the other. Each of the two also adds a sleep whose callback, OnShowDone or OnHideDone,
 * moves m_phase on, so the window advances only while Update is called. Layout has to follow Load
 * and come before the first Show. Callbacks may call Show or Hide themselves, which is why the
 * phase is set before they run and checked again afterwards. Pointer input is refused while
 * animating is set.
 */
#include "engine/windows/Window.h"

#include <cmath>

#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/Sprite.h"
#include "engine/gui/Image.h"
#include "engine/platform/Render.h"
#include "engine/resources/ResourceManager.h"
#include "engine/tasks/Bot.h"
#include "engine/tasks/Tweens.h"
#include "engine/tasks/WindowBots.h"

using namespace KEL;

namespace {

// Times and delays from data: a negative or non-finite number reads as 0,
// so no task runs backwards or forever.
float ReadSeconds(const pugi::xml_attribute& attr) {
    const float v = StringToFloat(attr.value());
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

}  // namespace

int32_t ParseShowType(const std::string& text) {
    static const char* const names[] = {"SH_MOMENTAL", "SH_FADE", "SH_MOVE_UP", "SH_MOVE_DOWN", "SH_MOVE_LEFT",
                                        "SH_MOVE_RIGHT"};
    // The index itself is the answer, so the names must stand in the order of the show type
    // values. The match is exact, and a text not in the list gives SH_OTHER.
    for (int32_t i = 0; i < 6; ++i) {
        if (text == names[i]) return i;
    }
    return SH_OTHER;
}

int32_t ParsePositionType(const std::string& text) {
    if (text == "POS_MIDDLE_SCREEN") return POS_MIDDLE_SCREEN;
    if (text == "POS_IN_PIX") return POS_IN_PIX;
    // This covers the fraction type and also a text that matches neither name, the empty one
    // included.
    return POS_SCREEN_FRACTION;
}

float WindowCanvasWidth() { return g_pAppSettings ? static_cast<float>(g_pAppSettings->width) : 1024.0f; }
float WindowCanvasHeight() { return g_pAppSettings ? static_cast<float>(g_pAppSettings->height) : 768.0f; }

// The transform lives on the heap and the widget root points to it, so moving it moves the whole
// tree.
KCWindow::KCWindow() : m_transform(std::make_unique<KS_TRANSFORM3_AUTO>()) {
    gui.root->transform->parent = m_transform.get();
    // Show and Hide hand the addresses of these two callbacks to their sleep tasks, so both must
    // be bound before the first of those calls.
    m_showDone.Bind<&KCWindow::OnShowDone>(this);
    m_hideDone.Bind<&KCWindow::OnHideDone>(this);
}

KCWindow::~KCWindow() {
    // Tasks refer to widgets and to the window transform: they go first.
    animationBots.Clear();
    windowBots.Clear();
    guiBots.Clear();
}

// ---- loading ------------------------------------------------------------------------

void KCWindow::ReadAttributes(const pugi::xml_node& e) {
    // The types are read ahead of the times and the position, because the conditions below depend
    // on them.
    if (pugi::xml_attribute a = e.attribute("_name")) name = a.value();
    if (pugi::xml_attribute a = e.attribute("_typeOpen")) openType = ParseShowType(a.value());
    if (pugi::xml_attribute a = e.attribute("_typeClose")) closeType = ParseShowType(a.value());
    if (pugi::xml_attribute a = e.attribute("_typePos")) positionType = ParsePositionType(a.value());
    // The show time serves for hiding too until "_timeHide" replaces it: a "_timeShow" of 0.5
    // alone gives 0.5 for both. With a momental open type the attribute is skipped and both times
    // stay as they were.
    if (pugi::xml_attribute a = e.attribute("_timeShow"); a && openType != SH_MOMENTAL) {
        showTime = ReadSeconds(a);
        hideTime = showTime;
    }
    if (pugi::xml_attribute a = e.attribute("_timeHide"); a && closeType != SH_MOMENTAL) hideTime = ReadSeconds(a);
    if (pugi::xml_attribute a = e.attribute("_delayHide")) hideDelay = ReadSeconds(a);
    if (pugi::xml_attribute a = e.attribute("_delayShow")) showDelay = ReadSeconds(a);
    if (pugi::xml_attribute a = e.attribute("_modal")) modal = IsTrueText(a.value());
    // With both spellings present "_layer" wins, as it is read last. A text that is no number
    // gives layer 0.
    for (const char* key : {"layer", "_layer"}) {
        if (pugi::xml_attribute a = e.attribute(key)) {
            unsigned value = 0;
            layer = ParseUInt(a.value(), value) ? value : 0u;
        }
    }
    // A middle-screen window ignores its position, since Layout places it at the factors 0.5 and
    // 0.5.
    if (pugi::xml_attribute a = e.attribute("_position"); a && positionType != POS_MIDDLE_SCREEN) {
        KS_VECTOR2 p;
        if (!p.Parse(a.value())) p = KS_VECTOR2();
        const float w = WindowCanvasWidth(), h = WindowCanvasHeight();
        if (positionType == POS_IN_PIX) {
            // The factors follow the pixel place, so the slides and the end
            // of a hide bring a pixel-placed window back to its own place.
            finalTransform.position = KS_VECTOR3(p.x, p.y, 0.0f);
            // On a canvas 1024 wide, pixel 256 becomes the factor 0.25. A canvas without width
            // gives 0 instead of a division by zero.
            finalTransform.auto_x = w > 0.0f ? p.x / w : 0.0f;
            finalTransform.auto_y = h > 0.0f ? p.y / h : 0.0f;
        } else {
            // Here the text holds the factors, and the pixels follow from them: 0.25 on a canvas
            // 1024 wide is 256.
            finalTransform.auto_x = p.x;
            finalTransform.auto_y = p.y;
            finalTransform.position = KS_VECTOR3(p.x * w, p.y * h, 0.0f);
        }
    }
}

void KCWindow::ReadBackground(const pugi::xml_node& node) {
    background = std::make_unique<G_SPRITE>(std::string(node.text().as_string()));
    if (pugi::xml_attribute a = node.attribute("START_COLOR")) backgroundStart.Parse(a.value());
    if (pugi::xml_attribute a = node.attribute("END_COLOR")) backgroundEnd.Parse(a.value());
    background->hotSpot = 4;  // HS_MID
    if (pugi::xml_attribute a = node.attribute("SIZE")) {
        KS_VECTOR2 size;
        // A size that does not parse or is not finite is dropped, and the sprite keeps the size it
        // has.
        if (size.Parse(a.value()) && std::isfinite(size.x) && std::isfinite(size.y)) background->SetSize(size.x, size.y);
    }
    background->ApplyHotSpot();
    // The start colour is the one Show begins from; Show runs it to the end colour and Hide runs
    // it back.
    background->SetColor(backgroundStart.ToARGB());
    background->Transform()->position = KS_VECTOR3(WindowCanvasWidth() * 0.5f, WindowCanvasHeight() * 0.5f, 0.0f);
}

int32_t KCWindow::Load(const pugi::xml_node& element) {
    // An empty node changes nothing and answers 0. Past this point the answer is 1, even if
    // sections are absent.
    if (!element) return 0;
    ReadAttributes(element);
    // The hook runs with the attributes read but before the widget tree is loaded; code that needs
    // the widgets belongs in OnGuiLoaded.
    OnLoad(element);
    if (pugi::xml_node g = element.child("GUI")) {
        gui.Load(g);
        OnGuiLoaded(g);
    }
    if (pugi::xml_node b = element.child("background")) ReadBackground(b);
    if (pugi::xml_node bots = element.child("bots")) {
        for (pugi::xml_node def : bots.children()) {
            // Comments and text between the elements are children as well and would otherwise
            // become empty definitions.
            if (def.type() != pugi::node_element) continue;
            KCPropertyMap map;
            map.LoadXml(def);
            // Definitions are only stored here. BuildWindowBots makes tasks from them at each
            // show, when the widgets they name are loaded.
            botDefinitions.push_back(std::move(map));
        }
    }
    if (pugi::xml_node s = element.child("sounds")) {
        // An id given twice keeps the later sound.
        for (pugi::xml_node item : s.children("item"))
            sounds[StringToInt(item.attribute("id").value())] = item.attribute("sound").value();
    }
    pugi::xml_node settings = element.child("settings");
    if (!settings) settings = element.child("SETTINGS");
    if (settings) OnSettings(settings);
    return 1;
}

// Factors and pixels are written together so that they cannot drift apart.
void KCWindow::PlaceAtFactors(KS_TRANSFORM3_AUTO& t, float fx, float fy) {
    t.auto_x = fx;
    t.auto_y = fy;
    t.position.x = fx * WindowCanvasWidth();
    t.position.y = fy * WindowCanvasHeight();
}

void KCWindow::Layout() {
    if (positionType == POS_MIDDLE_SCREEN) PlaceAtFactors(finalTransform, 0.5f, 0.5f);
    // A pixel or fraction window without "_position" rests at the origin.
    const float x = finalTransform.auto_x < 0.0f ? 0.0f : finalTransform.auto_x;
    // Negative factors count as 0 for the slides alone; the resting place in finalTransform keeps
    // them.
    const float y = finalTransform.auto_y < 0.0f ? 0.0f : finalTransform.auto_y;
    // Fades and momental shows start at the resting place itself. OnHideDone also returns the
    // window to showStart, so the next show begins there.
    showStart = finalTransform;
    // The names give the direction of travel, so a window moving up starts below its place. For a
    // centred window y is 0.5: it starts at 1.5, which is pixel 1152 on a canvas 768 high, and
    // rises to 384.
    switch (openType) {
        case SH_MOVE_UP: PlaceAtFactors(showStart, x, 3.0f * y); break;
        case SH_MOVE_DOWN: PlaceAtFactors(showStart, x, -y); break;
        case SH_MOVE_LEFT: PlaceAtFactors(showStart, 3.0f * x, y); break;
        case SH_MOVE_RIGHT: PlaceAtFactors(showStart, -x, y); break;
        default: break;
    }
    hideEnd = finalTransform;
    // Leaving carries on in the named direction, so the ends are the reverse of the starts above:
    // the same centred window moving up ends at the factor -0.5, pixel -384.
    switch (closeType) {
        case SH_MOVE_UP: PlaceAtFactors(hideEnd, x, -y); break;
        case SH_MOVE_DOWN: PlaceAtFactors(hideEnd, x, 3.0f * y); break;
        case SH_MOVE_LEFT: PlaceAtFactors(hideEnd, -x, y); break;
        case SH_MOVE_RIGHT: PlaceAtFactors(hideEnd, 3.0f * x, y); break;
        default: break;
    }
    *m_transform = showStart;
}

// ---- resources -------------------------------------------------------------------------

void KCWindow::Prepare() {
    // The flag pairs Prepare with Release, so a repeated call of either does not load or release
    // twice.
    if (prepared) return;
    prepared = true;
    gui.LoadResources();
    if (background) background->LoadResources();
    guiBots.Broadcast(kTaskLoadResources, KSTaskValue{}, 0);
    OnPrepared();
}

void KCWindow::Release() {
    // A pending close request is dropped even when there is nothing to release, so it cannot close
    // the window after a later show.
    closeRequested = false;
    if (!prepared) return;
    prepared = false;
    gui.ReleaseResources();
    if (background) background->ReleaseResources();
    guiBots.Broadcast(kTaskReleaseResources, KSTaskValue{}, 0);
    // The hook runs after the window has let go of its resources and before the collection, so
    // what the hook lets go can be collected too.
    OnClosed();
    if (g_pResourceManager) g_pResourceManager->CollectGarbage();
}

// ---- show and hide ---------------------------------------------------------------------

void KCWindow::ApplyFadeAlpha(float alpha) { gui.root->SetAlphaRecursive(alpha); }

void KCWindow::Show(KCShowMode mode) {
    // A window that is showing or shown ignores the call; one that is hiding turns back.
    if (shown && m_phase != Phase::Hiding) return;
    const bool wasHiding = m_phase == Phase::Hiding;
    // Dropping the tasks is safe from inside their own tick: the list
    // deletes them once that tick returns, and none is ticked again.
    animationBots.Clear();
    m_phase = Phase::Showing;
    OnShowBegin();
    Notify(onBeforeShow);
    if (m_phase != Phase::Showing) return;  // a callback hid the window again
    finished = false;
    shown = true;
    animating = true;
    m_parked = false;
    float t = showTime;
    const float d = showDelay;
    if (openType == SH_FADE && mode == KCShowMode::Animated) {
        // A fade-out cut short fades back in from where it was.
        const float from = wasHiding ? gui.root->alpha : 0.0f;
        // The starting alpha is applied at once, because the fade may first wait for its delay. A
        // hide stopped at alpha 0.4 goes on from 0.4 and still takes the full show time.
        ApplyFadeAlpha(from);
        animationBots.Add(NewTreeFade(t, from, 1.0f, d, *gui.root));
    } else {
        // A window last hidden by a fade must not come back invisible.
        if (gui.root->alpha != 1.0f) ApplyFadeAlpha(1.0f);
        // These cases have no movement: the window waits for the delay and is then put at its
        // place. Momental and immediate shows wait at -1000, -1000, while a slide with time 0
        // waits at its start. Setting t to 0 makes the closing sleep last just the delay.
        if (openType == SH_MOMENTAL || mode == KCShowMode::Immediate || t <= 0.0f) {
            if (openType == SH_MOMENTAL || mode == KCShowMode::Immediate) {
                m_transform->position = KS_VECTOR3(-1000.0f, -1000.0f, 0.0f);
                m_parked = true;
            }
            animationBots.Add(NewTransformSleepBot(m_transform.get(), d, finalTransform));
            t = 0.0f;
        } else {
            // Only the target is given, so a show that interrupts a slide out goes on from where
            // the window stands.
            animationBots.Add(new KC_BOT_MOVE(t, 0.0f, m_transform.get(), finalTransform.position.x,
                                              finalTransform.position.y, 0.0f, d));
        }
    }
    // Equal colours need no task, as the background would not change.
    if (background && backgroundStart != backgroundEnd) {
        background->SetColor(backgroundStart.ToARGB());
        animationBots.Add(NewColorBot(&background->mesh, t, d, backgroundEnd.ToARGB()));
    }
    // This sleep ends the show: a delay of 0.2 and a time of 0.5 call OnShowDone after 0.7
    // seconds. It must cover the tasks above, because OnShowDone brings them to their end state.
    animationBots.Add(new KC_BOT_SLEEP(d + t, nullptr, &m_showDone));
    BuildWindowBots();
    OnShowStarted();
    Notify(onShowStarted);
}

void KCWindow::Hide(KCShowMode mode) {
    // Hiding a hidden window does nothing. A hide under way ignores another animated call, but an
    // immediate one replaces it.
    if (!shown) return;
    if (m_phase == Phase::Hiding && mode != KCShowMode::Immediate) return;
    const bool wasShowing = m_phase == Phase::Showing;
    m_phase = Phase::Hiding;
    OnHideBegin();
    Notify(onBeforeHide);
    if (m_phase != Phase::Hiding) return;  // a callback showed the window again
    animating = true;
    // The show (or an earlier hide) ends here: its tasks go, so its end
    // never fires, and the hide runs from where it left the window.
    animationBots.Clear();
    if (m_parked) {
        // Never seen yet: it leaves from the place it was to reach.
        *m_transform = finalTransform;
        m_parked = false;
    }
    float t = hideTime;
    const float d = hideDelay;
    if (closeType == SH_FADE && mode == KCShowMode::Animated) {
        // A show cut short fades out from the alpha it had reached, without a jump to full.
        const float from = wasShowing ? gui.root->alpha : 1.0f;
        animationBots.Add(NewTreeFade(t, from, 0.0f, d, *gui.root));
    } else if (closeType == SH_MOMENTAL || mode == KCShowMode::Immediate || t <= 0.0f) {
        // An immediate hide still waits for the hide delay before it jumps to its end.
        animationBots.Add(NewTransformSleepBot(m_transform.get(), d, hideEnd));
        t = 0.0f;
    } else {
        animationBots.Add(
            new KC_BOT_MOVE(t, 0.0f, m_transform.get(), hideEnd.position.x, hideEnd.position.y, 0.0f, d));
    }
    if (background && backgroundStart != backgroundEnd) {
        // The background runs the other way here, from the end colour back to the start colour.
        background->SetColor(backgroundEnd.ToARGB());
        animationBots.Add(NewColorBot(&background->mesh, t, d, backgroundStart.ToARGB()));
    }
    animationBots.Add(new KC_BOT_SLEEP(d + t, nullptr, &m_hideDone));
    OnHideStarted();
    Notify(onHideStarted);
}

void KCWindow::OnShowDone() {
    // An end that arrives after the phase has changed is ignored.
    if (m_phase != Phase::Showing) return;
    m_phase = Phase::Shown;
    animating = false;
    m_parked = false;
    // Every show task at its end state now, even one a frame behind.
    animationBots.Broadcast(kTaskFinish, KSTaskValue{}, 0);
    OnShown();
    Notify(onShown);
}

void KCWindow::OnHideDone() {
    if (m_phase != Phase::Hiding) return;
    animationBots.Broadcast(kTaskFinish, KSTaskValue{}, 0);
    // The state is settled before OnHidden and onHidden run, so a callback finds the window hidden
    // and can show it again; that Show clears finished, and Update then carries on.
    m_phase = Phase::Idle;
    finished = true;
    animating = false;
    shown = false;
    *m_transform = showStart;
    OnHidden();
    Notify(onHidden);
    // Pictures that only this window showed leave the device once the frame
    // after it has shown without them.
    if (g_pRender) g_pRender->DropPicturesNotInNextFrame();
    // A callback may have shown the window again; the release then waits
    // for the end of the next hide.
    if (closeRequested && prepared && m_phase == Phase::Idle) Release();
}

void KCWindow::BuildWindowBots() {
    // Tasks from the last show go first, otherwise a second show would run each of them twice.
    windowBots.Clear();
    for (const KCPropertyMap& def : botDefinitions) {
        const std::string& type = def.GetString("type");
        if (type == "show" || type == "hide") {
            // Fades may name several widgets: "3|7" makes one task for widget 3 and one for 7. The
            // other types name a single widget.
            for (const std::string& piece : SplitString(def.GetString("gui"), '|')) {
                KC_GUI_OBJECT* w = FindWidget(StringToInt(piece));
                if (!w) continue;  // no widget of that id: nothing to fade
                windowBots.Add(type == "show" ? CreateBotGuiShow(def, w) : CreateBotGuiHide(def, w));
            }
            continue;
        }
        KC_GUI_OBJECT* w = FindWidget(def.GetInt("gui"));
        if (!w) continue;
        if (type == "move") {
            windowBots.Add(CreateBotMove(def, w->transform));
        } else if (type == "move_loop") {
            windowBots.Add(CreateBotMoveLoop(def, w->transform));
        } else if (type == "animation") {
            // An animation needs an image widget that has one; for other widgets the definition is
            // passed over.
            if (auto* image = dynamic_cast<KC_GUI_IMAGE*>(w); image && image->animation)
                windowBots.Add(CreateBotAnimation(def, image->animation.get()));
        }
    }
}

// ---- frame -----------------------------------------------------------------------------

int32_t KCWindow::Update() {
    if (finished) return kFinished;
    // Ticking can end a hide through OnHideDone, which sets finished. The second check below then
    // keeps OnTick and the GUI tasks from running for a window that has just closed.
    windowBots.Tick();
    animationBots.Tick();
    gui.lastEvent = gui.root->DispatchUpdate();
    if (finished) return kFinished;
    OnTick();
    guiBots.Tick();
    secondAccumulator += g_EngineHooks.frameStep.load();
    // The sum restarts at 0 and the rest is dropped: 0.9 plus a step of 0.3 gives one call of
    // OnSecond and leaves 0, not 0.2.
    if (secondAccumulator >= 1.0f) {
        OnSecond();
        secondAccumulator = 0.0f;
    }
    return kRunning;
}

void KCWindow::Render() {
    // Drawn from back to front: background, widgets, then the GUI tasks, which therefore lie over
    // the widgets.
    if (background) background->Draw();
    gui.Draw();
    guiBots.Draw();
    OnAfterRender();
}

// ---- input -----------------------------------------------------------------------------

int32_t KCWindow::OnPointerDown(int32_t button) {
    if (animating) return KEL::kResultStop;
    KCGuiEvent* e = gui.root->DispatchPointerDown();
    currentEvent = e;
    // Tasks hear the press even when a widget took it, but the widget decides the answer: 1 with
    // an event, kResultStop if only a task took it, 0 otherwise.
    const int32_t tasks = guiBots.Broadcast(kTaskPointerDown, KSTaskValue{}, button);
    if (e && e->type == static_cast<int32_t>(KCGuiEventType::Click)) OnCommand(e->id);
    if (e) return 1;
    return tasks == KEL::kResultStop ? KEL::kResultStop : 0;
}

KCGuiEvent* KCWindow::OnPointerUp(int32_t button) {
    if (animating) return nullptr;
    KCGuiEvent* e = gui.root->DispatchPointerUp();
    currentEvent = e;
    const int32_t tasks = guiBots.Broadcast(kTaskPointerUp, KSTaskValue{}, button);
    if (e && e->type == static_cast<int32_t>(KCGuiEventType::Click)) {
        // The id is copied before the handlers run, so none of the calls below reads the event
        // again. The sound comes first, then the window's own command, then the outside callback.
        const int32_t id = e->id;
        if (onClickSound.function) onClickSound.function(onClickSound.user, GetClickSound(id));
        OnCommand(id);
        if (onClick.function) onClick.function(onClick.user, id);
    }
    // Callers test for null, so a release taken by a task alone, such as a click on a grid item,
    // answers with this stand-by event.
    if (!e && tasks == KEL::kResultStop) return &m_takenByTask;
    return e;
}

KCGuiEvent* KCWindow::OnPointerMove() {
    if (animating) return nullptr;
    // Moves reach the tasks before the widgets, the reverse of presses and releases.
    const int32_t tasks = guiBots.Broadcast(kTaskPointerMove, KSTaskValue{}, 0);
    KCGuiEvent* e = gui.root->DispatchPointerMove();
    currentEvent = e;
    if (!e && tasks == KEL::kResultStop) return &m_takenByTask;
    return e;
}

std::string KCWindow::GetClickSound(int32_t id) const {
    auto it = sounds.find(id);
    // An id without a sound gives an empty string, which the click sound callback receives as it
    // is.
    return it == sounds.end() ? std::string() : it->second;
}

KC_GUI_OBJECT* KCWindow::FindWidget(int32_t id) const { return gui.root->FindById(id); }
