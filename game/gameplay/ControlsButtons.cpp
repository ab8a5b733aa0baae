// The hint, pause and shop buttons.

#include <tuple>

#include "engine/core/Callback.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/resources/SoundBank.h"
#include "engine/tasks/Tweens.h"
#include "game/gameplay/Controls.h"
#include "game/gameplay/SoundNames.h"

namespace {

constexpr int32_t kLeftButton = 1;
// The count picture is five equal frames side by side; the 0.2 steps in SetCount are one fifth and
// must change with this number.
constexpr int kStripFrames = 5;
constexpr uint32_t kOpaque = 0xFFFFFFFFu;
constexpr uint32_t kTransparent = 0x00FFFFFFu;

bool IsClick(const KEL::KCGuiEvent* event) {
    return event && event->type == int32_t(KEL::KCGuiEventType::Click);
}

}  // namespace

// ---- hint ------------------------------------------------------------------------

gcControl_ButtonHint::gcControl_ButtonHint(const gcControlServices& services, gcGameplay* level, HintFunction hint)
    : gcControl_Base("hint", services), m_level(level), m_hint(std::move(hint)) {
    // The binding stores this object's address, and the slide-out of a spend is later given the
    // address of m_done, so both must stay in place while that task lives.
    std::tie(m_done.userValue, m_done.function) =
        KCBindMember<KCCallback::Function, &gcControl_ButtonHint::OnHiddenForHint>(this);
    m_button.Transform()->parent = &m_transform;
    m_picture.Transform()->parent = &m_transform;
}

gcControl_ButtonHint::~gcControl_ButtonHint() { m_tasks.Clear(); }

bool gcControl_ButtonHint::Load() {
    return ReadFile("hint_button", [this](const pugi::xml_node& root) {
        LoadBase(root);
        m_speed = root.attribute("speed") ? StringToFloat(root.attribute("speed").value()) : 1.0f;
        m_picture.LoadXml(root.child("hint"));
        if (pugi::xml_node sprite = root.child("button_sprite")) {
            m_button.LoadXml(sprite);
            const KEL::KS_VECTOR3& p = m_button.Transform()->position;
            // Both places start out equal; LoadResources moves the hidden one by the button's
            // height once the texture is there.
            m_shown = m_hidden = KEL::KS_VECTOR2(p.x, p.y);
        }
        m_button.Transform()->parent = &m_transform;
        m_picture.Transform()->parent = &m_transform;
        return true;
    });
}

void gcControl_ButtonHint::Render() {
    if (!m_visible || m_count == 0) return;
    gcControl_Base::Render();
    m_picture.Draw();
    m_button.Draw();
}

int32_t gcControl_ButtonHint::Update() {
    m_tasks.Tick();
    return 0;
}

int32_t gcControl_ButtonHint::OnPointerDown(int32_t button) {
    // Hide(true) blocks the button at once, so further presses during the slide answer 0 and one
    // slide spends one hint.
    if (m_blocked || m_count == 0 || button != kLeftButton || !m_button.HitTest()) return 0;
    if (m_services.sounds) m_services.sounds->PlaySound(gcSoundName::Hint);
    Hide(true);
    return KEL::kResultStop;
}

void gcControl_ButtonHint::LoadResources() {
    if (m_resourcesLoaded) return;
    gcControl_Base::LoadResources();
    // Starting again from the shown place keeps a second load from adding the height twice.
    m_hidden.y = m_shown.y;
    m_picture.LoadResources();
    m_button.LoadResources();
    // One frame of the strip, centred on its place. Without its picture the
    // button keeps no size, so nothing can hit it.
    if (m_button.HasTexture()) {
        m_button.hotSpot = 4;  // HS_MID
        m_button.SetSize(float(KEL::GfxTextureWidth(m_button.Texture())) / float(kStripFrames), m_button.height);
        m_hidden.y += m_button.height;
    }
    // A count may have been set before the height was known, so the slide is started again with
    // the final hidden place.
    if (m_count == 0)
        Hide(false);
    else
        Show();
}

void gcControl_ButtonHint::ReleaseResources() {
    gcControl_Base::ReleaseResources();
    m_button.ReleaseResources();
    m_picture.ReleaseResources();
}

void gcControl_ButtonHint::SetCount(int32_t count) {
    m_count = count;
    // Seven hints give column 2 and row 1: u runs from 0.4 to 0.6 and v from 1 to 2. A negative
    // count takes the frame of 0 but still slides in, as only exactly 0 hides the button.
    const int32_t shown = count < 0 ? 0 : count;
    const float u = float(shown % kStripFrames) * 0.2f;
    const float v = float(shown / kStripFrames);
    if (m_button.mesh.vertexCount >= 4) m_button.mesh.SetQuadTexels(u, v, u + 0.2f, v + 1.0f);
    if (count == 0)
        Hide(false);
    else
        Show();
}

void gcControl_ButtonHint::SetBlocked(bool blocked) {
    // The mark is cleared on every call, so a block carries it only when Hide(false) sets it
    // afterwards, and Show lifts no block without it.
    m_blockedByHide = false;
    gcControl_Base::SetBlocked(blocked);
}

void gcControl_ButtonHint::Show() {
    if (m_blockedByHide) SetBlocked(false);
    m_tasks.Add(new KEL::KC_BOT_COLOR(m_speed, &m_picture.mesh, kOpaque));
    m_tasks.Add(new KEL::KC_BOT_MOVE(m_speed, 0.0f, m_button.Transform(), m_shown.x, m_shown.y, 0.0f));
}

void gcControl_ButtonHint::Hide(bool spend) {
    SetBlocked(true);
    m_tasks.Add(new KEL::KC_BOT_COLOR(m_speed, &m_picture.mesh, kTransparent));
    auto* move = new KEL::KC_BOT_MOVE(m_speed, 0.0f, m_button.Transform(), m_hidden.x, m_hidden.y, 0.0f);
    // A spend reports back through m_done when the slide ends. The other hide sets the mark
    // instead, and must do so after SetBlocked, which clears it.
    if (spend)
        move->OnMessage(KEL::kTaskSetCallback, KEL::KSTaskValue{}, reinterpret_cast<std::intptr_t>(&m_done));
    else
        m_blockedByHide = true;
    m_tasks.Add(move);
}

// The hint function may call SetCount and so start the slide back in, but Show does not lift the
// block of a spend; that happens here. After the last hint this also removes the block SetCount(0)
// has just set, and presses are then refused because the count is 0.
int32_t gcControl_ButtonHint::OnHiddenForHint() {
    if (m_hint) m_hint(m_level);
    SetBlocked(false);
    return 0;
}

// ---- push-button controls ---------------------------------------------------------

gcControl_WidgetButton::~gcControl_WidgetButton() = default;

// The old button gives its resources back before it is destroyed. A widget of another type stays
// with the unique_ptr and is deleted on return; only a push button is released from it and taken
// over.
void gcControl_WidgetButton::ReadButton(const pugi::xml_node& element) {
    if (m_button) m_button->ReleaseResourcesTree();
    m_button.reset();
    std::unique_ptr<KEL::KC_GUI_OBJECT> widget = KEL::CreateWidget(element);
    auto* button = dynamic_cast<KEL::KC_GUI_BUTTON5*>(widget.get());
    if (!button) return;
    widget.release();
    button->transform->parent = &m_transform;
    m_button.reset(button);
}

// The flag is tested before the base call because that call sets it; tested afterwards, the button
// would be left unloaded.
void gcControl_WidgetButton::LoadButtonResources() {
    if (m_resourcesLoaded) return;
    gcControl_Base::LoadResources();
    if (m_button) m_button->LoadResourcesTree();
}

void gcControl_WidgetButton::ReleaseResources() {
    gcControl_Base::ReleaseResources();
    if (m_button) m_button->ReleaseResourcesTree();
}

// ---- pause -----------------------------------------------------------------------

gcControl_ButtonPause::gcControl_ButtonPause(const gcControlServices& services)
    : gcControl_WidgetButton("pause", services) {}

bool gcControl_ButtonPause::Load() {
    // Success depends on the BUTTON5 element alone: without a file reader or without the element
    // the answer is false and an existing button stays.
    bool found = false;
    ReadFile("pause_button", [this, &found](const pugi::xml_node& root) {
        LoadBase(root);
        const pugi::xml_node element = root.child("BUTTON5");
        found = bool(element);
        if (found) ReadButton(element);
        return found;
    });
    return found;
}

void gcControl_ButtonPause::Render() {
    if (m_button) m_button->DrawTree();
}

int32_t gcControl_ButtonPause::Update() {
    if (m_button) m_button->DispatchUpdate();
    return 0;
}

int32_t gcControl_ButtonPause::OnPointerMove() {
    if (m_button) m_button->DispatchPointerMove();
    return 0;
}

int32_t gcControl_ButtonPause::OnPointerDown(int32_t button) {
    if (!m_button || button != kLeftButton) return 0;
    return m_button->DispatchPointerDown() ? KEL::kResultStop : 0;
}

int32_t gcControl_ButtonPause::OnPointerUp(int32_t button) {
    if (!m_button || button != kLeftButton || !IsClick(m_button->DispatchPointerUp())) return 0;
    if (m_services.windows) m_services.windows->Open(kMenuWindow);
    return KEL::kResultStop;
}

// ---- shop ------------------------------------------------------------------------

gcControl_ButtonStore::gcControl_ButtonStore(const gcControlServices& services)
    : gcControl_WidgetButton("store", services) {}

gcControl_ButtonStore::~gcControl_ButtonStore() { m_tasks.Clear(); }

bool gcControl_ButtonStore::Load() {
    return ReadFile("store_button", [this](const pugi::xml_node& root) {
        LoadBase(root);
        m_speed = root.attribute("speed") ? StringToFloat(root.attribute("speed").value()) : 1.0f;
        if (pugi::xml_node element = root.child("BUTTON5")) {
            m_tasks.Clear();  // the slides of a former button point at it
            ReadButton(element);
            if (m_button) {
                const KEL::KS_VECTOR3& p = m_button->transform->position;
                m_shown = m_hidden = KEL::KS_VECTOR2(p.x, p.y);
            }
        }
        return true;
    });
}

void gcControl_ButtonStore::Render() {
    // The reverse of the hint button: it is drawn only at count 0, so it vanishes as soon as hints
    // arrive, before the slide out has ended.
    if (!m_visible || m_count != 0) return;
    gcControl_Base::Render();
    if (m_button) m_button->DrawTree();
}

int32_t gcControl_ButtonStore::Update() {
    m_tasks.Tick();
    return 0;
}

int32_t gcControl_ButtonStore::OnPointerMove() {
    if (Reactive()) m_button->DispatchPointerMove();
    return 0;
}

int32_t gcControl_ButtonStore::OnPointerUp(int32_t /*button*/) {
    if (Reactive()) m_button->DispatchPointerUp();
    return 0;
}

int32_t gcControl_ButtonStore::OnPointerDown(int32_t button) {
    if (!Reactive() || button != kLeftButton || !m_button->DispatchPointerDown()) return 0;
    // The shop opens on the press.
    gcControlWindows* windows = m_services.windows;
    // With no window service, or no window of that name, the press counts as not taken.
    return windows && windows->Open(kShopWindow) ? KEL::kResultStop : 0;
}

void gcControl_ButtonStore::LoadResources() {
    if (m_resourcesLoaded) return;
    LoadButtonResources();
    m_hidden.y = m_shown.y;
    // The y distance between vertices 0 and 2 is the height: from 10 to 74, the hidden place lies
    // 64 beyond the shown one.
    if (m_button && m_button->mesh && m_button->mesh->vertexCount >= 4)
        m_hidden.y += m_button->mesh->vertices[2].y - m_button->mesh->vertices[0].y;
    if (m_count == 0)
        Show();
    else
        Hide();
}

void gcControl_ButtonStore::SetCount(uint32_t count) {
    m_count = count;
    if (count == 0)
        Show();
    else
        Hide();
}

// Without a button nothing is queued. Both places share the same x, so the slide runs along y
// only.
void gcControl_ButtonStore::SlideTo(const KEL::KS_VECTOR2& to) {
    if (m_button) m_tasks.Add(new KEL::KC_BOT_MOVE(m_speed, 0.0f, m_button->transform, to.x, to.y, 0.0f));
}

void gcControl_ButtonStore::Show() { SlideTo(m_shown); }

void gcControl_ButtonStore::Hide() { SlideTo(m_hidden); }
