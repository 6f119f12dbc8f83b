#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class ChannelAssigns;
class Texture2D;

/// A sprite (class 213): a rectangle of a texture with a pivot, a scale from
/// pixels to world units, a nine-slice border and a small mesh that covers the
/// visible part of the rectangle (a quad, or a mesh traced from the alpha).
/// Mesh positions are in sprite units with the pivot at the origin.
class Sprite : public NamedObject
{
    DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    Sprite(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Sprite() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    /// Marks the texture coordinates of every live sprite for recomputation
    /// (texture sizes may have changed). The texture reloads reach it through
    /// the hook the sprite renderer's class initialisation installs.
    static void ReloadAll();

    /// Fills the sprite from a rectangle of texture (pivot as a fraction of the
    /// rectangle): a quad, or a traced mesh for a tight request of at least 32
    /// by 32 pixels on a readable texture, or the given polygon outline.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                    unsigned int extrude, SpriteMeshType meshType, const Vector4f& border, bool isPolygon,
                    const std::vector<dynamic_array<Vector2f, 4> >* outline = nullptr);
    /// Replaces the mesh by vertices in pixels from the rectangle's corner;
    /// false (logged, nothing changed) for a mesh that does not fit.
    bool OverrideGeometry(const Vector2f* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount);

    /// Replaces outline by the sprite's outline paths in sprite units around
    /// the pivot: traced from the texture, or for a polygon sprite the boundary
    /// of its own mesh. A negative extrude means the sprite's own.
    void GenerateOutline(float detail, unsigned char alphaTolerance, bool holeDetection,
                         std::vector<dynamic_array<Vector2f, 4> >& outline, int extrude);

    SpriteRenderData& GetRenderData(bool forPlayMode = false)
    {
        (void)forPlayMode;
        return m_RD;
    }
    SpriteRenderData& GetRenderDataForPlayMode() { return m_RD; }

    /// The pivot in pixels from the rectangle's bottom-left corner.
    Vector2f GetPivot() const;
    /// The pivot as a fraction of the packed rectangle.
    Vector2f GetSourcePivot() const;
    /// The offset from the rectangle's centre of a pivot given as a fraction of it.
    static Vector2f PivotToOffset(const Rectf& rect, const Vector2f& pivot);
    /// The transparent margins trimmed off the packed rectangle: left, bottom, right, top.
    Vector4f GetPadding(bool forPlayMode = false) const;
    /// The packed rectangle in texture coordinates; (0, 0, 1, 1) without a texture.
    Vector4f GetOuterUVs(bool forPlayMode = false) const;
    /// The packed rectangle inside the border; (0, 0, 1, 1) without a texture.
    Vector4f GetInnerUVs(bool forPlayMode = false) const;
    /// The whole rectangle around the pivot in sprite units, moved by shift; z extent 0.1.
    AABB GetBounds(const Vector2f& shift = Vector2f(0.0f, 0.0f)) const;
    /// Whether scripts may replace the geometry (tight mesh type).
    bool CanAccessFromScript() const { return (m_RD.settingsRaw & SpriteRenderData::kSettingMeshTypeTight) != 0; }
    /// False for a stored mesh that would make drawing read past its vertices.
    bool HasValidGeometry() const { return !m_InvalidGeometry; }

    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    SpriteRenderData m_RD;
    float m_PixelsToUnits;
    unsigned int m_Extrude;
    bool m_IsPolygon;

private:
    /// Records whether the stored mesh can be drawn.
    void CheckGeometry();

    bool m_InvalidGeometry;
};
