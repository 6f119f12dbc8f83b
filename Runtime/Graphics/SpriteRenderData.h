#pragma once

// What drawing needs of a sprite: its mesh, held in a reference-counted record
// that render jobs can keep while the sprite moves on to a private copy. So far
// only the mesh; the textures and atlas placement come with the sprite asset.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BatchRendering.h"

class ChannelAssigns;

/// A sprite's mesh: vertices and a triangle list. Freed under "Sprites" with
/// its last reference.
class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    SharedSpriteRenderData();

    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;

protected:
    ~SharedSpriteRenderData() override {}
};

/// A sprite's drawing data; holds one reference to its shared geometry.
struct SpriteRenderData
{
    SpriteRenderData() : m_SharedRenderData(nullptr) {}
    ~SpriteRenderData()
    {
        if (m_SharedRenderData != nullptr)
            m_SharedRenderData->Release();
    }
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    SharedSpriteRenderData* m_SharedRenderData;
};

/// The vertex channels a sprite draw produces: position, colour and the first
/// texture coordinate always, normal and tangent when the shader reads them.
uint32_t CalculateSpriteChannelMask(const ChannelAssigns& channels);
