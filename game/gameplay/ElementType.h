#pragma once
// What a board cell holds, and the two tools that open cells: the same two
// numbers, so "tool == type" is the whole test of a right move.
#include <cstdint>
#include <string>

namespace GEElement {
enum Type : int32_t {
    Square = 100,  // a filled cell; also the fill tool
    Cross = 101,   // an empty cell; also the cross tool
};
}  // namespace GEElement

// Exactly "cross" gives Cross; every other text gives Square.
GEElement::Type ParseElementType(const std::string& text);
