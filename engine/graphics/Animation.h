#pragma once
// G_ANIMATION: a sprite whose texture is a grid of equal cells played frame
// by frame. Frames are numbered row-major; the flags loop, ping_pong and
// reverese ("reverese" is the data key) decide what happens at the ends.
#include <cstdint>

#include "engine/graphics/Sprite.h"

namespace KEL {

class G_ANIMATION : public G_SPRITE {
public:
    bool reverese = true;
    bool pingPong = false;
    bool loop = true;
    bool flip = false;
    bool playing = false;
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t frame = 0;       // the next frame to show
    int32_t frameCount = 1;
    int32_t step = 1;
    float fps = 1.0f;
    float phase = 0.0f;
    float startDelay = 0.0f;
    float cellU = 1.0f;
    float cellV = 1.0f;

    G_ANIMATION();
    explicit G_ANIMATION(const pugi::xml_node& node);
    G_ANIMATION(const G_ANIMATION& other);
    G_ANIMATION& operator=(const G_ANIMATION& other) {
        Assign(other);
        return *this;
    }
    ~G_ANIMATION() override;

    bool LoadXml(const pugi::xml_node& node) override;
    void LoadResources() override;

    using G_SPRITE::Assign;  // from a plain sprite: the animation fields stay
    void Assign(const G_ANIMATION& other);
    // Default state: the flags and numbers above, addressing bits cleared,
    // frame 0 shown.
    void Init();
    // Grid size (values below 1 count as 1); the quad becomes one cell unless
    // the grid is 1 x 1.
    void SetGrid(int32_t columns, int32_t rows);
    // Shows frame index mod frame count and resets the phase.
    void SetFrame(int32_t index);
    // One frame of playback on the global frame step; 1 when the frame changed.
    int Advance();
    // The same with an explicit step in seconds.
    int AdvanceBy(float dt);

private:
    void CopyFields(const G_ANIMATION& other);
};

}  // namespace KEL
