/*
 * Plays a grid texture as a sprite animation by moving the quad's texture coordinates from cell to
 * cell. Loading reads the grid and playback settings, and the quad is sized again once the texture
 * is in. Each advance adds elapsed time to a phase; when that passes one frame, the pending frame
 * is shown and the next index picked, the flags deciding what happens at either end. Loading
 * leaves the playing flag alone, so the caller has to set it.
 */
#include "engine/graphics/Animation.h"

#include <utility>

#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"

namespace KEL {

G_ANIMATION::G_ANIMATION() { Init(); }

G_ANIMATION::G_ANIMATION(const pugi::xml_node& node) : G_ANIMATION() { G_ANIMATION::LoadXml(node); }

G_ANIMATION::G_ANIMATION(const G_ANIMATION& other) : G_SPRITE(other) { CopyFields(other); }

G_ANIMATION::~G_ANIMATION() = default;

void G_ANIMATION::Init() {
    reverese = true;
    pingPong = false;
    loop = true;
    flip = false;
    playing = false;
    columns = 1;
    rows = 1;
    frame = 0;
    frameCount = 1;
    step = 1;
    fps = 1.0f;
    phase = 0.0f;
    startDelay = 0.0f;
    cellU = 1.0f;
    cellV = 1.0f;
    mesh.renderState &= ~kStateAddressMask;
    // Comes last because it reads the grid, cell size, frame count and flip set above.
    SetFrame(0);
}

void G_ANIMATION::CopyFields(const G_ANIMATION& other) {
    reverese = other.reverese;
    pingPong = other.pingPong;
    loop = other.loop;
    flip = other.flip;
    playing = other.playing;
    columns = other.columns;
    rows = other.rows;
    frame = other.frame;
    frameCount = other.frameCount;
    step = other.step;
    fps = other.fps;
    phase = other.phase;
    startDelay = other.startDelay;
    cellU = other.cellU;
    cellV = other.cellV;
}

void G_ANIMATION::Assign(const G_ANIMATION& other) {
    if (this == &other) return;
    G_SPRITE::Assign(other);
    CopyFields(other);
}

void G_ANIMATION::SetGrid(int32_t c, int32_t r) {
    columns = c > 0 ? c : 1;
    rows = r > 0 ? r : 1;
    cellU = 1.0f / static_cast<float>(columns);
    cellV = 1.0f / static_cast<float>(rows);
    // A 1 x 1 grid keeps the size the sprite already has.
    if (columns == 1 && rows == 1) return;
    const int tw = GfxTextureWidth(mesh.texture);
    const int th = GfxTextureHeight(mesh.texture);
    // Integer division drops leftover pixels: a 100 pixel texture in 3 columns gives a width of
    // 33.
    width = static_cast<float>(tw / columns);
    height = static_cast<float>(th / rows);
    mesh.SetQuadSize(width, height);
    ApplyHotSpot();
}

void G_ANIMATION::SetFrame(int32_t index) {
    // Without frames there is nothing to count: the first cell stays shown.
    frame = frameCount > 0 ? index % frameCount : 0;
    phase = 0.0f;
    // In a 4 x 2 grid, frame 5 is column 1, row 1: u 0.25 to 0.5, v 0.5 to 1.
    const int32_t column = frame % columns;
    const int32_t row = frame / columns;
    float uLeft = column * cellU, uRight = (column + 1) * cellU;
    const float vTop = row * cellV, vBottom = (row + 1) * cellV;
    if (flip) std::swap(uLeft, uRight);
    mesh.SetQuadTexels(uLeft, vTop, uRight, vBottom);
}

int G_ANIMATION::Advance() { return AdvanceBy(GfxFrameStep()); }

int G_ANIMATION::AdvanceBy(float dt) {
    if (!playing || dt == 0.0f) return 0;
    if (frameCount <= 0) return 0;
    if (startDelay > 0.0f) {
        // The call that ends the delay goes on and counts its whole dt towards the phase.
        startDelay -= dt;
        if (startDelay > 0.0f) return 0;
    }
    phase += fps * dt;
    if (!(phase > 1.0f)) return 0;
    // Shows the pending frame and zeroes the phase, so a long dt moves on by one step at most and
    // its excess is dropped.
    SetFrame(frame);
    frame += step;
    const int32_t last = frameCount - 1;
    auto bounce = [this] {
        step = -step;
        frame += 2 * step;
    };
    const long long f = frame;
    // Compares magnitudes, in 64 bits so the squares cannot overflow. With four frames and step 1,
    // frame 4 gives 16 > 9; a bounce then sets step -1 and frame 2, so cell 3 is not repeated.
    if (f * f > static_cast<long long>(last) * last) {
        if (loop && pingPong)
            bounce();
        else if (loop && reverese)
            frame = 0;
        else if (!loop && pingPong && reverese)
            bounce();
        else if (!loop && (pingPong || reverese))
            playing = false;
        // loop without ping_pong and reverese, or no flag at all: the next
        // SetFrame wraps the index.
    }
    if (frame < 0) {
        if (loop && pingPong) {
            step = -step;
            // Cell 0 was just shown, so four frames run 0 1 2 3 2 1 0 1.
            frame = 1;
        } else if (loop && !reverese) {
            frame = last;
        } else if (!loop && pingPong && reverese) {
            // One trip forth and back is complete, so playback ends here.
            if (step == -1) playing = false;
        } else if (!loop && pingPong) {
            bounce();
        } else if (!loop && !reverese) {
            playing = false;
        }
    }
    return 1;
}

bool G_ANIMATION::LoadXml(const pugi::xml_node& node) {
    if (!G_SPRITE::LoadXml(node)) return false;
    pugi::xml_node anim = node.child("ANIMATION");
    // The sprite part stays loaded even though the answer is false.
    if (!anim) return false;
    if (auto a = anim.attribute("loop")) loop = IsTrueText(a.as_string());
    if (auto a = anim.attribute("flip")) flip = IsTrueText(a.as_string());
    if (auto a = anim.attribute("ping_pong")) pingPong = IsTrueText(a.as_string());
    if (auto a = anim.attribute("reverese")) reverese = IsTrueText(a.as_string());
    if (auto a = anim.attribute("grid")) {
        KS_POINT grid(columns, rows);
        grid.Parse(a.as_string());
        SetGrid(grid.x, grid.y);
    }
    if (auto a = anim.attribute("frames")) frameCount = StringToInt(a.as_string());
    if (auto a = anim.attribute("fps")) fps = StringToFloat(a.as_string());
    // Refreshes the texture coordinates, which depend on the grid, flip and frame count just read.
    SetFrame(frame);
    return true;
}

void G_ANIMATION::LoadResources() {
    G_SPRITE::LoadResources();
    // The cell size depends on the texture just loaded.
    SetGrid(columns, rows);
}

}  // namespace KEL
