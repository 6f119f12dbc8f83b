/*
 * Draws a sprite's mesh as one chunk of the device's dynamic vertex buffer. DrawSpriteRaw brings
 * the texture coordinates up to date and holds a reference to the shared geometry while
 * DrawSharedSprite runs. That function sizes a chunk from the shader's channels, has it filled,
 * releases it and only then draws it.
 */
#include "Runtime/Graphics/SpriteDrawing.h"

#include <utility>

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/VertexData.h"

namespace
{
uint8_t ColorComponentToByte(float value)
{
    // The negated test also catches NaN, which fails every comparison, and turns it into 0. In
    // range the value is rounded: 0.5 becomes 128.
    if (!(value >= 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    return (uint8_t)(value * 255.0f + 0.5f);
}
}

namespace DrawUtil
{
void DrawSpriteRaw(const ChannelAssigns& channels, Sprite& sprite, const ColorRGBAf& color)
{
    SpriteRenderData& renderData = sprite.GetRenderData(false);
    // Tested before anything reads the mesh, since a bad index would reach past the vertices.
    if (!sprite.HasValidGeometry())
        return;
    renderData.CalculateUVsIfNeeded(false, sprite.GetSourcePivot(), sprite.m_Rect);
    SharedSpriteRenderData* shared = renderData.AcquireSharedData();
    DrawSharedSprite(channels, *shared, color);
    shared->Release();
}

void DrawSharedSprite(const ChannelAssigns& channels, const SharedSpriteRenderData& geometry, const ColorRGBAf& color)
{
    if (geometry.indices.empty())
        return;
    const uint32_t channelMask = CalculateSpriteChannelMask(channels);
    const uint32_t stride = CalculateVertexSize(channelMask, VertexLayouts::kVertexChannelsDefault);
    const uint32_t vertexCount = (uint32_t)geometry.vertices.size();
    const uint32_t indexCount = (uint32_t)geometry.indices.size();
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    DynamicVBOChunkHandle handle = vbo.AllocateHandle();
    // Without a chunk the sprite is skipped for this draw, and there is nothing to release.
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &handle))
        return;
    ColorRGBA32 packed(ColorComponentToByte(color.r), ColorComponentToByte(color.g), ColorComponentToByte(color.b),
                       ColorComponentToByte(color.a));
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(packed.r, packed.b);
    uint8_t* vertexCursor = handle.vertexData;
    uint16_t* indexCursor = reinterpret_cast<uint16_t*>(handle.indexData);
    TransformSprite(vertexCursor, indexCursor, channelMask, Matrix4x4f(),
                    vertexCount != 0 ? geometry.vertices.data() : nullptr, (int)vertexCount, geometry.indices.data(),
                    (int)indexCount, packed, 0);
    // The chunk is filled completely, so the released counts equal the requested ones.
    vbo.ReleaseChunk(handle, vertexCount, indexCount);
    // Comes from the same channelMask as the stride and the fill; another mask would make the
    // device misread the vertices.
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(channelMask);
    vbo.DrawChunk(handle, channels, format->GetAvailableChannels(), format->GetVertexDeclaration(channels.GetSourceMap()),
                  nullptr);
}
}
