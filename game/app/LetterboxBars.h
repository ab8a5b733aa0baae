#pragma once
// The letterbox bars: the tile and line sprites of "data data.xml" drawn
// beside (or above and below) the canvas when the game is full screen, in
// the strips the window's picture shows around the canvas.
// The run of the game owns them: loaded at the engine's start, freed at
// its teardown while the renderer still exists.
#include <memory>

namespace KEL {
class G_SPRITE;
}

class gcLetterboxBars {
public:
    gcLetterboxBars();
    ~gcLetterboxBars();
    gcLetterboxBars(const gcLetterboxBars&) = delete;
    gcLetterboxBars& operator=(const gcLetterboxBars&) = delete;

    static constexpr const char* kFile = "data data.xml";

    // False when the file is missing or does not parse: the start then
    // fails, after the loading error's box has named the file.
    bool Load();
    // At the end of every render hook; nothing unless loaded and fullscreen
    // or mobile.
    void Draw();
    // Lets the sprites and their textures go; harmless when not loaded.
    void Free();

private:
    std::unique_ptr<KEL::G_SPRITE> m_tile;
    std::unique_ptr<KEL::G_SPRITE> m_line;
};
