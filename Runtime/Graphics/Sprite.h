#pragma once

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class Texture2D;

/// A sprite (class 213): a rectangle of a texture, with its pivot and scale.
/// So far only what the 2D polygon needs of it: its outline.
class Sprite : public NamedObject
{
    DECLARE_OBJECT_CLASS(Sprite, NamedObject)
public:
    Sprite(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Sprite() override;

    /// Replaces outline by the sprite's outline paths in its local units:
    /// texture pixels relative to the pivot, divided by pixels per unit. The
    /// texture's alpha is traced with detail, alphaTolerance and holeDetection,
    /// dilated by extrude pixels (the sprite's own extrusion when negative).
    /// Logs an error and leaves outline unchanged when the pixels cannot be read.
    void GenerateOutline(float detail, unsigned char alphaTolerance, bool holeDetection,
                         std::vector<dynamic_array<Vector2f, 4> >& outline, int extrude);

    /// The sprite's bounds in its local units (pixels relative to the pivot,
    /// divided by pixels per unit), moved by offset; z is 0.
    AABB GetBounds(const Vector2f& offset = Vector2f(0.0f, 0.0f)) const;

    /// The drawing data (the argument, play mode or not, changes nothing).
    SpriteRenderData& GetRenderData(bool forPlayMode = false) { (void)forPlayMode; return m_RD; }

    PPtr<Texture2D> m_Texture;
    /// The sprite's rectangle in whole texture pixels.
    RectT<float> m_Rect;
    /// The sprite's origin in pixels from the rectangle's corner.
    Vector2f m_Pivot;
    float m_PixelsToUnits;
    unsigned int m_Extrude;
    SpriteRenderData m_RD;
};
