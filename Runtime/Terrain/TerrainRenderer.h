#pragma once

#include "Runtime/Objects/PPtr.h"

class TerrainData;

/// The patch renderer of one terrain: here the links to the renderers of the
/// terrains next to it, whose heightmaps continue its grid across the edges.
class TerrainRenderer
{
public:
    explicit TerrainRenderer(TerrainData* terrainData);

    /// [0] top (+z), [1] right (+x), [2] bottom (-z), [3] left (-x).
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);

    TerrainRenderer* m_Neighbors[4];
    PPtr<TerrainData> m_TerrainData;
};
