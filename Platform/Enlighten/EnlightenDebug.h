#pragma once
// Debug points of an input workspace and the light falloff table.

#include "Platform/Enlighten/EnlightenKit.h"

namespace Enlighten
{
// The lit colour follows the normal; the point's three debug bytes follow the
// lit colour.
struct InputWorkspaceDebugPoint
{
    float position[3];
    float normal[3];
    float litColour[3];
    uint8_t debug[3];
    uint8_t zero;
};
static_assert(sizeof(InputWorkspaceDebugPoint) == 40, "a debug point is 40 bytes");

int GetNumberOfPointsInInputWorkspace(const InputWorkspace* inputWorkspace);
// The point's position, normal and debug bytes, its lit colour 0; false outside
// 0 .. count − 1.
bool GetInputWorkspaceDebugPoint(const InputWorkspace* inputWorkspace, InputWorkspaceDebugPoint* point, int index);

// Light falloff sampled at 16 distances (g_TableSampleIndices, falling from 1 to
// 0); the solver interpolates linearly between adjacent samples.
class InputLightFalloffTable
{
public:
    enum { kSampleCount = 16 };
    static const float g_TableSampleIndices[kSampleCount];
    // Entry i is 1 ÷ (1 + 25 sᵢ²).
    InputLightFalloffTable();
    float m_Table[kSampleCount];
};
} // namespace Enlighten
