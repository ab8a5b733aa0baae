/*
 * Runs a nonogram level from loading to closing and passes frames, pointer input and text commands
 * on to the board, the ambient panels, the controls and the bonus effects. LoadSettings and
 * LoadEffects fill the values and animations that levels share, LoadLevel reads one level on top
 * of them, and LoadResources then loads what both have named. m_running and m_paused gate updates
 * and input, while m_inputLocked only holds back presses, releases and the board's share of moves.
 * Results of opening cells come back as bus events, and ResetLevelState empties the per-level
 * state before another level may start.
 */
#include "game/gameplay/Gameplay.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "engine/runtime/FatalError.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/core/Property.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/platform/Input.h"
#include "engine/core/Assert.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SoundBank.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"

namespace {

// Colour the hint animation carries while no hint is in flight; the constructor, LoadEffects and
// ClearFlights all put it back.
constexpr uint32_t kHintHidden = 0x00FFFFFFu;

float FrameStep() { return g_EngineHooks.frameStep.load(); }

// A whole decimal number (sign allowed) in the int32 range, nothing else.
bool ParseWholeNumber(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so a stale error would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The end pointer must reach the terminator: "12" passes, while "12a" stops at the "a" and is
    // refused.
    if (errno != 0 || !end || *end != '\0' || end == text.c_str()) return false;
    // Needed where long is wider than 32 bits: there "2147483648" parses without an error and
    // would be cut short by the cast below.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = int32_t(value);
    return true;
}

}  // namespace

gcGameplay::gcGameplay(const gcGameplayServices& services)
    : m_services(services),
      m_inApp(services.inAppMode),
      m_board(services.bus, &m_settings),
      m_ambient(&m_settings, services.bus),
      m_bonuses(&m_ambient.MoneyCounter()) {
    // The board reads its own gameplay files through this object, so a file it cannot get ends in
    // the same fatal path, with progress saved first.
    m_board.SetFileReader([this](const std::string& key, const std::function<bool(const pugi::xml_node&)>& read) {
        return ReadGameplayFile(key, read);
    });
    m_board.SetTaskFactory(&m_botFactory);
    m_hintAnimation.SetColor(kHintHidden);
    RegisterHandler<&gcGameplay::OnCellOpenedRight>(gcEventId::CellOpenedRight, this);
    RegisterHandler<&gcGameplay::OnCellOpenedWrong>(gcEventId::CellOpenedWrong, this);
    RegisterHandler<&gcGameplay::OnOpenFinishedRight>(gcEventId::OpenFinishedRight, this);
    RegisterHandler<&gcGameplay::OnOpenFinishedWrong>(gcEventId::OpenFinishedWrong, this);
    RegisterHandler<&gcGameplay::OnOpenUndone>(gcEventId::OpenUndone, this);
    // After the board and the frame: on cell events they react first.
    // Required wiring: the board, the clues and the controls talk through it.
    // The guards on the bus below only keep a release build going.
    if (VANTOR_ASSERT(m_services.bus, "the level in play is given the event bus")) m_services.bus->AddListener(this);
}

gcGameplay::~gcGameplay() {
    // Both lists are emptied in the destructor body, while the members are still alive, rather
    // than during member destruction.
    m_effects.Clear();
    m_tasks.Clear();
}

// Null selects the built-in null controls, so calls through m_controls need no check of their own.
// The caller keeps ownership.
void gcGameplay::SetControls(gcGameplayControls* controls) { m_controls = controls ? controls : &m_nullControls; }

void gcGameplay::FatalLoading(const std::string& name) {
    // The progress made so far outlives the loading error.
    if (m_services.host) m_services.host->SaveBeforeFatalError();
    FatalLoadError(name);
}

// Looks the key up in the gameplay file list, opens the document it names and hands its root node
// to the callback, whose result is returned. The code after the check dereferences the document,
// so it counts on FatalLoading not coming back.
bool gcGameplay::ReadGameplayFile(const std::string& key, const std::function<bool(const pugi::xml_node&)>& read) {
    const std::string name = m_services.gameplayFiles ? m_services.gameplayFiles->GetString(key) : std::string();
    KCDocumentRef doc = ResourceDocument(name);
    if (!doc) FatalLoading("gameplay." + key);
    return read(doc->document_element());
}

// Fills m_base, the defaults shared by all levels; a missing attribute reads as 0. LoadLevel
// copies m_base into m_level again, so per-level changes do not leak into the next level.
void gcGameplay::LoadSettings() {
    ReadGameplayFile("settings", [this](const pugi::xml_node& node) {
        m_base.sunimeOne = int32_t(std::strtol(node.attribute("sunime_one").as_string("0"), nullptr, 10));
        m_base.sunimeBonus = int32_t(std::strtol(node.attribute("sunime_bonus").as_string("0"), nullptr, 10));
        m_base.maxHints = int32_t(std::strtoul(node.attribute("max_hints").as_string("0"), nullptr, 10));
        return true;
    });
    m_level = m_base;
}

void gcGameplay::LoadEffects() {
    ReadGameplayFile("effects", [this](const pugi::xml_node& node) {
        for (pugi::xml_node a : node.child("animations").children()) {
            if (a.type() != pugi::node_element) continue;
            // Entries are keyed by name, so a second animation with the same name loads into the
            // existing entry instead of adding one.
            KEL::G_ANIMATION& animation = m_settings.animations[a.attribute("name").as_string()];
            animation.LoadXml(a);
            animation.LoadResources();
        }
        if (pugi::xml_node font = node.child("font_selected")) {
            if (m_services.fonts) m_settings.fontSelected.Load(font, *m_services.fonts);
        }
        m_settings.effects.LoadXml(node.child("settings"));
        if (pugi::xml_node fly = node.child("hint_fly")) {
            m_hasHintFly = true;
            m_deflection1 = fly.attribute("deflection1").as_int(0);
            m_deflection2 = fly.attribute("deflection2").as_int(0);
            m_hintSpeed = fly.attribute("speed").as_float(0.0f);
            m_finishParticles.LoadXml(fly.child("particles_finish"));
            m_followParticles.LoadXml(fly.child("particles_follow"));
        }
        // Has to follow the animations loop, because the bonus prototype is given the "money"
        // animation found there.
        if (pugi::xml_node bonus = node.child("bonus_effect"))
            m_bonuses.LoadPrototype(bonus, m_settings.FindAnimation("money"), m_services.fonts, m_services.strings);
        return true;
    });
    // The copy overwrites the whole animation, including the hidden colour set in the constructor,
    // so the idle state is set again below.
    if (const KEL::G_ANIMATION* hint = m_settings.FindAnimation("hint")) m_hintAnimation = *hint;
    m_hintAnimation.playing = false;
    m_hintAnimation.SetColor(kHintHidden);
}

bool gcGameplay::Tutorial() const { return m_services.host && m_services.host->IsTutorialPack(); }

KCPropertyMap* gcGameplay::Statistics() const {
    return m_services.host ? m_services.host->PlayerStatistics() : nullptr;
}

void gcGameplay::AddStat(const std::string& key, int32_t n) {
    if (m_services.host) m_services.host->AddPlayerStat(key, n);
}

void gcGameplay::ResetStat(const std::string& key) {
    if (m_services.host) m_services.host->ResetPlayerStat(key);
}

// Gives 0 without a host or without player items, so callers can use the result directly as a
// limit or an amount to add.
int32_t gcGameplay::ItemCount(const std::string& item) const {
    KCPropertyMap* items = m_services.host ? m_services.host->PlayerItems() : nullptr;
    return items ? items->GetInt(item) : 0;
}

void gcGameplay::SetHintCount() { m_controls->SetHintCount(m_hints); }

// The ambient part keeps its own lock flag; change the lock through here so that the two stay
// equal.
void gcGameplay::SetInputLocked(bool locked) {
    m_inputLocked = locked;
    m_ambient.SetInputLocked(locked);
}

void gcGameplay::PlaySound(const std::string& name) {
    if (m_services.sounds) m_services.sounds->PlaySound(name);
}

// Closes the level in play, then reads the settings, the board and the ambient part, and only then
// marks the level as running. Returns false when there are no player items or a part refuses its
// data; a missing document or an impossible board size takes the fatal path instead. Textures and
// other resources are left to LoadResources, which has to come afterwards.
bool gcGameplay::LoadLevel(const std::string& name) {
    if (!m_levelName.empty()) CloseLevel();
    m_finished = false;
    SetInputLocked(false);
    // Past this check the host is known to exist, which is why the calls further down use it
    // without testing it.
    if (!m_services.host || !m_services.host->PlayerItems()) return false;

    KCDocumentRef doc = ResourceDocument(name);
    if (!doc) FatalLoading(name);
    m_levelName = name;
    // Drops what the last level changed, such as a limit set by the "max_hint" command.
    m_level = m_base;
    const pugi::xml_node root = doc->document_element();
    const gcLevelSettings::ReadResult read = m_settings.Read(root.child("settings"));
    if (read == gcLevelSettings::ReadResult::OutOfRange) {
        // A board no screen can show is a damaged level: it would open as an
        // empty screen that can be neither played nor won.
        ErrorLine("level \"%s\": %s", EscapedForLine(name).c_str(), m_settings.SizeFault().c_str());
        FatalLoading(name);
    }
    // The order matters: the board works from m_settings, so the settings must be read first. The
    // chain stops at the first failure, and the ambient file is not opened for a board that did
    // not load.
    const bool loaded = read == gcLevelSettings::ReadResult::Loaded && m_board.Load(root.child("gElements")) &&
                        ReadGameplayFile("ambient", [this](const pugi::xml_node& node) {
                            return m_ambient.Load(node, m_services.fonts);
                        });
    if (!loaded) {
        // Empties a board that may be partly filled. Clearing the name as well keeps the next
        // LoadLevel from trying to close a level that never ran.
        m_board.Clear();
        m_levelName.clear();
        return false;
    }

    // A pack without a background shows none.
    m_background.SetTextureName(m_services.host->PackBackground());
    // The limit is the number of "error" items the player owns. It goes into m_base too, so a
    // later copy of the defaults carries the same value.
    m_level.errorLimit = m_base.errorLimit = ItemCount("error");
    m_ambient.ErrorPanel().limit = m_level.errorLimit;
    m_ambient.ErrorPanel().countsErrors = !Tutorial();
    // Adds to m_hints, which ResetLevelState has set to 0 when an earlier level ended; in-app mode
    // adds nothing.
    if (!m_inApp) m_hints += ItemCount("hint_start");
    SetHintCount();
    for (const char* control : {"hint", "store", "reset_selection"})
        m_controls->OnCommand({control, "visible", "true"});
    // Set before LevelStarted is posted and before FollowPointer, which returns at once when no
    // level is running.
    m_running = true;
    m_paused = false;
    doc.Reset();

    // Counts this start. A level at 0 becomes 1 and can earn through "add_money"; a restart comes
    // through here again, makes it 2 and ends that.
    if (KCPropertyMap* level = m_services.host->CurrentLevel())
        level->SetInt("play_count", level->GetInt("play_count") + 1);
    if (Tutorial()) m_board.OnCommand({"is_block", "true"});
    if (m_services.bus) m_services.bus->Post(gcEventId::LevelStarted);
    // The new board starts from the pointer where it is, not where the last
    // board's drag ended.
    FollowPointer();
    return true;
}

// Ends the level and tells the host, which Restart deliberately does not do. Returns false when no
// level was running.
bool gcGameplay::CloseLevel() {
    if (!m_running) return false;
    ResetLevelState();
    if (m_services.host) m_services.host->TutorialLevelClosed();
    return true;
}

void gcGameplay::ClearFlights() {
    // Whatever was flying belongs to the level that ends: the hint's target
    // and the coins' counter are gone with it.
    m_effects.Clear();
    m_hintAnimation.playing = false;
    m_hintAnimation.SetColor(kHintHidden);
    for (KEL::G_PARTICLES* p : {&m_finishParticles, &m_followParticles}) {
        // Emission stops before the live particles are killed, so no new ones replace them.
        p->system.emitting = false;
        p->system.KillAll();
    }
    m_bonuses.Clear();
}

// Puts the per-level state back to empty and does nothing when no level is running, so a repeated
// call is harmless. Resources stay loaded; ReleaseResources is a separate step.
void gcGameplay::ResetLevelState() {
    if (!m_running) return;
    m_running = false;
    m_levelName.clear();
    m_errors = m_levelMoney = m_hintsUsed = m_hints = m_hintsGranted = 0;
    m_levelTime = 0.0f;
    m_board.Clear();
    m_ambient.ResetLevel();
    // Set directly, without a BoardLeft event. If the pointer is over the next board,
    // FollowPointer then sees a change and posts BoardEntered.
    m_pointerOverBoard = false;
    m_tasks.Clear();
    ClearFlights();
    SetInputLocked(false);
}

void gcGameplay::Restart() {
    // A copy is needed because ResetLevelState clears m_levelName before LoadLevel uses the name.
    const std::string name = m_levelName;
    ResetLevelState();
    ReleaseResources();
    LoadLevel(name);
    LoadResources();
    if (m_services.host) m_services.host->TutorialRestarted();
}

// Call after LoadLevel, which sets the background's texture name and the level settings used here.
// ReleaseResources is the counterpart, so a resource added to one belongs in the other as well.
void gcGameplay::LoadResources() {
    if (!m_background.textureName.empty()) {
        m_background.LoadResources();
        if (KEL::KS_TRANSFORM3* t = m_background.Transform()) t->position = KEL::KS_VECTOR3(0.0f, 0.0f, 0.0f);
        m_background.SetHotSpot(0.0f, 0.0f, ParseHotSpot("HS_UL"));
    }
    m_ambient.LoadResources();
    m_controls->LoadResources();
    m_settings.block.LoadResources();
    m_settings.selectionYes.LoadResources();
    m_settings.selectionNo.LoadResources();
    m_board.LoadResources(m_services.fonts);
    m_finishParticles.LoadResources();
    m_followParticles.LoadResources();
    m_hintAnimation.LoadResources();
    m_bonuses.LoadResources();
}

void gcGameplay::ReleaseResources() {
    m_background.ReleaseResources();
    m_ambient.ReleaseResources();
    m_controls->ReleaseResources();
    m_settings.block.ReleaseResources();
    m_settings.selectionYes.ReleaseResources();
    m_settings.selectionNo.ReleaseResources();
    m_board.ReleaseResources();
    m_finishParticles.ReleaseResources();
    m_followParticles.ReleaseResources();
    m_hintAnimation.ReleaseResources();
    m_bonuses.ReleaseResources();
}

// Tasks in m_tasks tick even while the level is paused or not running; the rest waits. Returns -1
// for a frame in which the level stood still and 0 for one in which it moved on, and m_levelTime
// grows only in the latter.
int32_t gcGameplay::Update() {
    m_tasks.Tick();
    if (!m_running || m_paused) return -1;
    m_levelTime += FrameStep();
    m_ambient.Update();
    m_controls->Update();
    m_board.Update();
    m_effects.Update();
    m_finishParticles.system.Update();
    m_followParticles.system.Update();
    if (m_hintAnimation.playing) m_hintAnimation.Advance();
    m_bonuses.Update();
    return 0;
}

// Draws back to front, so the order of calls decides what covers what. A paused level is still
// drawn, only not advanced.
void gcGameplay::Render() {
    if (!m_running) return;
    if (!m_background.textureName.empty()) m_background.Draw();
    m_ambient.Render();
    m_board.Render();
    m_ambient.RenderOverBoard();
    m_controls->Render();
    // Both particle systems are drawn only while the hint animation plays. The trail is moved to
    // the hint's position just before it is drawn, so it matches the picture of this frame.
    if (m_hintAnimation.playing) {
        m_hintAnimation.Draw();
        m_finishParticles.system.Draw();
        if (const KEL::KS_TRANSFORM3* t = m_hintAnimation.Transform())
            gcFollowPoint(m_followParticles.system, t->position.x, t->position.y);
        m_followParticles.system.Draw();
    }
    m_bonuses.Render();
}

// ---- input ---------------------------------------------------------------------

int32_t gcGameplay::OnPointerDown(int32_t button) {
    if (!m_running || m_paused || m_inputLocked) return 0;
    // Holding both buttons cancels the selection, and the press then goes no further. When
    // ResetSelection returns false, it is treated as an ordinary press.
    if (g_pInput && g_pInput->keys[1] >= 1 && g_pInput->keys[2] >= 1 && m_board.ResetSelection(false)) return KEL::kResultStop;
    m_controls->OnPointerDown(button);
    if (button == 1 || button == 2) m_board.BeginSelection(ToolForButton(button));
    return 0;
}

int32_t gcGameplay::OnPointerMove() {
    if (!m_running || m_paused) return -1;
    m_controls->OnPointerMove();
    FollowPointer();
    return -1;
}

void gcGameplay::FollowPointer() {
    if (!m_running || m_paused) return;
    if (g_pInput) {
        const float x = float(g_pInput->pointer.x);
        const float y = float(g_pInput->pointer.y);
        // All four edges count as the board: with an origin of 100 and a width of 300, x from 100
        // to 400 is over it. This runs even under an input lock, so the entered and left events
        // stay in step with the pointer.
        const bool over = x >= m_settings.gridOriginX && y >= m_settings.gridOriginY &&
                          x <= m_settings.gridOriginX + float(m_settings.boardWidth) &&
                          y <= m_settings.gridOriginY + float(m_settings.boardHeight);
        SetPointerOverBoard(over);
    }
    // Nothing on the board follows the pointer while input is locked.
    if (!m_inputLocked) m_board.OnPointerMove(ToolForHeldButtons());
}

void gcGameplay::OnPointerUp(int32_t button) {
    if (!m_running || m_paused || m_inputLocked) return;
    m_controls->OnPointerUp(button);
    m_board.OnPointerUp(ToolForButton(button), false);
}

void gcGameplay::SetPointerOverBoard(bool over) {
    // Events go out only on a change, so listeners get one BoardEntered or BoardLeft per crossing,
    // not one per move.
    if (over == m_pointerOverBoard) return;
    m_pointerOverBoard = over;
    if (m_services.bus) m_services.bus->Post(over ? gcEventId::BoardEntered : gcEventId::BoardLeft);
}

// The fill switch swaps the two buttons: when checked, button 1 fills and button 2 crosses; when
// unchecked, the reverse. Other numbers give Square.
int32_t gcGameplay::ToolForButton(int32_t button) const {
    const bool fill = m_controls->IsFillChecked();
    if (button == 1) return fill ? GEElement::Square : GEElement::Cross;
    if (button == 2) return fill ? GEElement::Cross : GEElement::Square;
    return GEElement::Square;
}

int32_t gcGameplay::ToolForHeldButtons() const {
    const int8_t b1 = g_pInput ? int8_t(g_pInput->keys[1]) : 0;
    const int8_t b2 = g_pInput ? int8_t(g_pInput->keys[2]) : 0;
    // Button 2 decides when key 1 is negative, when key 1 is 0 and key 2 positive, or when both
    // are positive and key 1 is not the larger. So 3 and 7 choose button 2, 7 and 3 choose button
    // 1, and 0 and 0 fall back to button 1.
    const bool second = b1 < 0 || (b1 == 0 && b2 > 0) || (b1 > 0 && b2 > 0 && b1 <= b2);
    return ToolForButton(second ? 2 : 1);
}

void gcGameplay::OnControlAction(int32_t action) {
    if (action == 4) m_board.ResetSelection(false);
}

// A second call while paused posts nothing. The event is deferred, but m_paused takes effect at
// once, so input and updates stop before listeners hear of it.
void gcGameplay::Pause() {
    if (m_paused) return;
    m_paused = true;
    if (m_services.bus) m_services.bus->Post(gcEventId::PauseRequested, true);
}

void gcGameplay::Resume() {
    if (!m_running || !m_paused) return;
    // Must be cleared before FollowPointer below, which ignores a paused level.
    m_paused = false;
    if (m_services.bus) m_services.bus->Post(gcEventId::ResumeRequested, true);
    // Moves while paused went to the window over the level (a level start's
    // play button, the menu's resume): the board catches up with them.
    FollowPointer();
}

// ---- commands ------------------------------------------------------------------

void gcGameplay::OnCommandString(const std::string& command) { OnCommand(SplitStringBy(command, "::")); }

// Takes the parts by value because it removes the command word and passes the rest on: {"control",
// "hint", "visible", "true"} reaches the controls as {"hint", "visible", "true"}. Unknown commands
// are ignored without a message.
void gcGameplay::OnCommand(std::deque<std::string> parts) {
    if (parts.empty()) return;
    const std::string command = parts.front();
    parts.pop_front();
    // Commands that need a number: a missing or malformed one is ignored.
    auto number = [&](int32_t& out) {
        if (!parts.empty() && ParseWholeNumber(parts.front(), out)) return true;
        ErrorLine("gameplay::%s: ignored, it needs a whole number (got \"%s\")",
                  EscapedForLine(command).c_str(), parts.empty() ? "" : ShownInLine(parts.front()).c_str());
        return false;
    };

    if (command == "pause") {
        Pause();
    } else if (command == "resume") {
        Resume();
    } else if (command == "close") {
        CloseLevel();
    } else if (command == "restart") {
        Restart();
    } else if (command == "buy") {
        if (parts.empty()) {
            ErrorLine("gameplay::buy: ignored, it needs an item name");
            return;
        }
        const std::string item = parts.front();
        // Posted at once, so listeners have dealt with the purchase before the branches below read
        // the item counts.
        if (m_services.bus) m_services.bus->PostString(item);
        if (item == "refill_hint") {
            if (!m_inApp) m_hints += 4;
            SetHintCount();
        } else if (item == "error") {
            // The count is read afresh rather than raised by one, so the limit follows what the
            // player's items now say.
            m_level.errorLimit = m_base.errorLimit = ItemCount("error");
            m_ambient.ErrorPanel().limit = m_level.errorLimit;
        } else if (item == "secondchance") {
            GrantSecondChance();
        }
    } else if (command == "add_money") {
        int32_t n = 0;
        if (!number(n)) return;
        KCPropertyMap* level = m_services.host ? m_services.host->CurrentLevel() : nullptr;
        // Pays only during the first play of a level, when LoadLevel has just raised play_count
        // from 0 to 1.
        if (level && level->GetInt("play_count") == 1) AddStat("money", n);
    } else if (command == "control") {
        m_controls->OnCommand(parts);
    } else if (command == "ambient") {
        m_ambient.OnCommand(parts);
    } else if (command == "process") {
        m_board.OnCommand(parts);
    } else if (command == "tutorial") {
        if (!parts.empty() && parts.front() == "next_step" && m_services.host) m_services.host->TutorialNextStep();
    } else if (command == "max_hint") {
        int32_t n = 0;
        // Changes m_level alone, so the value from the settings file returns with the next
        // LoadLevel.
        if (number(n)) m_level.maxHints = n;
    }
}
