#pragma once

// The renderer of a polyline through points (class 120): a camera-facing
// ribbon whose width and colour run linearly from the first point to the last.
// Its vertices are built per camera on geometry jobs straight into the
// device's dynamic vertex buffer, after culling or when it is drawn.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Renderers/Renderer.h"

class BaseRenderer;
class Camera;
class ShaderPropertySheet;
struct RenderMultipleMeshData;

/// Where a ribbon renderer's vertices for the current frame and camera are.
struct RibbonGeometry
{
    DynamicVBOChunkHandle chunk;
    uint32_t vertexOffset = 0;
    int32_t cameraID = 0;
};

/// Makes the geometry job of one renderer for a camera (with its vertex
/// count), or null when it has fewer than 2 points.
typedef GeometryJobData* RibbonJobMaker(BaseRenderer& renderer, const Matrix4x4f& worldToCamera,
                                        uint32_t& vertexCount);
typedef RibbonGeometry& RibbonGeometryOf(BaseRenderer& renderer);

/// The after-culling vertex building of line and trail renderers: batches of
/// at most 128 renderers, one fence and one chunk each, skipping a renderer
/// already built for this camera this frame.
void ScheduleRibbonGeometry(BaseRenderer** renderers, uint64_t count, const Camera* camera,
                            RibbonGeometryOf* geometryOf, RibbonJobMaker* makeJob, GeometryJobFunc* jobFunction);
/// Draws vertexCount ribbon vertices of a renderer's chunk, with its property sheet.
void DrawRibbonGeometry(const RibbonGeometry& geometry, uint32_t vertexCount, const ShaderPropertySheet* properties,
                        const ChannelAssigns& channels);
/// The current camera's camera-to-world matrix as the device's world matrix;
/// the camera (null outside a camera render).
Camera* SetRibbonWorldMatrix();

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LineRenderer() override;

    /// The older name of the world-space flag; the after-culling vertex building.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return true; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;

    /// Resizes the points (a negative count logs and keeps none).
    /// The most points a line holds (2^20): a larger count is refused with an error and changes nothing.
    static constexpr int kMaxVertexCount = 1 << 20;
    void SetVertexCount(int count);
    int GetVertexCount() const { return (int)m_Positions.size(); }
    /// Moves point index; an index outside the points logs and changes nothing.
    void SetPosition(int index, const Vector3f& position);
    /// Sets the first count points; never changes the point count (logs when
    /// count exceeds it and sets only the existing points).
    void SetPositions(const Vector3f* positions, int count);
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    void SetUseWorldSpace(bool useWorldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }

    /// Both widths, then BoundsChanged.
    void SetWidth(float start, float end);
    void SetColors(const ColorRGBA32& start, const ColorRGBA32& end);

    /// Builds the vertices of the visible lines for camera (skipping those
    /// already built for it this frame, and those with fewer than 2 points).
    static void RendererCullingOutputReady(BaseRenderer** renderers, uint64_t count, const Camera* camera);
    /// The geometry job: the points into the job's vertex destination.
    static void RenderGeometryJob(void* jobData);

    LineParameters m_Parameters;

    const DynamicVBOChunkHandle& GetGeometryChunk() const { return m_Geometry.chunk; }
    uint32_t GetVertexByteOffset() const { return m_Geometry.vertexOffset; }
    int GetGeometryCameraID() const { return m_Geometry.cameraID; }

private:
    static GeometryJobData* MakeGeometryJob(BaseRenderer& renderer, const Matrix4x4f& worldToCamera,
                                            uint32_t& vertexCount);
    static RibbonGeometry& GeometryOf(BaseRenderer& renderer);

    bool m_UseWorldSpace;
    dynamic_array<Vector3f> m_Positions;
    RibbonGeometry m_Geometry;
};
