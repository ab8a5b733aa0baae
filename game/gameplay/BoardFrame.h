#pragma once
// gcGameplayAmbient: everything drawn around the board of the level in play
// that is not a cell, a clue number or a control: the block backgrounds and
// the stretchable border, the two ears where the clue numbers stand (with a
// tick per cell line), the highlight cross at the end of the selection, the
// error panel (one mark per wrong cell up to the error limit, locks beyond
// it) and the counter of money earned in the level. It is laid out anew
// from the board geometry at every level load; its look comes from the
// gameplay file "ambient".
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/core/Values.h"
#include "engine/graphics/Animation.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/graphics/Sprite.h"
#include "engine/tasks/Task.h"
#include "game/gameplay/ElementType.h"

class gcElement;
struct gcLevelSettings;

// Makes the sprite w x h from its vertex 0 and lets its texture repeat at
// the texture's pixel size (the renderer's default texture while none is
// loaded).
void gcStretchTiled(KEL::G_SPRITE& sprite, float w, float h);

// Block backgrounds under the board and the border around it.
class gcAmbientFrame {
public:
    explicit gcAmbientFrame(const gcLevelSettings* settings) : m_settings(settings) {}

    // "border" may be a null node (no border textures).
    void Load(const pugi::xml_node& border);
    void LoadResources();
    void ReleaseResources();
    void DrawBlocks();
    void DrawBorder();

    KEL::G_SPRITE& Block() { return m_block; }
    KCNineSlice& Border() { return m_border; }

private:
    const gcLevelSettings* m_settings;
    KEL::G_SPRITE m_block;
    KCNineSlice m_border;
};

// A strip along one side of the board; the left one is the upper one turned
// to run up the board's left side from its bottom-left corner.
class gcAmbientEar {
public:
    static constexpr int32_t kDefaultSize = 160;

    gcAmbientEar();
    gcAmbientEar(const gcAmbientEar&) = delete;
    gcAmbientEar& operator=(const gcAmbientEar&) = delete;

    // Reads "size" and the optional "background", "stick" and "stickBlock"
    // sprites; step, count and period are the cells along the strip.
    void Load(const pugi::xml_node& ear, float halfShift, int32_t step, int32_t count, int32_t period);
    void SetStripSize(float length, float depth);
    void LoadResources();
    void ReleaseResources();
    void Render();

    KEL::KS_TRANSFORM3& Transform() { return m_transform; }
    int32_t Depth() const { return m_depth; }
    float HalfShift() const { return m_halfShift; }
    int32_t Step() const { return m_step; }
    int32_t Count() const { return m_count; }
    int32_t Period() const { return m_period; }
    KEL::G_SPRITE& Background() { return m_background; }
    KEL::G_SPRITE& Stick() { return m_stick; }
    KEL::G_SPRITE& StickBlock() { return m_stickBlock; }
    bool HasBackground() const { return m_hasBackground; }

private:
    void HangSprites();

    KEL::KS_TRANSFORM3 m_transform;
    float m_halfShift = 0.0f;
    int32_t m_step = 0;
    int32_t m_count = 0;
    int32_t m_period = 0;
    int32_t m_depth = kDefaultSize;
    float m_length = 0.0f;
    float m_stripDepth = 0.0f;
    bool m_hasBackground = false;
    bool m_hasStick = false;
    bool m_hasStickBlock = false;
    KEL::G_SPRITE m_background;
    KEL::G_SPRITE m_stick;
    KEL::G_SPRITE m_stickBlock;
};

// The selection cross: a bar along the row and one along the column of the
// selection's end cell.
class gcAmbientHighlight : public KEL::gListener {
public:
    explicit gcAmbientHighlight(KCEventBus* bus);

    bool Load(const pugi::xml_node& highlight, const gcLevelSettings& settings);
    void Layout();
    void LoadResources();
    void ReleaseResources();
    void Render();

    // While input is locked (hint in flight, finished level) the cross does
    // not follow the selection's end.
    void SetInputLocked(bool locked) { m_inputLocked = locked; }
    bool InputLocked() const { return m_inputLocked; }

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    const KEL::KS_POINT& Shift() const { return m_shift; }
    KEL::G_SPRITE& HorizontalBar() { return m_horizontal; }
    KEL::G_SPRITE& VerticalBar() { return m_vertical; }

    // Event handlers.
    void OnSelectionEndEntered(gcElement* cell, GEElement::Type tool);
    void OnSelectionCancelled();
    void OnBoardLeft();

private:
    bool m_visible = false;
    bool m_inputLocked = false;
    int32_t m_boardWidth = 0;
    int32_t m_boardHeight = 0;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
    KEL::KS_POINT m_shift;
    KEL::G_SPRITE m_horizontal;
    KEL::G_SPRITE m_vertical;
};

// One mark per wrong cell up to the level's error limit; marks appear one
// "ping" apart; the slots beyond the limit show locks.
class gcAmbientErrorPanel : public KEL::gListener {
public:
    explicit gcAmbientErrorPanel(KCEventBus* bus);
    ~gcAmbientErrorPanel() override;

    bool Load(const pugi::xml_node& panel);
    void LoadResources();
    void ReleaseResources();
    // Steps the background and the shown marks, then the waiting queue.
    void Update();
    void Render();
    // Deletes every shown mark and every waiting one (the caller sets the
    // marked count).
    void Clear();
    // Top-left corner of slot n.
    KEL::KS_VECTOR2 SlotPosition(int32_t n) const;

    // Command parts after "errors".
    void OnCommand(const std::deque<std::string>& parts);

    int32_t limit = 0;   // the level's error limit, written by the level
    // False in a tutorial level, which counts no errors: the panel shows what
    // the level counts (written by the level).
    bool countsErrors = true;
    int32_t marked = 0;  // marks shown plus marks waiting
    bool visible = true;

    const KEL::KS_VECTOR2& Position() const { return m_position; }
    const KEL::KS_POINT& Grid() const { return m_grid; }
    const KEL::KS_POINT& Interval() const { return m_interval; }
    float Ping() const { return m_ping; }
    int32_t SlotWidth() const { return m_slotWidth; }
    int32_t SlotHeight() const { return m_slotHeight; }
    std::size_t ShownCount() const { return m_marks.size(); }
    std::size_t WaitingCount() const { return m_waiting.Size(); }
    KEL::G_ANIMATION* Mark(std::size_t index) const { return index < m_marks.size() ? m_marks[index].get() : nullptr; }
    bool HasBackground() const { return m_hasBackground; }
    KEL::G_ANIMATION& MarkPrototype() { return m_mark; }
    KEL::G_ANIMATION& Lock() { return m_lock; }
    KEL::G_ANIMATION& Background() { return m_background; }

    // Event handlers.
    void OnCellOpenedWrong(gcElement* cell);
    void OnOpenUndone(const std::vector<gcElement*>* cells);

private:
    void AddMark();
    // Pixels from one slot to the next (in float: sizes from data may be
    // near the int limits).
    float StepX() const { return static_cast<float>(m_slotWidth) + static_cast<float>(m_interval.x); }
    float StepY() const { return static_cast<float>(m_slotHeight) + static_cast<float>(m_interval.y); }

    KEL::KS_VECTOR2 m_position;
    float m_ping = 0.0f;
    KEL::KS_POINT m_grid;
    KEL::KS_POINT m_interval;
    int32_t m_slotWidth = 0;
    int32_t m_slotHeight = 0;
    KEL::G_ANIMATION m_mark;
    KEL::G_ANIMATION m_background;
    bool m_hasBackground = false;
    KEL::G_ANIMATION m_lock;
    std::vector<std::unique_ptr<KEL::G_ANIMATION>> m_marks;
    KEL::KCBotQueue m_waiting;
};

// The money earned in this level, drawn with a typed "%i".
class gcAmbientMoneyCounter {
public:
    bool Load(const pugi::xml_node& counter, const KCFontRegistry* fonts);
    void Render();

    bool loaded = false;
    int32_t value = 0;

    const KCTextStyle& Style() const { return m_style; }
    const KEL::KS_POINT& Position() const { return m_position; }

private:
    KCTextStyle m_style;
    KEL::KS_POINT m_position;
};

class gcGameplayAmbient {
public:
    // The highlight and the error panel join the bus here (after the board,
    // so on cell events the board reacts first).
    gcGameplayAmbient(gcLevelSettings* settings, KCEventBus* bus);
    gcGameplayAmbient(const gcGameplayAmbient&) = delete;
    gcGameplayAmbient& operator=(const gcGameplayAmbient&) = delete;

    // Reads the "ambient" file's first element and lays everything out for
    // the board of the settings block; false when a required element or
    // attribute is missing (the steps after it are not performed).
    bool Load(const pugi::xml_node& ambient, const KCFontRegistry* fonts);
    void LoadResources();
    void ReleaseResources();
    int Update();
    // Under the board: block backgrounds, upper ear, left ear, highlight.
    void Render();
    // Over the board: border, error panel, money counter.
    void RenderOverBoard();
    // Command parts after "ambient".
    void OnCommand(std::deque<std::string> parts);
    // What a level reset clears: the error marks (marked count 0), the
    // money counter and the highlight (it marked a cell of the board that
    // goes).
    void ResetLevel();
    void SetInputLocked(bool locked) { m_highlight.SetInputLocked(locked); }

    gcAmbientFrame& Frame() { return m_frame; }
    gcAmbientEar& LeftEar() { return m_leftEar; }
    gcAmbientEar& UpEar() { return m_upEar; }
    gcAmbientHighlight& Highlight() { return m_highlight; }
    gcAmbientErrorPanel& ErrorPanel() { return m_errorPanel; }
    gcAmbientMoneyCounter& MoneyCounter() { return m_moneyCounter; }

private:
    gcLevelSettings* m_settings;
    gcAmbientFrame m_frame;
    gcAmbientEar m_leftEar;
    gcAmbientEar m_upEar;
    gcAmbientHighlight m_highlight;
    gcAmbientErrorPanel m_errorPanel;
    gcAmbientMoneyCounter m_moneyCounter;
};
