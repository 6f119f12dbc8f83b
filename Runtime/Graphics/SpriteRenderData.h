#pragma once

// What drawing needs of a sprite: its textures, its rectangle as packed into
// the texture, the transform from mesh positions to texture pixels, and its
// mesh, held in a reference-counted record that render jobs can keep while the
// sprite moves on to a private copy (copy-on-write: nothing writes a geometry
// whose count is above 1).

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"

class ChannelAssigns;
class Sprite;
class Texture2D;

/// How an atlas packer placed a sprite (bits 2 to 5 of the settings).
/// Every int is a value of this type: numbers outside the enumerators (from
/// stored data and scripts) are held and compared as the integers they are.
enum SpritePackingRotation : int
{
    kSPRNone = 0,
    kSPRFlipHorizontal = 1,
    kSPRFlipVertical = 2,
    kSPRRotate180 = 3,
    kSPRRotate90 = 4
};

/// The sprite's mesh kind (bit 6 of the settings).
enum SpriteMeshType
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1
};

/// A sprite's mesh: vertices and a triangle list. Allocated 16-byte aligned and
/// freed under "Sprites" with its last reference.
class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    SharedSpriteRenderData();
    /// A new record (one reference) with copies of both arrays.
    SharedSpriteRenderData(const SharedSpriteRenderData& other);

    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;

protected:
    ~SharedSpriteRenderData() override {}
};

/// A sprite's drawing data. Holds one reference to its shared geometry:
/// copying shares it, assigning swaps the shared record, destroying releases it.
struct SpriteRenderData
{
    SpriteRenderData();
    SpriteRenderData(const SpriteRenderData& other);
    SpriteRenderData& operator=(const SpriteRenderData& other);
    ~SpriteRenderData();

    /// Bits of settingsRaw.
    enum
    {
        kSettingPacked = 1u << 0,
        kSettingPackingMode = 1u << 1,
        kSettingRotationShift = 2,
        kSettingRotationMask = 0xFu << 2,
        kSettingMeshTypeTight = 1u << 6
    };

    SpritePackingRotation GetPackingRotation() const
    {
        return (SpritePackingRotation)((settingsRaw & kSettingRotationMask) >> kSettingRotationShift);
    }

    /// The shared geometry with one more reference (made empty when missing); the caller releases it.
    SharedSpriteRenderData* AcquireSharedData();
    /// The geometry without a new reference (made empty when missing).
    SharedSpriteRenderData& GetSharedData();
    /// Replaces a geometry that others hold by a private copy.
    void UnshareData();

    /// A quad over rect, the pivot (rect centre + offset) at the mesh origin.
    void GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits);
    /// A mesh traced from the texture's alpha (or made from the polygon outline);
    /// outRect receives the traced bounds relative to rect's corner.
    void GenerateFullMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits, unsigned int extrude,
                          Rectf* outRect, bool isPolygon, const std::vector<dynamic_array<Vector2f, 4> >* outline);
    /// Sets the mesh from pixels relative to the sprite's rectangle corner and recomputes the UVs.
    void SetVertices(const Vector2f* pixels, size_t count, const Sprite& sprite);
    void SetVertices(const SpriteVertex* vertices, size_t count);
    void SetIndices(const uint16_t* indices, size_t count);
    void SetDirty() { m_UVsDirty = true; }
    bool AreUVsDirty() const { return m_UVsDirty; }

    /// Recomputes the vertices' texture coordinates when they are dirty (or
    /// forced) and the texture resolves.
    void CalculateUVsIfNeeded(bool force, const Vector2f& sourcePivot, const Rectf& rect);
    static void RecalculateUVs(dynamic_array<SpriteVertex>& vertices, const Texture2D& texture,
                               const Vector2f& sourcePivot, const Rectf& rect, const Vector4f& uvTransform,
                               const Rectf& textureRect, const Vector2f& textureRectOffset,
                               SpritePackingRotation rotation);

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw;
    Vector4f uvTransform;
    bool m_UVsDirty;
    SharedSpriteRenderData* m_SharedRenderData;
};

/// The vertex channels a sprite draw produces: position, colour and the first
/// texture coordinate always, normal and tangent when the shader reads them.
uint32_t CalculateSpriteChannelMask(const ChannelAssigns& channels);
