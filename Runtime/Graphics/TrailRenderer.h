#pragma once

// The renderer of a fading trail behind a moving object (class 96): each frame
// it records the object's position when it moved far enough, drops points
// older than its time, and draws the rest newest first as the line renderer's
// camera-facing ribbon, coloured from a five-key gradient.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Renderers/Renderer.h"

/// One recorded point: world position and the game time it was recorded at.
struct TrailPoint
{
    Vector3f position;
    float time;
};

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    /// The transform-changed handler and the after-culling vertex building.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return true; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;

    /// The renderer's transform change, and the next update may record a point.
    void TransformChanged(int changeMask);
    /// Drops every point (the ring is freed); the bounds stay.
    void Clear();
    float GetHalfMaxLineWidth() const;
    int GetPointCount() const { return m_PointCount; }
    /// Point i from the newest (0) to the oldest.
    const TrailPoint& GetPointFromNewest(int i) const;
    size_t GetRingSize() const { return m_Points.size(); }
    const MinMaxAABB& GetTrailBounds() const { return m_Bounds; }
    bool HasTrail() const { return m_HasTrail; }

    static void RendererCullingOutputReady(BaseRenderer** renderers, uint64_t count, const Camera* camera);
    static void RenderGeometryJob(void* jobData);

    float m_Time;
    bool m_Autodestruct;
    /// Holds the start and end widths (startWidth, endWidth).
    LineParameters m_LineParameters;
    GradientDeprecated<5> m_Colors;
    float m_MinVertexDistance;

private:
    static GeometryJobData* MakeGeometryJob(BaseRenderer& renderer, const Matrix4x4f& worldToCamera,
                                            uint32_t& vertexCount);
    static RibbonGeometry& GeometryOf(BaseRenderer& renderer);
    void RecordPoint(const Vector3f& position, float now);

    bool m_TransformMoved;
    bool m_HasTrail;
    dynamic_array<TrailPoint> m_Points;
    int32_t m_HeadIndex;
    int32_t m_TailIndex;
    int32_t m_PointCount;
    MinMaxAABB m_Bounds;
    RibbonGeometry m_Geometry;
};
