/*
 * Fixes the memory layout of two plain records for drawing a GUI style, and checks it at compile
 * time. Both begin with the style pointer and the rectangle; the second adds a text range, two
 * colours and one more flag. A field moved, widened or inserted on this side stops the build at an
 * assertion instead of shifting what the managed side wrote.
 */
#pragma once

// The records through which the managed GUIStyle passes its draw calls by
// reference. Field order and widths are fixed on both sides (the managed
// structs Internal_DrawArguments and Internal_DrawWithTextSelectionArguments);
// flags are int32, non-zero meaning true.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class GUIStyle;

#pragma pack(push, 4)
struct MonoInternal_DrawArguments
{
    GUIStyle* target;
    Rectf position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

// The 4-byte packing matters here: 8 + 16 + 2 * 4 + 2 * 16 + 5 * 4 = 84, which the pointer's
// natural 8-byte alignment would round up to 88.
struct MonoInternal_DrawWithTextSelectionArguments
{
    GUIStyle* target;
    Rectf position;
    int32_t firstPos;
    int32_t lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};
#pragma pack(pop)

// 8 + 16 + 4 * 4 = 40 holds with 8-byte pointers only.
static_assert(sizeof(MonoInternal_DrawArguments) == 40, "the draw record is 40 bytes");
static_assert(offsetof(MonoInternal_DrawArguments, position) == 8, "position at byte 8");
static_assert(offsetof(MonoInternal_DrawArguments, isHover) == 24, "flags from byte 24");
static_assert(offsetof(MonoInternal_DrawArguments, hasKeyboardFocus) == 36, "keyboard focus at byte 36");
static_assert(sizeof(MonoInternal_DrawWithTextSelectionArguments) == 84, "the text-selection record is 84 bytes");
static_assert(offsetof(MonoInternal_DrawWithTextSelectionArguments, firstPos) == 24, "first position at byte 24");
static_assert(offsetof(MonoInternal_DrawWithTextSelectionArguments, cursorColor) == 32, "cursor colour at byte 32");
static_assert(offsetof(MonoInternal_DrawWithTextSelectionArguments, selectionColor) == 48, "selection colour at 48");
static_assert(offsetof(MonoInternal_DrawWithTextSelectionArguments, isHover) == 64, "flags from byte 64");
static_assert(offsetof(MonoInternal_DrawWithTextSelectionArguments, drawSelectionAsComposition) == 80,
              "composition flag at byte 80");
