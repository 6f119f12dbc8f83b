#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/Terrain/TerrainData.h"

TerrainRenderer::TerrainRenderer(TerrainData* terrainData) : m_TerrainData(terrainData)
{
    for (TerrainRenderer*& neighbor : m_Neighbors)
        neighbor = nullptr;
}

void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    m_Neighbors[0] = top;
    m_Neighbors[1] = right;
    m_Neighbors[2] = bottom;
    m_Neighbors[3] = left;
}
