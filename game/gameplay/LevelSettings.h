#pragma once
// gcLevelSettings: the geometry and looks of the board of the level in play,
// read from the level file's "settings" element, plus what the effects file
// gives every level (animations, effect settings, the selection run style).
#include <cstdint>
#include <map>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Property.h"
#include "engine/graphics/Animation.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/graphics/Sprite.h"

struct gcLevelSettings {
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t shiftBlockX = 0;
    int32_t shiftBlockY = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t cellsPerBlockX = 0;
    int32_t cellsPerBlockY = 0;
    int32_t boardWidth = 0;   // derived
    int32_t boardHeight = 0;  // derived
    float positionX = 0.0f;   // the board centre
    float positionY = 0.0f;
    float frameCornerX = 0.0f;  // derived
    float frameCornerY = 0.0f;
    float gridOriginX = 0.0f;  // derived
    float gridOriginY = 0.0f;
    uint32_t bonuses = 0;
    int32_t blocksAcross = 0;  // derived
    int32_t blocksDown = 0;
    KEL::G_SPRITE block;
    KEL::G_SPRITE selectionYes;
    KEL::G_SPRITE selectionNo;
    std::map<std::string, KEL::G_ANIMATION> animations;  // from the effects file
    KCPropertyMap effects;                               // "open_delay", "end_level_time", ...
    KCTextStyle fontSelected;                            // numbers along a selected run

    // What reading a "settings" element came to.
    enum class ReadResult { Loaded, Missing, OutOfRange };
    // Reads the six attributes and the three sprites of the level's
    // "settings" element, then derives the rest. Missing as soon as one is
    // missing; OutOfRange when the sizes break the rule of LevelSizes.h
    // (SizeFault says which).
    ReadResult Read(const pugi::xml_node& settings);
    // Read, answering whether the block was loaded.
    bool Load(const pugi::xml_node& settings) { return Read(settings) == ReadResult::Loaded; }
    // The first size of the read values outside the rule of LevelSizes.h,
    // as a line's words; empty when they all fit.
    std::string SizeFault() const;
    // Blocks, board size, frame corner and grid origin from the read values.
    void Derive();
    // The effects' animation of that name, or null.
    const KEL::G_ANIMATION* FindAnimation(const std::string& name) const;
};
