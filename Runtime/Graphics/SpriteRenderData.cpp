/*
 * Builds and edits a sprite's mesh and derives its texture coordinates from vertex positions. The
 * generators and setters call UnshareData first and only then fetch the record through
 * GetSharedData, so a mesh that another holder reads stays unchanged. Positions are stored in
 * units around the pivot, while uvTransform keeps the way back to texture pixels; RecalculateUVs
 * joins the two. m_UVsDirty delays that step until CalculateUVsIfNeeded finds a texture, unless a
 * caller forces it.
 */
#include "Runtime/Graphics/SpriteRenderData.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteOutline.h"
#include "Runtime/Textures/Texture2D.h"

SharedSpriteRenderData::SharedSpriteRenderData()
    : ThreadSharedObject(kMemSprites), vertices(kMemDynamicArray), indices(kMemDynamicArray)
{
}

SharedSpriteRenderData::SharedSpriteRenderData(const SharedSpriteRenderData& other)
    : ThreadSharedObject(kMemSprites), vertices(kMemDynamicArray), indices(kMemDynamicArray)
{
    // Only the arrays come from the source; the base is built afresh, so the source's reference
    // count is not carried over.
    vertices.assign(other.vertices.begin(), other.vertices.end());
    indices.assign(other.indices.begin(), other.indices.end());
}

namespace
{
SharedSpriteRenderData* NewSpriteGeometry()
{
    return new (kMemSprites, 16, __FILE__, __LINE__) SharedSpriteRenderData();
}
}

SpriteRenderData::SpriteRenderData()
    : textureRect()
    , textureRectOffset()
    , settingsRaw(0)
    , uvTransform(1.0f, 0.0f, 1.0f, 0.0f)
    , m_UVsDirty(true)
    , m_SharedRenderData(NewSpriteGeometry())
{
}

SpriteRenderData::SpriteRenderData(const SpriteRenderData& other)
    : texture(other.texture)
    , alphaTexture(other.alphaTexture)
    , textureRect(other.textureRect)
    , textureRectOffset(other.textureRectOffset)
    , settingsRaw(other.settingsRaw)
    , uvTransform(other.uvTransform)
    , m_UVsDirty(other.m_UVsDirty)
    , m_SharedRenderData(other.m_SharedRenderData)
{
    if (m_SharedRenderData != nullptr)
        m_SharedRenderData->AddRef();
}

SpriteRenderData& SpriteRenderData::operator=(const SpriteRenderData& other)
{
    // The new reference is taken before the old one is dropped. On self-assignment, or when both
    // sides share one record, releasing first could free the record about to be stored.
    if (other.m_SharedRenderData != nullptr)
        other.m_SharedRenderData->AddRef();
    if (m_SharedRenderData != nullptr)
        m_SharedRenderData->Release();
    m_SharedRenderData = other.m_SharedRenderData;
    texture = other.texture;
    alphaTexture = other.alphaTexture;
    textureRect = other.textureRect;
    textureRectOffset = other.textureRectOffset;
    settingsRaw = other.settingsRaw;
    uvTransform = other.uvTransform;
    m_UVsDirty = other.m_UVsDirty;
    return *this;
}

SpriteRenderData::~SpriteRenderData()
{
    if (m_SharedRenderData != nullptr)
        m_SharedRenderData->Release();
}

SharedSpriteRenderData& SpriteRenderData::GetSharedData()
{
    if (m_SharedRenderData == nullptr)
        m_SharedRenderData = NewSpriteGeometry();
    return *m_SharedRenderData;
}

SharedSpriteRenderData* SpriteRenderData::AcquireSharedData()
{
    SharedSpriteRenderData& geometry = GetSharedData();
    // While the caller keeps this reference the count is above 1, so the next edit here goes to a
    // private copy and the caller's mesh stays as it was.
    geometry.AddRef();
    return &geometry;
}

void SpriteRenderData::UnshareData()
{
    SharedSpriteRenderData& geometry = GetSharedData();
    // A count of 1 is this object's own reference, so the record can be written in place.
    if (geometry.GetRefCount() == 1)
        return;
    // Copied while this object's reference still keeps the source alive; after Release another
    // holder may free it. With a count of 3, the old record drops to 2 and the copy starts at 1.
    // References obtained from GetSharedData before this call no longer name the current record.
    SharedSpriteRenderData* copy = new (kMemSprites, 16, __FILE__, __LINE__) SharedSpriteRenderData(geometry);
    geometry.Release();
    m_SharedRenderData = copy;
}

void SpriteRenderData::GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits)
{
    UnshareData();
    SharedSpriteRenderData& geometry = GetSharedData();
    const float hw = rect.width * 0.5f;
    const float hh = rect.height * 0.5f;
    // Position times scale plus shift gives a texture pixel, and the shift is the pivot's own
    // pixel. With rect.x 10, width 20, offset 4 and 100 pixels per unit, the shift is 24 and the
    // left edge is -0.14, which maps back to 10.
    uvTransform = Vector4f(pixelsToUnits, rect.x + hw + offset.x, pixelsToUnits, rect.y + hh + offset.y);

    geometry.vertices.resize_uninitialized(4);
    const float left = (-hw - offset.x) / pixelsToUnits;
    const float right = (hw - offset.x) / pixelsToUnits;
    const float top = (hh - offset.y) / pixelsToUnits;
    const float bottom = (-hh - offset.y) / pixelsToUnits;
    // The zero coordinates are filled in by RecalculateUVs. m_UVsDirty is not changed here, so
    // that happens only if the flag is already set or the call is forced.
    geometry.vertices[0] = SpriteVertex{Vector3f(left, top, 0.0f), Vector2f(0.0f, 0.0f)};
    geometry.vertices[1] = SpriteVertex{Vector3f(right, top, 0.0f), Vector2f(0.0f, 0.0f)};
    geometry.vertices[2] = SpriteVertex{Vector3f(left, bottom, 0.0f), Vector2f(0.0f, 0.0f)};
    geometry.vertices[3] = SpriteVertex{Vector3f(right, bottom, 0.0f), Vector2f(0.0f, 0.0f)};
    // Both triangles run clockwise with y up, sharing the edge from top right to bottom left.
    static const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
    geometry.indices.assign(kQuadIndices, kQuadIndices + 6);
}

void SpriteRenderData::GenerateFullMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits,
                                        unsigned int extrude, Rectf* outRect, bool isPolygon,
                                        const std::vector<dynamic_array<Vector2f, 4> >* outline)
{
    // The arrays are handed over by address to be written in place, so they must belong to this
    // object alone by then.
    UnshareData();
    SharedSpriteRenderData& geometry = GetSharedData();
    // The outline is only read on the polygon path, never written (it is the caller's).
    GenerateSpriteOutline(texture, pixelsToUnits, rect, offset, -1.0f, 0, true, extrude, 1, isPolygon,
                          const_cast<SpriteOutlinePaths*>(outline), &geometry.vertices, &geometry.indices, outRect,
                          &uvTransform);
}

void SpriteRenderData::SetVertices(const Vector2f* pixels, size_t count, const Sprite& sprite)
{
    UnshareData();
    SharedSpriteRenderData& geometry = GetSharedData();
    const Vector2f pivot = sprite.GetPivot();
    const float ppu = sprite.m_PixelsToUnits;
    geometry.vertices.resize_initialized(count, SpriteVertex{Vector3f(), Vector2f()});
    // The pivot is in pixels here: pixel 30 with pivot 10 and 100 pixels per unit lands at 0.2.
    for (size_t i = 0; i < count; ++i)
        geometry.vertices[i].pos = Vector3f((pixels[i].x - pivot.x) / ppu, (pixels[i].y - pivot.y) / ppu, 0.0f);
    // Forced because the positions have changed even if the flag is clear. The existing
    // uvTransform is used, and the source pivot is a fraction of the rectangle, unlike the pixel
    // pivot above.
    CalculateUVsIfNeeded(true, sprite.GetSourcePivot(), sprite.m_Rect);
}

void SpriteRenderData::SetVertices(const SpriteVertex* vertices, size_t count)
{
    UnshareData();
    // The coordinates inside the given vertices are kept as passed until a later recalculation
    // overwrites them.
    GetSharedData().vertices.assign(vertices, vertices + count);
}

void SpriteRenderData::SetIndices(const uint16_t* indices, size_t count)
{
    UnshareData();
    GetSharedData().indices.assign(indices, indices + count);
}

void SpriteRenderData::CalculateUVsIfNeeded(bool force, const Vector2f& sourcePivot, const Rectf& rect)
{
    if (!m_UVsDirty && !force)
        return;
    Texture2D* source = texture;
    // Leaving before UnshareData avoids a needless copy, and a set dirty flag stays set, so a
    // later call tries again.
    if (source == nullptr)
        return;
    UnshareData();
    RecalculateUVs(GetSharedData().vertices, *source, sourcePivot, rect, uvTransform, textureRect, textureRectOffset,
                   GetPackingRotation());
    m_UVsDirty = false;
}

void SpriteRenderData::RecalculateUVs(dynamic_array<SpriteVertex>& vertices, const Texture2D& texture,
                                      const Vector2f& sourcePivot, const Rectf& rect, const Vector4f& uvTransform,
                                      const Rectf& textureRect, const Vector2f& textureRectOffset,
                                      SpritePackingRotation rotation)
{
    const float W = (float)texture.GetGLWidth();
    const float H = (float)texture.GetGLHeight();
    const Vector4f& T = uvTransform;
    // Pivot pixel, less the pivot's distance from the rectangle's corner, plus the packed part's
    // offset: with shift 20, width 20, pivot 0.5 and no offset, left is 10.
    const float left = T.y - rect.width * sourcePivot.x + textureRectOffset.x;
    const float right = left + textureRect.width;
    const float bottom = T.w - rect.height * sourcePivot.y + textureRectOffset.y;
    const float top = bottom + textureRect.height;
    // Subtracting a coordinate from this sum mirrors it about the middle of the packed part. For
    // edges 10 and 30 in a texture 100 wide the sum is 0.4, so 0.1 becomes 0.3 and stays inside
    // the part.
    const float spanU = (left + right) / W;
    const float spanV = (bottom + top) / H;
    for (SpriteVertex& vertex : vertices)
    {
        const Vector3f& p = vertex.pos;
        const float u = (p.x * T.x + T.y) / W;
        const float v = (p.y * T.z + T.w) / H;
        switch (rotation)
        {
            case kSPRNone: vertex.uv = Vector2f(u, v); break;
            case kSPRFlipHorizontal: vertex.uv = Vector2f(spanU - u, v); break;
            case kSPRFlipVertical: vertex.uv = Vector2f(u, spanV - v); break;
            case kSPRRotate180: vertex.uv = Vector2f(spanU - u, spanV - v); break;
            // The position's axes trade places before scaling, so u and v from above do not serve
            // here.
            case kSPRRotate90: vertex.uv = Vector2f((p.y * T.x + T.y) / W, (p.x * T.z + T.w) / H); break;
            // The four rotation bits can hold 5 to 15 as well; for those the vertices keep the
            // coordinates they had.
            default: break;
        }
    }
}

uint32_t CalculateSpriteChannelMask(const ChannelAssigns& channels)
{
    const uint32_t always = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    const uint32_t optional = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    // Other channels in the source map are dropped. With neither normal nor tangent,
    // SpriteRenderer's batch writers take their plain path of 24 bytes per vertex.
    return always | (channels.GetSourceMap() & optional);
}
