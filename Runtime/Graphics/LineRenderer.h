#pragma once

// The renderer of a polyline through points (class 120). So far what scripts
// set on it: the widths, the end colours, the points and their space; drawing
// comes with the line-building code.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
public:
    LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LineRenderer() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    /// Keeps the first count points (new ones at the origin); a negative count keeps none.
    void SetVertexCount(int count);
    int GetVertexCount() const { return (int)m_Positions.size(); }
    /// Moves point index; an index outside the points changes nothing.
    void SetPosition(int index, const Vector3f& position);
    /// Replaces the points by count points read from positions.
    void SetPositions(const Vector3f* positions, int count);
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    void SetUseWorldSpace(bool useWorldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }

    float m_StartWidth;
    float m_EndWidth;
    ColorRGBA32 m_StartColor;
    ColorRGBA32 m_EndColor;

private:
    dynamic_array<Vector3f> m_Positions;
    bool m_UseWorldSpace;
};
