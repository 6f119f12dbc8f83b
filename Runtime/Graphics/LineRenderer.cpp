/*
 * Turns a list of points into a camera-facing triangle strip and draws it. The culling callback,
 * or Render itself, enters ScheduleRibbonGeometry, which takes from MakeGeometryJob a
 * self-contained copy of a line's points and settings and hands a batch of them to the device.
 * RenderGeometryJob turns such a copy into vertices and frees it, while m_Geometry remembers the
 * chunk, byte offset and camera for the draw. The vertices are in camera space, so
 * SetRibbonWorldMatrix has to run before DrawRibbonGeometry.
 */
#include "Runtime/Graphics/LineRenderer.h"

#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/ArrayElementFlags.h"
#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

namespace
{
// Sizes both the instruction array and the geometry array in ScheduleRibbonGeometry, so the batch
// loop there must not step by more than this.
enum { kLineBatchSize = 128 };
const TransferMetaFlags kLineHiddenFlags = (TransferMetaFlags)0x800;
/// The stored points' element nodes are drawn inline.
const TransferMetaFlags kLineInlinePointFlags = (TransferMetaFlags)0x200000;

/// One renderer's geometry job: the device's header, then what the worker reads.
struct LineRendererGeometryJob
{
    // Must stay the first member: MakeGeometryJob hands out the header's address, and
    // RenderGeometryJob casts that address back to the whole job.
    GeometryJobData header;
    // Filled and read only when useWorldSpace is false.
    Matrix4x4f localToWorld;
    LineParameters parameters;
    bool useWorldSpace;
    uint32_t pointCount;
    // The points follow, 12 bytes each.
    Vector3f* Points() { return reinterpret_cast<Vector3f*>(this + 1); }
};

MeshVertexFormat* GetLineVertexFormat()
{
    static MeshVertexFormat* s_Format = nullptr;
    // A null result is not kept, so the lookup is tried again on the next call.
    if (s_Format == nullptr)
        s_Format = GetMeshVertexFormatManager().GetDefault(kLineVertexChannelMask);
    return s_Format;
}

MinMaxAABB BoxOfLinePoints(const dynamic_array<Vector3f>& points)
{
    MinMaxAABB box;
    for (size_t i = 0; i < points.size(); ++i)
        box.Encapsulate(points[i]);
    return box;
}
}

LineRenderer::LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererLine, label, mode)
    , m_UseWorldSpace(true)
    , m_Positions(kMemRenderer)
{
    // There are no points yet; AwakeFromLoad and SetVertexCount make the line visible once it has
    // two.
    SetVisible(false);
}

LineRenderer::~LineRenderer()
{
}

void LineRenderer::InitializeClass()
{
    RegisterAllowNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    GlobalCallbacks::Get().rendererCullingOutputReady7.Register(&LineRenderer::RendererCullingOutputReady);
}

void LineRenderer::CleanupClass()
{
    GlobalCallbacks::Get().rendererCullingOutputReady7.Unregister(&LineRenderer::RendererCullingOutputReady);
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    // The new elements have no defined value after this call, so both are assigned right below.
    m_Positions.resize_uninitialized(2);
    m_Positions[0] = Vector3f(0.0f, 0.0f, 0.0f);
    m_Positions[1] = Vector3f(0.0f, 0.0f, 1.0f);
    m_Parameters.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.m_EndColor = ColorRGBA32(255, 255, 255, 255);
    m_Visible = true;
}

template<class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(startWidth, "startWidth", kLineHiddenFlags);
    transfer.Transfer(endWidth, "endWidth", kLineHiddenFlags);
    GradientTransferDetail::TransferKey(transfer, m_StartColor, "m_StartColor", kLineHiddenFlags, kHiddenFieldFlag);
    GradientTransferDetail::TransferKey(transfer, m_EndColor, "m_EndColor", kLineHiddenFlags, kHiddenFieldFlag);
}

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // The reference visit has only the renderer's references to see.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Positions, "m_Positions");
        AddLastArrayElementMetaFlags(transfer, "m_Positions", kLineInlinePointFlags);
        transfer.Transfer(m_Parameters, "m_Parameters", kLineHiddenFlags);
        transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    }
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Two points make the shortest line that has a segment, the same limit that MakeGeometryJob,
    // Render and RenderMultiple apply.
    SetVisible(m_Positions.size() >= 2);
    if ((mode & 1) == 0)
        BoundsChanged();
}

void LineRenderer::UpdateTransformInfo()
{
    // The matrix is refreshed before the boxes, because the steps below convert a box between
    // local and world space with it.
    Transform& transform = GetTransform();
    if (m_TransformDirty)
        m_TransformInfo.transformType = (uint32_t)transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    // With unchanged points a local-space line still needs a new world box, since its transform
    // may have moved; the world box of a world-space line does not depend on the transform.
    if (m_BoundsDirty)
    {
        // This box is in the space the points are given in, so it is stored directly as the local
        // or the world box and the other one is derived from it. Points (0, 0, 0) and (0, 0, 1) in
        // local space under a transform moved by 5 along x give a world box from (5, 0, 0) to (5,
        // 0, 1).
        const AABB box(BoxOfLinePoints(m_Positions));
        if (!m_UseWorldSpace)
        {
            m_TransformInfo.localAABB = box;
            TransformAABB(box, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
        }
        else
        {
            m_TransformInfo.worldAABB = box;
            // World-space points never pass through the transform, so their local box has to be
            // found backwards through the inverse matrix.
            Matrix4x4f worldToLocal;
            InvertMatrix4x4_General3D(m_TransformInfo.worldMatrix.GetPtr(), worldToLocal.GetPtr());
            TransformAABB(box, worldToLocal, m_TransformInfo.localAABB);
        }
    }
    else if (!m_UseWorldSpace)
        TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    if (m_BoundsDirty)
        BoundsChanged();
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", GetInstanceID());
        // The call goes on as a request for zero points, which empties the line and hides it.
        count = 0;
    }
    // A bound of ours: each point is 12 bytes here and two 24-byte vertices
    // a frame, so int.MaxValue points would ask for 24 GB at once.
    if (count > kMaxVertexCount)
    {
        ErrorStringObject(Format("LineRenderer.SetVertexCount: Vertex count can't be set to more than %d!", kMaxVertexCount),
                          GetInstanceID());
        // Leaves before any state is touched, so the line keeps its old points and visibility.
        return;
    }
    UpdateManagerState(true);
    // Points added by growing start at the origin.
    m_Positions.resize_initialized((size_t)count, Vector3f(0.0f, 0.0f, 0.0f));
    SetVisible(count >= 2);
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    UpdateManagerState(true);
    // The sign is tested before the cast, since a negative index would become a huge unsigned
    // value.
    if (index >= 0 && (size_t)index < m_Positions.size())
        m_Positions[(size_t)index] = position;
    else
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
    BoundsChanged();
}

void LineRenderer::SetPositions(const Vector3f* positions, int count)
{
    UpdateManagerState(true);
    // A null array counts as zero points, so the copy below is skipped and the line keeps what it
    // has.
    if (count < 0 || positions == nullptr)
        count = 0;
    if ((size_t)count > m_Positions.size())
    {
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
        // With 3 points stored and a count of 5, the error is logged and the first 3 are still
        // copied.
        count = (int)m_Positions.size();
    }
    if (count > 0)
        std::memcpy(m_Positions.data(), positions, sizeof(Vector3f) * (size_t)count);
    BoundsChanged();
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    m_UseWorldSpace = useWorldSpace;
    UpdateManagerState(true);
    BoundsChanged();
}

void LineRenderer::SetWidth(float start, float end)
{
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
    BoundsChanged();
}

void LineRenderer::SetColors(const ColorRGBA32& start, const ColorRGBA32& end)
{
    // The bounds are built from point positions alone, so a colour change does not mark them.
    m_Parameters.m_StartColor = start;
    m_Parameters.m_EndColor = end;
}

// Works for lines and trails alike because the renderer type is known only to geometryOf and
// makeJob. Renderers without current vertices get a job, the jobs of a batch are scheduled
// together, and the resulting chunk is written back to each geometry that got one. Without a
// camera or the two hooks used here, nothing is changed.
void ScheduleRibbonGeometry(BaseRenderer** renderers, uint64_t count, const Camera* camera,
                            RibbonGeometryOf* geometryOf, RibbonJobMaker* makeJob, GeometryJobFunc* jobFunction)
{
    if (camera == nullptr || count == 0 || gLineCameraHooks.worldToCamera == nullptr ||
        gLineCameraHooks.instanceID == nullptr)
        return;
    const Matrix4x4f worldToCamera = gLineCameraHooks.worldToCamera(*camera);
    const int cameraID = gLineCameraHooks.instanceID(*camera);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();

    // One array serves all the batches and is overwritten by the next one, so the device must be
    // done reading it when the schedule call returns.
    GeometryJobInstruction* instructions =
        (GeometryJobInstruction*)ORVEL_MALLOC(kMemTempAlloc, sizeof(GeometryJobInstruction) * kLineBatchSize);
    // Remembers which geometry belongs to which job. Skipped renderers make job numbers differ
    // from renderer numbers, and the chunk is known only after scheduling.
    RibbonGeometry* batch[kLineBatchSize];
    for (uint64_t first = 0; first < count; first += kLineBatchSize)
    {
        // 300 renderers give the ranges 0 to 128, 128 to 256 and 256 to 300, the end excluded.
        const uint64_t end = first + kLineBatchSize < count ? first + kLineBatchSize : count;
        // Created before the renderers are visited because every instruction of the batch carries
        // it.
        const UniqueSmallID fence = device.CreateGeometryJobFence();
        uint32_t jobs = 0;
        uint32_t offset = 0;
        for (uint64_t r = first; r < end; ++r)
        {
            RibbonGeometry& geometry = geometryOf(*renderers[r]);
            // Both tests are needed: a valid chunk may have been built for another camera, and a
            // matching camera may go with a chunk that has expired. Vertices that pass both are
            // reused as they are, even if the line has changed since they were built.
            if (geometry.cameraID == cameraID && vbo.IsHandleValid(geometry.chunk))
                continue;
            uint32_t vertexCount = 0;
            GeometryJobData* job = makeJob(*renderers[r], worldToCamera, vertexCount);
            // No instruction slot or vertex range has been taken yet, so skipping here leaves no
            // gap in the batch.
            if (job == nullptr)
                continue;
            GeometryJobInstruction& instruction = instructions[jobs];
            ClearGeometryJobInstruction(instruction);
            instruction.fence = fence;
            instruction.data = job;
            instruction.vertexStride = kLineVertexStride;
            instruction.vertexCount = vertexCount;
            instruction.indexCount = 0;
            // The offset counts bytes from the start of the batch's chunk. A first line of 3
            // points has 6 vertices and takes 144 bytes, so the next line starts at 144.
            geometry.vertexOffset = offset;
            geometry.cameraID = cameraID;
            offset += kLineVertexStride * vertexCount;
            batch[jobs++] = &geometry;
        }
        if (jobs > 0)
        {
            DynamicVBOChunkHandle handle;
            device.ScheduleDynamicVBOGeometryJobsInternal(jobFunction, instructions, jobs, kPrimitiveTriangleStrip,
                                                          &handle);
            // The whole batch shares one chunk; the renderers differ only in their vertexOffset.
            for (uint32_t j = 0; j < jobs; ++j)
                batch[j]->chunk = handle;
        }
        // Reached for a batch without jobs as well, so each fence created above is handed back.
        device.PutGeometryJobFence(fence);
    }
    ORVEL_FREE(kMemTempAlloc, instructions);
}

void DrawRibbonGeometry(const RibbonGeometry& geometry, uint32_t vertexCount, const ShaderPropertySheet* properties,
                        const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    if (properties != nullptr)
        device.SetShaderPropertiesShared(*properties);
    MeshVertexFormat* format = GetLineVertexFormat();
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(kLineVertexChannelMask) : nullptr;
    DynamicVBO::DrawParams params;
    params.stride = kLineVertexStride;
    // This receives the byte offset stored by ScheduleRibbonGeometry, not a vertex number.
    params.firstVertex = geometry.vertexOffset;
    params.vertexCount = vertexCount;
    // The strip is drawn straight from its vertices, so there is no index range.
    params.firstIndex = 0;
    params.indexCount = 0;
    device.GetDynamicVBO().DrawChunk(geometry.chunk, channels, kLineVertexChannelMask, declaration, &params);
}

Camera* SetRibbonWorldMatrix()
{
    Camera* camera = gLineCameraHooks.currentCamera != nullptr ? gLineCameraHooks.currentCamera() : nullptr;
    // The builder has already moved the points into camera space; taking them back to world space
    // here lets the usual view transform apply to them.
    if (camera != nullptr && gLineCameraHooks.cameraToWorld != nullptr)
        GetGfxDevice().SetWorldMatrixAndType(gLineCameraHooks.cameraToWorld(*camera), kNoScaleTransform);
    return camera;
}

RibbonGeometry& LineRenderer::GeometryOf(BaseRenderer& renderer)
{
    // The casts check nothing, so the renderers passed in must be line renderers.
    return static_cast<LineRenderer&>(static_cast<Renderer&>(renderer)).m_Geometry;
}

// Copies everything the worker will read, so later changes to the renderer do not reach a
// scheduled job. Ownership of the block passes on with the returned header, and RenderGeometryJob
// frees it.
GeometryJobData* LineRenderer::MakeGeometryJob(BaseRenderer& renderer, const Matrix4x4f& worldToCamera,
                                               uint32_t& vertexCount)
{
    LineRenderer& line = static_cast<LineRenderer&>(static_cast<Renderer&>(renderer));
    const size_t n = line.m_Positions.size();
    if (n < 2)
        return nullptr;
    // Job and points share one block and one free; 3 points add 36 bytes behind the struct.
    const size_t bytes = sizeof(LineRendererGeometryJob) + sizeof(Vector3f) * n;
    LineRendererGeometryJob* job =
        static_cast<LineRendererGeometryJob*>(ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    // The block is raw memory, so the constructors of the members have to be run in place.
    new (job) LineRendererGeometryJob();
    // Leaves vertexData null until a destination is filled in, which is what RenderGeometryJob
    // tests.
    std::memset(&job->header, 0, sizeof(job->header));
    job->useWorldSpace = line.m_UseWorldSpace;
    if (!line.m_UseWorldSpace)
        job->localToWorld = line.GetLocalToWorldMatrix();
    job->parameters.m_StartColor = line.m_Parameters.m_StartColor;
    job->parameters.m_EndColor = line.m_Parameters.m_EndColor;
    job->parameters.startWidth = line.m_Parameters.startWidth;
    job->parameters.endWidth = line.m_Parameters.endWidth;
    job->parameters.cameraMatrix = worldToCamera;
    // The gradient is not copied into the job; the colour runs between the two colours set above.
    job->parameters.useGradient = false;
    job->pointCount = (uint32_t)n;
    std::memcpy(job->Points(), line.m_Positions.data(), sizeof(Vector3f) * n);
    vertexCount = (uint32_t)(2 * n);
    return &job->header;
}

void LineRenderer::RendererCullingOutputReady(BaseRenderer** renderers, uint64_t count, const Camera* camera)
{
    ScheduleRibbonGeometry(renderers, count, camera, &LineRenderer::GeometryOf, &LineRenderer::MakeGeometryJob,
                           &LineRenderer::RenderGeometryJob);
}

void LineRenderer::RenderGeometryJob(void* jobData)
{
    LineRendererGeometryJob* job = static_cast<LineRendererGeometryJob*>(jobData);
    // Without a destination no vertices are written, but the job is still destroyed and freed
    // below.
    if (job->header.vertexData != nullptr)
    {
        Vector3f* points = job->Points();
        // Takes the smaller of the two counts, so the build neither writes past the destination
        // nor reads past the copied points. Room for 10 vertices and 8 points gives 5 points.
        const uint32_t n = job->header.vertexCount / 2 < job->pointCount ? job->header.vertexCount / 2 : job->pointCount;
        // The points can be transformed in place because they are the job's own copy.
        if (!job->useWorldSpace)
            for (uint32_t i = 0; i < n; ++i)
                points[i] = job->localToWorld.MultiplyPoint3(points[i]);
        // Starts inside out, so the first point sets both corners. The builder needs a box to
        // grow, but the result is dropped here; the renderer's bounds come from
        // UpdateTransformInfo.
        float box[6] = { std::numeric_limits<float>::infinity(),  std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::infinity(),  -std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
        job->parameters.outVertices = job->header.vertexData;
        job->parameters.outAABB = box;
        Build3DLine(&job->parameters, points, (int)n);
    }
    // Matches the placement new in MakeGeometryJob; freeing alone would not run the destructor.
    job->~LineRendererGeometryJob();
    ORVEL_FREE(kMemTempJobAlloc, job);
}

void LineRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Positions.size() < 2 || gLineCameraHooks.currentCamera == nullptr)
        return;
    Camera* camera = gLineCameraHooks.currentCamera();
    if (camera == nullptr)
        return;
    BaseRenderer* self = this;
    // Sends this line through the same path as after culling, as a list of one. If its vertices
    // for this camera are still valid, the scheduler skips it and the draw below uses them.
    GlobalCallbacks::Get().rendererCullingOutputReady7.Invoke(&self, (uint64_t)1, camera);
    SetRibbonWorldMatrix();
    DrawRibbonGeometry(m_Geometry, (uint32_t)(2 * m_Positions.size()), m_CustomProperties, channels);
}

void LineRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    // Set once for the whole group, since the matrix depends on the camera and not on the line.
    if (SetRibbonWorldMatrix() == nullptr)
        return;
    // Builds nothing: the lines must already have been scheduled for the current camera. Each one
    // is a draw of its own, with its own offset and property sheet.
    for (uint32_t i = 0; i < data.count; ++i)
    {
        LineRenderer& line = *static_cast<LineRenderer*>(static_cast<Renderer*>(data.instances[i].renderer));
        if (line.m_Positions.size() >= 2)
            DrawRibbonGeometry(line.m_Geometry, (uint32_t)(2 * line.m_Positions.size()), line.m_CustomProperties,
                               channels);
    }
}

IMPLEMENT_OBJECT_CLASS(LineRenderer, LineRenderer)
IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)
