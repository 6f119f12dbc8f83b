/*
 * Keeps a sprite's rectangle, pivot offset and mesh consistent however the mesh arrives: built by
 * Initialize, replaced by OverrideGeometry or read by Transfer. Each route settles
 * m_InvalidGeometry, which drawing consults through HasValidGeometry. Texture coordinates follow
 * separately: Initialize and ReloadAll only mark them dirty, and CalculateUVsIfNeeded brings them
 * up to date later. The pivot, padding, UV and bounds queries work from the stored fields on each
 * call and cache nothing.
 */
#include "Runtime/Graphics/Sprite.h"

#include <algorithm>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Graphics/SpriteOutline.h"
#include "Runtime/Graphics/SpriteTransfer.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Textures/Texture2D.h"

Sprite::Sprite(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Rect()
    , m_Offset()
    , m_Border()
    , m_RD()
    , m_PixelsToUnits(100.0f)
    , m_Extrude(0)
    , m_IsPolygon(false)
    , m_InvalidGeometry(false)
{
}

Sprite::~Sprite()
{
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset", kSpriteFlowStyle);
    transfer.Transfer(m_Border, "m_Border", kSpriteFlowStyle);
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    // The bool above can leave the stream off alignment for the render data. The order of these
    // calls is the stored layout, so moving one changes how existing data is read.
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    // Only a reading transfer can replace the mesh, so a writing one leaves the flag alone.
    if constexpr (TransferFunction::IsReading())
        CheckGeometry();
}

// A mesh passes when its indices form whole triangles and each index is below the vertex count.
// With 4 vertices, 0 1 2 2 1 3 passes, while an index of 4 or a count of 5 indices fails. An empty
// index list passes, as it reads no vertex.
void Sprite::CheckGeometry()
{
    const SharedSpriteRenderData& geometry = m_RD.GetSharedData();
    const size_t vertexCount = geometry.vertices.size();
    bool invalid = geometry.indices.size() % 3 != 0;
    for (size_t i = 0; !invalid && i < geometry.indices.size(); ++i)
        invalid = geometry.indices[i] >= vertexCount;
    m_InvalidGeometry = invalid;
}

void Sprite::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Must run before the test below, so that the report is about the mesh as it is now stored.
    CheckGeometry();
    if (m_InvalidGeometry)
        ErrorStringObject(Format("Sprite '%s' has invalid geometry and will not be drawn.", GetName()),
                          GetInstanceID());
    m_RD.CalculateUVsIfNeeded(false, GetSourcePivot(), m_Rect);
}

// Nothing is recomputed here. Each sprite pays for its new coordinates at the next
// CalculateUVsIfNeeded, for instance when DrawSpriteRaw draws it.
void Sprite::ReloadAll()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(ClassTraits_Sprite::kClassID, sprites, false);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->m_RD.SetDirty();
}

Vector2f Sprite::GetPivot() const
{
    // m_Offset counts from the rectangle's centre, so half the size is added back: a 100 by 50
    // rectangle with offset (-50, -25) gives (0, 0).
    return Vector2f(m_Rect.width * 0.5f + m_Offset.x, m_Rect.height * 0.5f + m_Offset.y);
}

Vector2f Sprite::GetSourcePivot() const
{
    // Measured against the packed rectangle, not m_Rect, so the two pivots differ once margins are
    // trimmed. A packed size of 40 by 20 with offset (10, 0) gives (0.75, 0.5).
    const Rectf& packed = m_RD.textureRect;
    return Vector2f((packed.width * 0.5f + m_Offset.x) / packed.width,
                    (packed.height * 0.5f + m_Offset.y) / packed.height);
}

Vector2f Sprite::PivotToOffset(const Rectf& rect, const Vector2f& pivot)
{
    // A pivot of (0.5, 0.5) gives no offset, and (0, 0) on a 64 by 32 rectangle gives (-32, -16).
    // GetPivot reverses this, but returns pixels instead of a fraction.
    return Vector2f(pivot.x * rect.width - rect.width * 0.5f, pivot.y * rect.height - rect.height * 0.5f);
}

Vector4f Sprite::GetPadding(bool) const
{
    // Right and top are what remains after the margin and the packed size: for a 64 by 64
    // rectangle packed to 40 by 50 at margin (10, 4), the result is (10, 4, 14, 10).
    const Rectf& packed = m_RD.textureRect;
    const Vector2f& margin = m_RD.textureRectOffset;
    return Vector4f(margin.x, margin.y, m_Rect.width - (margin.x + packed.width),
                    m_Rect.height - (margin.y + packed.height));
}

namespace
{
/// The device size of the sprite's texture; false without a texture.
bool SpriteTextureDeviceSize(const SpriteRenderData& rd, float& width, float& height)
{
    Texture2D* texture = rd.texture;
    // On failure width and height stay unset, so callers must test the result before using them.
    if (texture == nullptr)
        return false;
    width = (float)texture->GetGLWidth();
    height = (float)texture->GetGLHeight();
    return true;
}
}

Vector4f Sprite::GetOuterUVs(bool) const
{
    float W, H;
    if (!SpriteTextureDeviceSize(m_RD, W, H))
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    // A packed rectangle at (32, 16) of 64 by 32 pixels in a 128 by 64 texture gives (0.25, 0.25,
    // 0.75, 0.75).
    const Rectf& r = m_RD.textureRect;
    return Vector4f(r.x / W, r.y / H, (r.x + r.width) / W, (r.y + r.height) / H);
}

Vector4f Sprite::GetInnerUVs(bool) const
{
    float W, H;
    if (!SpriteTextureDeviceSize(m_RD, W, H))
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const Rectf& r = m_RD.textureRect;
    // The border counts from the edges of m_Rect, but r has already lost the padding, so each side
    // moves in by border minus padding. A left border of 12 with 10 pixels trimmed moves in by 2.
    const Vector4f p = GetPadding();
    const Vector4f& b = m_Border;
    return Vector4f((r.x + b.x - p.x) / W, (r.y + b.y - p.y) / H, (r.x + r.width - (b.z - p.z)) / W,
                    (r.y + r.height - (b.w - p.w)) / H);
}

AABB Sprite::GetBounds(const Vector2f& shift) const
{
    const float ppu = m_PixelsToUnits;
    const float hw = m_Rect.width / ppu * 0.5f;
    const float hh = m_Rect.height / ppu * 0.5f;
    // The pivot is the origin, so the rectangle's centre lies at minus the offset. For 200 by 100
    // pixels at 100 per unit with a bottom-left pivot, the offset is (-1, -0.5) units, and the
    // centre and half size are both (1, 0.5).
    const Vector2f o = m_Offset / ppu;
    return AABB(Vector3f(shift.x - o.x, shift.y - o.y, 0.0f), Vector3f(hw, hh, 0.1f));
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                        unsigned int extrude, SpriteMeshType meshType, const Vector4f& border, bool isPolygon,
                        const std::vector<dynamic_array<Vector2f, 4> >* outline)
{
    const bool tight = meshType == kSpriteMeshTypeTight && rect.width >= 32.0f && rect.height >= 32.0f;
    const bool readable = texture != nullptr && texture->HasPixelData();

    // These fields must be set before a mesh is built, because both generators below are given
    // m_Rect and m_Offset.
    m_Rect = rect;
    m_Offset = PivotToOffset(rect, pivot);
    m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_Border = border;
    m_IsPolygon = isPolygon;
    m_RD.texture = PPtr<Texture2D>(texture);

    // A quad is the fallback when there are no readable pixels to trace or the request is not
    // tight or too small. A polygon sprite takes the other branch whatever its size or texture,
    // since its shape can come from outline.
    if (!(readable && tight) && !isPolygon)
    {
        m_RD.GenerateQuadMesh(m_Rect, m_Offset, pixelsToUnits);
        m_RD.textureRect = m_Rect;
        // Bit 6 takes the low bit of the requested type, not of the mesh built, so a tight request
        // that fell back to a quad still records its request.
        m_RD.settingsRaw = (m_RD.settingsRaw & ~(uint32_t)SpriteRenderData::kSettingMeshTypeTight) |
                           (((uint32_t)meshType & 1u) << 6);
    }
    else
    {
        Rectf traced;
        m_RD.GenerateFullMesh(m_Rect, m_Offset, pixelsToUnits, extrude, &traced, isPolygon, outline);
        // The traced bounds count from the rectangle's corner and are moved into texture pixels:
        // (5, 3) in a rectangle at (100, 200) becomes (105, 203). The margin below is then (5, 3),
        // and (0, 0) for a quad.
        m_RD.textureRect = Rectf(traced.x + m_Rect.x, traced.y + m_Rect.y, traced.width, traced.height);
        m_RD.settingsRaw |= SpriteRenderData::kSettingMeshTypeTight;
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - m_Rect.x, m_RD.textureRect.y - m_Rect.y);
    m_RD.SetDirty();
    m_InvalidGeometry = false;
}

bool Sprite::OverrideGeometry(const Vector2f* vertices, size_t vertexCount, const uint16_t* indices,
                              size_t indexCount)
{
    // Indices are 16 bits wide, so the count is held to that range too: 65535 vertices pass and
    // 65536 are refused.
    if (vertexCount >= 65536)
    {
        ErrorStringObject(
            Format("Vertex array is too large. A sprite mesh may not have more than %d vertices.", 65535),
            GetInstanceID());
        return false;
    }
    if (indexCount % 3 != 0)
    {
        ErrorStringObject("Invalid triangle index count. The number of supplied triangle indices must be a multiple "
                          "of 3.",
                          GetInstanceID());
        return false;
    }
    for (size_t i = 0; i < indexCount; ++i)
    {
        if (indices[i] >= vertexCount)
        {
            ErrorStringObject(Format("Invalid triangle index array. Some indices are referencing out of bounds "
                                     "vertices. IndexCount: %d, VertexCount: %d.",
                                     (int)indexCount, (int)vertexCount),
                              GetInstanceID());
            return false;
        }
    }
    for (size_t i = 0; i < vertexCount; ++i)
    {
        const Vector2f& v = vertices[i];
        // The vertices are still pixels from the rectangle's corner here, and the edges count as
        // inside: on 64 by 32, (64, 32) passes and (65, 0) fails.
        if (v.x < 0.0f || v.y < 0.0f || v.x > m_Rect.width || v.y > m_Rect.height)
        {
            ErrorStringObject(Format("Invalid vertex array. Some vertices are outside of the Sprite rectangle: (%f, "
                                     "%f).",
                                     m_Rect.width, m_Rect.height),
                              GetInstanceID());
            return false;
        }
    }
    m_RD.SetVertices(vertices, vertexCount, *this);
    m_RD.SetIndices(indices, indexCount);
    // The checks above cover all that CheckGeometry tests, so the flag can be cleared directly.
    m_InvalidGeometry = false;
    return true;
}

void Sprite::GenerateOutline(float detail, unsigned char alphaTolerance, bool holeDetection,
                             std::vector<dynamic_array<Vector2f, 4> >& outline, int extrude)
{
    if (!m_IsPolygon)
    {
        // Always traced: paths the caller left in outline are not a shape to keep.
        const unsigned int extrusion = extrude < 0 ? m_Extrude : (unsigned int)extrude;
        GenerateSpriteOutline(m_RD.texture, m_PixelsToUnits, m_Rect, m_Offset, detail, alphaTolerance, holeDetection,
                              extrusion, 1, false, &outline, nullptr, nullptr, nullptr, nullptr);
        // The traced paths are in pixels around the pivot: at 100 pixels per unit, a point 50
        // pixels to the right becomes 0.5.
        const float scale = 1.0f / m_PixelsToUnits;
        for (dynamic_array<Vector2f, 4>& path : outline)
            for (Vector2f& point : path)
                point = point * scale;
        return;
    }
    // The mesh boundary is a single path, so extra paths are dropped and an existing first one is
    // kept for reuse.
    outline.resize(std::min<size_t>(outline.size(), 1));
    if (outline.empty())
        outline.push_back(dynamic_array<Vector2f, 4>(kMemDynamicArray));
    // The reference keeps the geometry alive while it is read and must be paired with the Release
    // below. Its vertices are already in sprite units, so no scaling follows.
    SharedSpriteRenderData* geometry = m_RD.AcquireSharedData();
    GenerateOutlineFromMeshData(geometry->indices, geometry->vertices, outline[0]);
    geometry->Release();
}

IMPLEMENT_OBJECT_CLASS(Sprite, Sprite)
IMPLEMENT_OBJECT_SERIALIZE(Sprite)
