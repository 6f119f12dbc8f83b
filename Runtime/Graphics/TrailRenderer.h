#pragma once

// The renderer of a fading trail behind a moving object (class 96). So far
// what scripts set on it: the trail's time, its widths, whether the object is
// destroyed when the trail ends, and clearing the points laid so far.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
public:
    TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    /// Drops every point laid so far.
    void Clear();
    int GetPointCount() const { return (int)m_Points.size(); }
    /// Lays a point (the trail's own update does this as the object moves).
    void AddPoint(const Vector3f& position) { m_Points.push_back(position); }

    float m_Time;
    float m_StartWidth;
    float m_EndWidth;
    bool m_Autodestruct;

private:
    dynamic_array<Vector3f> m_Points;
};
