/*
 * Gives read access to the points of an input workspace for debug display, and fills the falloff
 * table from its fixed sample distances. The point count bounds the indices that the point query
 * accepts.
 */
#include "Platform/Enlighten/EnlightenDebug.h"

#include <cstring>

namespace Enlighten
{
const float InputLightFalloffTable::g_TableSampleIndices[InputLightFalloffTable::kSampleCount] = {
    1.0f, 0.8f, 0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f, 0.2857143f,
    0.25f, 0.21821789f, 0.18898223f, 0.1611646f, 0.13363062f, 0.10482848f, 0.07142857f, 0.0f
};

InputLightFalloffTable::InputLightFalloffTable()
{
    for (int i = 0; i < kSampleCount; ++i)
    {
        const float s = g_TableSampleIndices[i];
        // Distance 1 gives 1 ÷ 26, about 0.038; 0.8 gives 1 ÷ 17, about 0.059; 0 gives 1. Entries
        // therefore rise with the index.
        m_Table[i] = 1.0f / (1.0f + 25.0f * s * s);
    }
}

int GetNumberOfPointsInInputWorkspace(const InputWorkspace* inputWorkspace)
{
    return inputWorkspace == nullptr ? 0 : (int)inputWorkspace->pointCount;
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* inputWorkspace, InputWorkspaceDebugPoint* point, int index)
{
    // The negative test comes first, since the cast would turn -1 into a huge unsigned value.
    if (inputWorkspace == nullptr || point == nullptr || index < 0 || (uint32_t)index >= inputWorkspace->pointCount)
        return false;
    const InputPoint& source = inputWorkspace->points[index];
    memcpy(point->position, source.position, sizeof(point->position));
    memcpy(point->normal, source.normal, sizeof(point->normal));
    point->litColour[0] = point->litColour[1] = point->litColour[2] = 0.0f;
    memcpy(point->debug, source.debug, sizeof(point->debug));
    point->zero = 0;
    return true;
}
} // namespace Enlighten
