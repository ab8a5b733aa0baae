/*
 * Maps a cell's text to its type; matching is case-sensitive, so "Cross" yields Square.
 */
#include "game/gameplay/ElementType.h"

GEElement::Type ParseElementType(const std::string& text) {
    return text == "cross" ? GEElement::Cross : GEElement::Square;
}
