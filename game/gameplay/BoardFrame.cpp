/*
 * Lays out and draws what surrounds the board: block pictures and border, the two marked strips
 * called ears, the row and column highlight, the error panel and the money counter.
 * gcGameplayAmbient owns these parts and passes on loading, updates, drawing, commands and resets.
 * Load reads positions and sizes from XML and the level settings; LoadResources then repeats the
 * layouts that depend on texture sizes, so it has to come after Load. The highlight and the error
 * panel also listen on the event bus, so their state changes between frames through events.
 * Drawing is split in two passes, Render and RenderOverBoard, and the order of calls inside each
 * decides what covers what.
 */
#include "game/gameplay/BoardFrame.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/core/Assert.h"
#include "engine/core/Callback.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"
#include "engine/tasks/Bot.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/LevelSettings.h"

namespace {

// Anchor codes of the 3 x 3 grid, row-major.
constexpr int kUpperLeft = 0;
// A code is row times 3 plus column, so 7 is the bottom row's middle.
constexpr int kMiddleUp = 1;
constexpr int kMiddleLeft = 3;
constexpr int kDownLeft = 6;
constexpr int kMiddleDown = 7;

// The left ear is the upper one turned a quarter turn clockwise on the
// canvas (the float with bits 0xBFC90FDB).
constexpr float kMinusHalfPi = -1.57079637f;

// Most error slots drawn; a panel grid from data cannot make a frame loop
// for ever.
constexpr int64_t kMaxSlots = 4096;

// A sprite that has no vertices yet (never textured), or was made before the
// renderer existed, gets the renderer's default texture, so it can be laid
// out and drawn.
void EnsureQuad(KEL::G_SPRITE& sprite) {
    // Both a missing quad and a missing texture count, since either would leave nothing to lay out
    // or draw.
    if (sprite.mesh.vertexCount < 4 || (!sprite.HasTexture() && !sprite.mesh.texture))
        sprite.SetTexture(KEL::GfxDefaultTexture());
}

// Draws with the model matrix built from the sprite's own transform alone.
void DrawOwn(KEL::G_SPRITE& sprite) {
    EnsureQuad(sprite);
    KEL::KS_TRANSFORM3* t = sprite.Transform();
    if (!t) {
        sprite.mesh.DrawWorld(nullptr);
        return;
    }
    // The parent is cut on a copy, so the sprite's own transform stays attached to whatever it
    // hangs from.
    KEL::KS_TRANSFORM3 local;
    local.CopyFrom(*t);
    local.parent = nullptr;
    sprite.mesh.DrawWorld(&local);
}

void SetAnchor(KEL::G_SPRITE& sprite, int code) {
    // The code must be stored first, as ApplyHotSpot takes no argument and works from the sprite
    // itself.
    sprite.hotSpot = code;
    sprite.ApplyHotSpot();
}

// Reads an optional sprite child into a fresh sprite; false when absent.
bool ReadSprite(KEL::G_SPRITE& sprite, const pugi::xml_node& node, int anchor) {
    // Replaced even when the element is absent, so a second load does not keep the old picture.
    // This also discards the transform's parent, which the caller has to set again.
    sprite = KEL::G_SPRITE();
    if (!node) return false;
    sprite.LoadXml(node);
    EnsureQuad(sprite);
    SetAnchor(sprite, anchor);
    return true;
}

bool ReadVector(const pugi::xml_node& node, const char* name, KEL::KS_VECTOR2& out) {
    const pugi::xml_attribute a = node.attribute(name);
    // A missing attribute and a text that does not parse both answer false, which callers treat as
    // a failed load.
    return a && out.Parse(a.as_string());
}

bool ReadPoint(const pugi::xml_node& node, const char* name, KEL::KS_POINT& out) {
    const pugi::xml_attribute a = node.attribute(name);
    return a && out.Parse(a.as_string());
}

}  // namespace

void gcStretchTiled(KEL::G_SPRITE& sprite, float w, float h) {
    EnsureQuad(sprite);
    sprite.SetSize(w, h);
    // A texture of unknown size counts as one texel, which avoids a division by zero.
    int tw = KEL::GfxTextureWidth(sprite.Texture());
    int th = KEL::GfxTextureHeight(sprite.Texture());
    if (tw <= 0) tw = 1;
    if (th <= 0) th = 1;
    // Texture coordinates past 1 repeat the picture: 600 x 40 over a 64 x 64 texture gives 9.375
    // by 0.625 repeats. Fractions of a pixel in the size are dropped first.
    sprite.mesh.SetQuadTexels(0.0f, 0.0f, std::trunc(w) / static_cast<float>(tw),
                              std::trunc(h) / static_cast<float>(th));
    uint32_t& state = sprite.mesh.renderState;
    // The old address bits are cleared before wrapping is set on both axes; without wrapping the
    // coordinates past 1 would not tile.
    state = (state & ~KEL::kStateAddressMask) | KEL::kStateWrapU | KEL::kStateWrapV;
}

// ---- gcAmbientFrame ------------------------------------------------------------------

void gcAmbientFrame::Load(const pugi::xml_node& border) {
    // The border is optional. It is placed at the board's centre, with halves in whole pixels: a
    // board 601 wide gives an offset of 300.
    if (border) {
        m_border.LoadXml(border);
        m_border.transform.position =
            KEL::KS_VECTOR3(m_settings->frameCornerX + static_cast<float>(m_settings->boardWidth / 2),
                            m_settings->frameCornerY + static_cast<float>(m_settings->boardHeight / 2), 0.0f);
    }
    m_block.Assign(m_settings->block);
    EnsureQuad(m_block);
    SetAnchor(m_block, kUpperLeft);
}

void gcAmbientFrame::LoadResources() {
    m_block.LoadResources();
    m_border.LoadResources();
    const float bw = m_border.borderWidth;
    const float bh = m_border.borderHeight;
    // The border is the board plus half its own size, but never smaller than that size: 30 around
    // a board of 600 gives 615, around a board of 10 it stays 30.
    m_border.width = std::max(bw, static_cast<float>(m_settings->boardWidth) + std::trunc(bw / 2.0f));
    m_border.height = std::max(bh, static_cast<float>(m_settings->boardHeight) + std::trunc(bh / 2.0f));
    m_border.Layout();
}

void gcAmbientFrame::ReleaseResources() {
    m_block.ReleaseResources();
    m_border.ReleaseResources();
}

void gcAmbientFrame::DrawBlocks() {
    // A block picture of unknown size steps by the block's cells, multiplied
    // as floats: settings set by hand need not keep the level's size rule.
    float blockW = m_block.width;
    float blockH = m_block.height;
    if (!(blockW > 0.0f))
        blockW = static_cast<float>(m_settings->cellWidth) * static_cast<float>(m_settings->cellsPerBlockX);
    if (!(blockH > 0.0f))
        blockH = static_cast<float>(m_settings->cellHeight) * static_cast<float>(m_settings->cellsPerBlockY);
    EnsureQuad(m_block);
    float x = m_settings->frameCornerX;
    // Blocks are drawn column by column with one mesh placed at each corner, so the sprite's own
    // transform is not touched. With a corner at 50, a width of 90 and a shift of 4, the columns
    // start at 50, 144 and 238.
    for (int32_t bx = 0; bx < m_settings->blocksAcross; ++bx) {
        float y = m_settings->frameCornerY;
        for (int32_t by = 0; by < m_settings->blocksDown; ++by) {
            m_block.mesh.DrawAt(x, y, 0.0f, 1.0f, 1.0f);
            y += static_cast<float>(m_settings->shiftBlockY) + blockH;
        }
        x += static_cast<float>(m_settings->shiftBlockX) + blockW;
    }
}

void gcAmbientFrame::DrawBorder() { m_border.Draw(); }

// ---- gcAmbientEar --------------------------------------------------------------------

gcAmbientEar::gcAmbientEar() { HangSprites(); }

// Makes the ear's transform the parent of its sprites, so placing or turning the ear carries them
// along. The sprites keep the address of m_transform, so an ear must not change its place in
// memory without being hung again.
void gcAmbientEar::HangSprites() {
    for (KEL::G_SPRITE* s : {&m_background, &m_stick, &m_stickBlock})
        if (KEL::KS_TRANSFORM3* t = s->Transform()) t->parent = &m_transform;
}

void gcAmbientEar::Load(const pugi::xml_node& ear, float halfShift, int32_t step, int32_t count, int32_t period) {
    m_halfShift = halfShift;
    m_step = step;
    m_count = count;
    m_period = period;
    m_depth = ear.attribute("size").as_int(kDefaultSize);
    m_hasBackground = ReadSprite(m_background, ear.child("background"), kDownLeft);
    m_hasStick = ReadSprite(m_stick, ear.child("stick"), kMiddleDown);
    m_hasStickBlock = ReadSprite(m_stickBlock, ear.child("stickBlock"), kMiddleDown);
    // Needed again here because ReadSprite replaced the sprites and with them their parent.
    HangSprites();
}

void gcAmbientEar::SetStripSize(float length, float depth) {
    // The size is remembered so that LoadResources can stretch the strip again.
    m_length = length;
    m_stripDepth = depth;
    gcStretchTiled(m_background, length, depth);
}

void gcAmbientEar::LoadResources() {
    m_background.LoadResources();
    m_stick.LoadResources();
    m_stickBlock.LoadResources();
    // The strip repeats its own texture, now that it is loaded.
    gcStretchTiled(m_background, m_length, m_stripDepth);
}

void gcAmbientEar::ReleaseResources() {
    m_background.ReleaseResources();
    m_stick.ReleaseResources();
    m_stickBlock.ReleaseResources();
}

void gcAmbientEar::Render() {
    if (m_hasBackground) m_background.Draw();
    float x = 0.0f;
    // Count cells have count + 1 lines, so the last index is included; the 64-bit index lets the
    // loop end even at the largest count.
    for (int64_t i = 0; i <= m_count; ++i) {
        // Without a positive period only the first line is a block line, and the remainder by zero
        // is avoided.
        const bool blockLine = m_period > 0 ? i % m_period == 0 : i == 0;
        if (blockLine) {
            // A block line sits half a shift back, and the other half is taken off after it. With
            // a half shift of 2, a step of 20 and a period of 5, the block line is at -2, the
            // sticks at 16, 36, 56 and 76, and the next block line at 94.
            x -= m_halfShift;
            if (m_hasStickBlock) {
                m_stickBlock.Transform()->position = KEL::KS_VECTOR3(x, 0.0f, 0.0f);
                m_stickBlock.Draw();
            }
            x = x - m_halfShift + static_cast<float>(m_step);
        } else {
            // A missing stick is skipped but x still advances, so the other marks keep their
            // places. Positions are relative to the ear.
            if (m_hasStick) {
                m_stick.Transform()->position = KEL::KS_VECTOR3(x, 0.0f, 0.0f);
                m_stick.Draw();
            }
            x += static_cast<float>(m_step);
        }
    }
}

// ---- gcAmbientHighlight --------------------------------------------------------------

gcAmbientHighlight::gcAmbientHighlight(KCEventBus* bus) {
    RegisterHandler<&gcAmbientHighlight::OnSelectionEndEntered>(gcEventId::SelectionEndEntered, this);
    RegisterHandler<&gcAmbientHighlight::OnSelectionCancelled>(gcEventId::SelectionCancelled, this);
    RegisterHandler<&gcAmbientHighlight::OnBoardLeft>(gcEventId::BoardLeft, this);
    // Handlers are registered before the object joins the bus. Without a bus the highlight still
    // exists but hears no events and so is not shown by them.
    if (VANTOR_ASSERT(bus, "the level in play is given the event bus")) bus->AddListener(this);
}

bool gcAmbientHighlight::Load(const pugi::xml_node& highlight, const gcLevelSettings& settings) {
    const pugi::xml_attribute vertical = highlight.attribute("vertical");
    // The key must be spelled as it is here, since files are read by exactly this text. Without
    // either picture or the shift, loading fails.
    const pugi::xml_attribute horizontal = highlight.attribute("horisontal");
    if (!vertical || !horizontal || !ReadPoint(highlight, "shift", m_shift)) return false;
    m_vertical.SetTextureName(vertical.as_string());
    m_horizontal.SetTextureName(horizontal.as_string());
    EnsureQuad(m_vertical);
    EnsureQuad(m_horizontal);
    // The bars are anchored at the middle of their short side, so a cell's position puts them
    // centred on its row and column.
    SetAnchor(m_horizontal, kMiddleLeft);
    SetAnchor(m_vertical, kMiddleUp);
    m_cellWidth = settings.cellWidth;
    m_cellHeight = settings.cellHeight;
    m_boardWidth = settings.boardWidth;
    m_boardHeight = settings.boardHeight;
    Layout();
    // One coordinate of each bar is fixed here; OnSelectionEndEntered moves the other.
    m_horizontal.Transform()->position.x = settings.frameCornerX;
    m_vertical.Transform()->position.y = settings.frameCornerY;
    return true;
}

void gcAmbientHighlight::Layout() {
    gcStretchTiled(m_horizontal, static_cast<float>(m_boardWidth), static_cast<float>(m_cellHeight));
    gcStretchTiled(m_vertical, static_cast<float>(m_cellWidth), static_cast<float>(m_boardHeight));
}

void gcAmbientHighlight::LoadResources() {
    m_horizontal.LoadResources();
    m_vertical.LoadResources();
    // Repeated because the number of tiles depends on the texture's size, which Load may not have
    // known.
    Layout();
}

void gcAmbientHighlight::ReleaseResources() {
    m_horizontal.ReleaseResources();
    m_vertical.ReleaseResources();
}

void gcAmbientHighlight::Render() {
    if (!m_visible) return;
    DrawOwn(m_horizontal);
    DrawOwn(m_vertical);
}

void gcAmbientHighlight::OnSelectionEndEntered(gcElement* cell, GEElement::Type) {
    // While input is locked the bars stay as they were, shown or hidden.
    if (m_inputLocked || !cell) return;
    m_visible = true;
    m_vertical.Transform()->position.x = cell->transform.position.x;
    m_horizontal.Transform()->position.y = cell->transform.position.y;
}

void gcAmbientHighlight::OnSelectionCancelled() { m_visible = false; }

void gcAmbientHighlight::OnBoardLeft() { m_visible = false; }

// ---- gcAmbientErrorPanel -------------------------------------------------------------

gcAmbientErrorPanel::gcAmbientErrorPanel(KCEventBus* bus) {
    RegisterHandler<&gcAmbientErrorPanel::OnCellOpenedWrong>(gcEventId::CellOpenedWrong, this);
    RegisterHandler<&gcAmbientErrorPanel::OnOpenUndone>(gcEventId::OpenUndone, this);
    if (VANTOR_ASSERT(bus, "the level in play is given the event bus")) bus->AddListener(this);
}

// Waiting ticks hold this panel's address, so they are dropped before the members AddMark uses are
// destroyed.
gcAmbientErrorPanel::~gcAmbientErrorPanel() { Clear(); }

bool gcAmbientErrorPanel::Load(const pugi::xml_node& panel) {
    // A new board: marks of the level before have no slot here.
    Clear();
    marked = 0;
    // The first missing or unreadable attribute ends the load, and the later ones are then not
    // read.
    if (!ReadVector(panel, "pos", m_position) || !ReadPoint(panel, "grid", m_grid) ||
        !ReadPoint(panel, "interval", m_interval) || !panel.attribute("ping"))
        return false;
    m_ping = StringToFloat(panel.attribute("ping").as_string());
    const pugi::xml_node mark = panel.child("sprite");
    const pugi::xml_node lock = panel.child("sprite_lock");
    if (!mark || !lock) return false;
    m_mark = KEL::G_ANIMATION();
    m_mark.LoadXml(mark);
    m_lock = KEL::G_ANIMATION();
    m_lock.LoadXml(lock);
    EnsureQuad(m_lock);
    m_background = KEL::G_ANIMATION();
    m_hasBackground = static_cast<bool>(panel.child("background"));
    if (m_hasBackground) m_background.LoadXml(panel.child("background"));
    return true;
}

void gcAmbientErrorPanel::LoadResources() {
    m_mark.LoadResources();
    m_background.LoadResources();
    m_lock.LoadResources();
    // Marks already shown are separate copies of m_mark, so they need their own call.
    for (auto& mark : m_marks) mark->LoadResources();
    // Slot sizes are whole pixels taken once the mark is loaded: a width of 31.8 counts as 31, and
    // an unknown width as 0.
    m_slotWidth = m_mark.width > 0.0f ? static_cast<int32_t>(std::trunc(m_mark.width)) : 0;
    m_slotHeight = m_mark.height > 0.0f ? static_cast<int32_t>(std::trunc(m_mark.height)) : 0;
}

void gcAmbientErrorPanel::ReleaseResources() {
    m_mark.ReleaseResources();
    m_background.ReleaseResources();
    m_lock.ReleaseResources();
    for (auto& mark : m_marks) mark->ReleaseResources();
}

void gcAmbientErrorPanel::Update() {
    if (m_hasBackground) m_background.Advance();
    for (auto& mark : m_marks) mark->Advance();
    // Ticking comes last: it may call AddMark, which appends to m_marks, so the loop above must be
    // over by then. A new mark first advances in the next update.
    m_waiting.Tick();
}

// Leaves the count in marked alone; Load and ResetLevel set it to 0 themselves.
void gcAmbientErrorPanel::Clear() {
    m_marks.clear();
    m_waiting.Clear();
}

KEL::KS_VECTOR2 gcAmbientErrorPanel::SlotPosition(int32_t n) const {
    KEL::KS_VECTOR2 p = m_position;
    int32_t column = 0;
    // Walks the grid row by row: with 3 columns, slot 4 is one step right and one step down from
    // the start. A grid width of 0 or less never matches the column, so the slots stay in one row.
    for (int32_t i = 0; i < n; ++i) {
        p.x += StepX();
        ++column;
        if (column == m_grid.x) {
            p.x = m_position.x;
            p.y += StepY();
            column = 0;
        }
    }
    return p;
}

void gcAmbientErrorPanel::OnCommand(const std::deque<std::string>& parts) {
    // Hides the drawing only; errors are still counted and marks still added. Other words or a
    // missing value change nothing.
    if (parts.size() >= 2 && parts[0] == "is_visible") visible = StringToBool(parts[1]);
}

void gcAmbientErrorPanel::OnCellOpenedWrong(gcElement*) {
    // With a limit of 3 the fourth error is ignored.
    if (!countsErrors || marked + 1 > limit) return;
    // Counted now, not when the mark appears, so errors following quickly cannot pass the limit
    // while earlier marks still wait.
    ++marked;
    auto* tick = new KEL::KCBot_Tick(m_ping);
    // The tick's completion is bound to AddMark, so the mark appears after the ping delay.
    std::tie(tick->completionUser, tick->completionFunction) =
        KCBindMember<KEL::KCBotFunction, &gcAmbientErrorPanel::AddMark>(this);
    m_waiting.Add(tick);
}

void gcAmbientErrorPanel::AddMark() {
    auto mark = std::make_unique<KEL::G_ANIMATION>(m_mark);
    EnsureQuad(*mark);
    // The slot is the number of marks already shown, so it must be taken before push_back; waiting
    // marks have no slot yet.
    const KEL::KS_VECTOR2 p = SlotPosition(static_cast<int32_t>(m_marks.size()));
    if (KEL::KS_TRANSFORM3* t = mark->Transform()) t->position = KEL::KS_VECTOR3(p.x, p.y, 0.0f);
    StartAnimation(*mark);
    m_marks.push_back(std::move(mark));
}

void gcAmbientErrorPanel::OnOpenUndone(const std::vector<gcElement*>* cells) {
    if (!cells) return;
    for (const gcElement* cell : *cells) {
        // Cells with right set take no mark back.
        if (!cell || cell->right) continue;
        // Waiting marks are newer than the shown ones, so they go first. With 2 shown and 1
        // waiting, undoing two wrong cells drops the waiting one and the last shown, and marked
        // falls from 3 to 1. With neither left the count stays, so it cannot fall below the marks.
        if (!m_waiting.Empty()) {
            m_waiting.DeleteBack();
            --marked;
        } else if (!m_marks.empty()) {
            m_marks.pop_back();
            --marked;
        }
    }
}

void gcAmbientErrorPanel::Render() {
    if (!visible) return;
    if (m_hasBackground) DrawOwn(m_background);
    for (auto& mark : m_marks) mark->Draw();
    if (m_grid.x <= 0 || m_grid.y <= 0) return;
    // Multiplied in 64 bits so that a large grid cannot overflow before the cap applies.
    const int64_t total = std::min<int64_t>(static_cast<int64_t>(m_grid.x) * m_grid.y, kMaxSlots);
    const float stepX = StepX();
    const float stepY = StepY();
    const float lastX = m_position.x + static_cast<float>(m_grid.x - 1) * stepX;
    float x = lastX;
    float y = m_position.y + static_cast<float>(m_grid.y - 1) * stepY;
    int32_t inRow = 0;
    EnsureQuad(m_lock);
    // Locks cover the slots beyond the error limit, from the last slot backwards. A 3 x 2 grid
    // with a limit of 4 locks slots 5 and 4, the right and middle of the lower row. A negative
    // limit locks every slot, a limit of the grid's size or more none.
    for (int64_t slot = total - 1; slot >= std::max<int64_t>(limit, 0); --slot) {
        m_lock.mesh.DrawAt(x, y, 0.0f, 1.0f, 1.0f);
        x -= stepX;
        // A full row has been drawn from right to left, so the next one starts at the right again,
        // one row up.
        if (++inRow == m_grid.x) {
            inRow = 0;
            x = lastX;
            y -= stepY;
        }
    }
}

// ---- gcAmbientMoneyCounter -----------------------------------------------------------

bool gcAmbientMoneyCounter::Load(const pugi::xml_node& counter, const KCFontRegistry* fonts) {
    // Cleared first, so a failed reload leaves the counter undrawn instead of half set up.
    loaded = false;
    if (!m_style.Load(counter, fonts ? &fonts->fonts : nullptr)) return false;
    if (!ReadPoint(counter, "pos", m_position)) return false;
    loaded = true;
    return true;
}

void gcAmbientMoneyCounter::Render() {
    if (!loaded || !m_style.font) return;
    // Colour and anchor are set before each draw because they are kept on the font object, which
    // other texts may use with settings of their own.
    m_style.font->color = m_style.color;
    m_style.font->hotSpot = m_style.hotSpot;
    m_style.font->Draw(static_cast<float>(m_position.x), static_cast<float>(m_position.y), u"%i", value);
}

// ---- gcGameplayAmbient ---------------------------------------------------------------

gcGameplayAmbient::gcGameplayAmbient(gcLevelSettings* settings, KCEventBus* bus)
    : m_settings(settings), m_frame(settings), m_highlight(bus), m_errorPanel(bus) {}

bool gcGameplayAmbient::Load(const pugi::xml_node& ambient, const KCFontRegistry* fonts) {
    // The parts use the settings without testing them, so a null pointer has to be stopped here.
    if (!ambient || !m_settings) return false;
    const gcLevelSettings& s = *m_settings;
    m_frame.Load(ambient.child("border"));

    const pugi::xml_node left = ambient.child("left_ear");
    const pugi::xml_node up = ambient.child("up_ear");
    // Both ears are required, unlike the border. A failure further down leaves the parts before it
    // already loaded.
    if (!left || !up) return false;
    // The left ear counts rows with vertical measures, the upper one columns with horizontal
    // measures; a block shift of 5 gives a half shift of 2.5.
    m_leftEar.Load(left, 0.5f * static_cast<float>(s.shiftBlockY), s.cellHeight, s.rows, s.cellsPerBlockY);
    m_upEar.Load(up, 0.5f * static_cast<float>(s.shiftBlockX), s.cellWidth, s.columns, s.cellsPerBlockX);
    // Must follow the ear's Load, which reads its depth and replaces the background sprite
    // stretched here.
    m_upEar.SetStripSize(static_cast<float>(s.boardWidth), static_cast<float>(m_upEar.Depth()));
    m_upEar.Transform().position = KEL::KS_VECTOR3(s.frameCornerX, s.frameCornerY, 0.0f);
    m_leftEar.SetStripSize(static_cast<float>(s.boardHeight), static_cast<float>(m_leftEar.Depth()));
    // The strip is laid out along x, so the left ear is placed at the board's lower corner and
    // turned a quarter to run along its height.
    m_leftEar.Transform().position =
        KEL::KS_VECTOR3(s.frameCornerX, s.frameCornerY + static_cast<float>(s.boardHeight), 0.0f);
    m_leftEar.Transform().rotation.z = kMinusHalfPi;

    if (!m_highlight.Load(ambient.child("highlight"), s)) return false;
    if (!m_errorPanel.Load(ambient.child("error_panel"))) return false;
    return m_moneyCounter.Load(ambient.child("sunime"), fonts);
}

void gcGameplayAmbient::LoadResources() {
    m_frame.LoadResources();
    m_leftEar.LoadResources();
    m_upEar.LoadResources();
    m_highlight.LoadResources();
    m_errorPanel.LoadResources();
}

void gcGameplayAmbient::ReleaseResources() {
    m_frame.ReleaseResources();
    m_leftEar.ReleaseResources();
    m_upEar.ReleaseResources();
    m_highlight.ReleaseResources();
    m_errorPanel.ReleaseResources();
}

int gcGameplayAmbient::Update() {
    // The panel is the one part that changes with time here; the highlight moves by events.
    m_errorPanel.Update();
    return 1;
}

void gcGameplayAmbient::Render() {
    // The highlight comes last, so it lies over the blocks and both ears.
    m_frame.DrawBlocks();
    m_upEar.Render();
    m_leftEar.Render();
    m_highlight.Render();
}

void gcGameplayAmbient::RenderOverBoard() {
    // The border is drawn first here, so the error panel and the counter are not covered by it.
    m_frame.DrawBorder();
    m_errorPanel.Render();
    m_moneyCounter.Render();
}

void gcGameplayAmbient::OnCommand(std::deque<std::string> parts) {
    if (parts.empty()) return;
    // Copied before pop_front, which destroys the element. For "errors", "is_visible" and a value,
    // the panel receives the last two; the caller's own list is unchanged, as parts is a copy.
    const std::string first = parts.front();
    parts.pop_front();
    if (first == "errors") m_errorPanel.OnCommand(parts);
}

void gcGameplayAmbient::ResetLevel() {
    m_errorPanel.Clear();
    // Clear does not touch this count, and a stale one would use up the next level's limit. The
    // limit itself and the panel's visibility are kept.
    m_errorPanel.marked = 0;
    m_moneyCounter.value = 0;
    m_highlight.SetVisible(false);
}
