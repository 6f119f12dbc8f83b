/*
 * Keeps a moving object's recent positions in a ring of world-space points and turns them into
 * ribbon vertices for drawing. UpdateRenderer drives the ring: it expires points at the tail,
 * records the object's position at the head and widens the bounds. For drawing, MakeGeometryJob
 * copies the points into a self-contained job, RenderGeometryJob expands them into vertices and
 * frees the job, and Render or RenderMultiple issues the draw. Head index, tail index and point
 * count describe one ring and must change together. Fewer than two points make no ribbon, so the
 * geometry and draw steps skip such a trail.
 */
#include "Runtime/Graphics/TrailRenderer.h"

#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const TransferMetaFlags kTrailHiddenFlags = (TransferMetaFlags)0x800;
/// Below this the live points are moved through the stack when the ring grows.
const size_t kTrailStackBytes = 2000;

// Struct and points share one allocation, so the block needs room for pointCount points behind the
// struct. header has to stay the first member: MakeGeometryJob returns its address, and
// RenderGeometryJob casts a job pointer back to the whole struct.
struct TrailRendererGeometryJob
{
    GeometryJobData header;
    LineParameters parameters;
    uint32_t pointCount;
    // The points follow, newest first, 12 bytes each.
    Vector3f* Points() { return reinterpret_cast<Vector3f*>(this + 1); }
};

void OnTrailTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<TrailRenderer*>(receiver)->TransformChanged((int)data.data);
}
}

// The zeros are not the defaults of a new trail: Reset sets a time of 5 and a distance of 0.1, and
// a reading Transfer loads stored values.
TrailRenderer::TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererTrail, label, mode)
    , m_Time(0.0f)
    , m_Autodestruct(false)
    , m_MinVertexDistance(0.0f)
    , m_TransformMoved(false)
    , m_HasTrail(false)
    , m_Points(kMemRenderer)
    , m_HeadIndex(0)
    , m_TailIndex(0)
    , m_PointCount(0)
    , m_Bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
{
}

TrailRenderer::~TrailRenderer()
{
}

void TrailRenderer::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_TrailRenderer::kClassID, kTransformChanged,
                                              &OnTrailTransformChanged, 100000);
    GlobalCallbacks::Get().rendererCullingOutputReady6.Register(&TrailRenderer::RendererCullingOutputReady);
}

void TrailRenderer::CleanupClass()
{
    GlobalCallbacks::Get().rendererCullingOutputReady6.Unregister(&TrailRenderer::RendererCullingOutputReady);
}

void TrailRenderer::Reset()
{
    Super::Reset();
    for (int i = 0; i < 4; ++i)
        m_Colors.m_Color[i] = ColorRGBA32(255, 255, 255, 255);
    // The last key is white with zero alpha, so a default trail fades out at that end of the
    // gradient.
    m_Colors.m_Color[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Lets the next update record a first point even if the object never moves.
    m_TransformMoved = true;
    Clear();
}

template<>
template<class TransferFunction>
void GradientDeprecated<5>::Transfer(TransferFunction& transfer)
{
    // These strings are the field names in serialized data, so changing one breaks the match with
    // data already stored.
    static const char* const kNames[5] = { "m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]" };
    for (int i = 0; i < 5; ++i)
        GradientTransferDetail::TransferKey(transfer, m_Color[i], kNames[i], kNoTransferFlags, kHiddenFieldFlag);
}

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Time, "m_Time", kTrailHiddenFlags);
        transfer.Transfer(m_LineParameters.startWidth, "m_StartWidth", kTrailHiddenFlags);
        transfer.Transfer(m_LineParameters.endWidth, "m_EndWidth", kTrailHiddenFlags);
        transfer.Transfer(m_Colors, "m_Colors", kTrailHiddenFlags);
        transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
        transfer.Transfer(m_Autodestruct, "m_Autodestruct");
        if constexpr (TransferFunction::IsReading())
        {
            // With autodestruct off, a load forgets that a trail ever formed. If autodestruct is
            // switched on later, two live points must exist again before UpdateRenderer may
            // destroy the object.
            if (!m_Autodestruct)
                m_HasTrail = false;
        }
    }
}

void TrailRenderer::TransformChanged(int changeMask)
{
    Renderer::TransformChanged(changeMask);
    m_TransformMoved = true;
}

void TrailRenderer::Clear()
{
    // A ring of size 0 with a count of 0 looks full to RecordPoint, so the next point takes the
    // growing branch and never computes a remainder by zero.
    m_Points.clear_dealloc();
    m_HeadIndex = 0;
    m_TailIndex = 0;
    m_PointCount = 0;
}

float TrailRenderer::GetHalfMaxLineWidth() const
{
    const float a = m_LineParameters.startWidth, b = m_LineParameters.endWidth;
    return (a > b ? a : b) * 0.5f;
}

// Needs an allocated ring and i below the point count; a larger i wraps onto a slot that holds no
// live point or the wrong one. The remainder is taken twice because % keeps the sign in C++: with
// head 1, i 3 and size 5, -2 % 5 is -2, and adding 5 gives slot 3.
const TrailPoint& TrailRenderer::GetPointFromNewest(int i) const
{
    const int size = (int)m_Points.size();
    return m_Points[(size_t)(((m_HeadIndex - i) % size + size) % size)];
}

// Writes the new point one slot past the head. The ring grows by a single slot when it is full;
// otherwise a slot freed by expiry is reused. After all points expire the tail sits one past the
// head, so the new head lands exactly on the tail.
void TrailRenderer::RecordPoint(const Vector3f& position, float now)
{
    const int size = (int)m_Points.size();
    if (m_PointCount == size)
    {
        // Full (or empty and unallocated): one slot more, the live points
        // re-packed from the oldest at index 0.
        const size_t bytes = sizeof(TrailPoint) * (size_t)m_PointCount;
        TrailPoint* scratch = nullptr;
        // At 16 bytes a point, up to 124 points (1984 bytes) go through the stack; 125 points make
        // 2000 bytes and use the temporary allocator.
        const bool onStack = bytes < kTrailStackBytes;
        TrailPoint stackPoints[kTrailStackBytes / sizeof(TrailPoint)];
        if (m_PointCount > 0)
            scratch = onStack ? stackPoints : (TrailPoint*)ORVEL_MALLOC(kMemTempAlloc, bytes);
        // Copying out in age order undoes the wrap. With size 3 and tail 1, slots C A B become A B
        // C, and the new point then goes to index 3. Without this, the added slot would fall in
        // the middle of the sequence.
        for (int i = 0; i < m_PointCount; ++i)
            scratch[i] = m_Points[(size_t)((m_TailIndex + i) % size)];
        m_Points.resize_uninitialized((size_t)size + 1);
        for (int i = 0; i < m_PointCount; ++i)
            m_Points[(size_t)i] = scratch[i];
        if (scratch != nullptr && !onStack)
            ORVEL_FREE(kMemTempAlloc, scratch);
        m_TailIndex = 0;
        m_HeadIndex = m_PointCount;
    }
    else
        m_HeadIndex = (m_HeadIndex + 1) % size;
    m_Points[(size_t)m_HeadIndex].position = position;
    m_Points[(size_t)m_HeadIndex].time = now;
    ++m_PointCount;
}

// Expiry runs before recording, so a slot freed this frame can take the new point without growing
// the ring. Points expire even while the object stands still, but new ones are recorded after a
// transform change alone.
void TrailRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    const TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? (float)time->GetCurTime() : 0.0f;

    // A NaN time or lifetime expires nothing (the comparison is false).
    while (m_PointCount > 0 && now > m_Points[(size_t)m_TailIndex].time + m_Time)
    {
        m_TailIndex = (m_TailIndex + 1) % (int)m_Points.size();
        --m_PointCount;
    }

    if (m_TransformMoved)
    {
        const Vector3f p = GetGameObject().QueryComponent<Transform>()->GetPosition();
        Vector3f q = p;
        bool record = m_PointCount == 0;
        if (!record)
        {
            const Vector3f& head = m_Points[(size_t)m_HeadIndex].position;
            const Vector3f d = p - head;
            // Squared lengths avoid a square root. With a minimum distance of 0.1, a move of 0.05
            // gives 0.0025 against 0.01 and records nothing. The comparison is with the last
            // recorded point, so slow steps add up until one is recorded.
            record = d.x * d.x + d.y * d.y + d.z * d.z > m_MinVertexDistance * m_MinVertexDistance;
            if (!record)
                q = head;
        }
        if (record)
            RecordPoint(p, now);
        // The ribbon reaches half its width to either side of a point, so the bounds take in a
        // cube of that half size around it; widths 1 and 0.2 give 0.5.
        const float h = GetHalfMaxLineWidth();
        m_Bounds.Encapsulate(q - Vector3f(h, h, h));
        m_Bounds.Encapsulate(q + Vector3f(h, h, h));
        BoundsChanged();
    }

    if (m_PointCount < 2)
    {
        // m_HasTrail is set once two points were live together, so an object that has not moved
        // yet is not destroyed for lacking a trail.
        if (m_Autodestruct && m_HasTrail && IsWorldPlaying())
            DestroyObjectDelayed(&GetGameObject(), -100.0f);
    }
    else
        m_HasTrail = true;

    UpdateManagerState(true);
    m_TransformMoved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    Transform& transform = *GetGameObject().QueryComponent<Transform>();
    m_TransformInfo.transformType = (uint32_t)transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    // The points are world positions, so the bounds already are the world box. The local box is
    // derived back from it, the reverse of a renderer whose geometry is stored in local space.
    m_TransformInfo.worldAABB = AABB(m_Bounds);
    InverseTransformAABB(m_TransformInfo.worldAABB, transform.GetPosition(), transform.GetRotation(),
                         m_TransformInfo.localAABB);
}

RibbonGeometry& TrailRenderer::GeometryOf(BaseRenderer& renderer)
{
    return static_cast<TrailRenderer&>(static_cast<Renderer&>(renderer)).m_Geometry;
}

// Returns null when there is no ribbon to build. The job gets copies of the colours, widths,
// camera matrix and points, so building the vertices never reads the renderer, whose ring may
// change meanwhile.
GeometryJobData* TrailRenderer::MakeGeometryJob(BaseRenderer& renderer, const Matrix4x4f& worldToCamera,
                                                uint32_t& vertexCount)
{
    TrailRenderer& trail = static_cast<TrailRenderer&>(static_cast<Renderer&>(renderer));
    const int n = trail.m_PointCount;
    if (n < 2)
        return nullptr;
    const size_t bytes = sizeof(TrailRendererGeometryJob) + sizeof(Vector3f) * (size_t)n;
    TrailRendererGeometryJob* job =
        static_cast<TrailRendererGeometryJob*>(ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    new (job) TrailRendererGeometryJob();
    // A zeroed header leaves vertexData null, which RenderGeometryJob takes as having no vertices
    // to write.
    std::memset(&job->header, 0, sizeof(job->header));
    job->parameters.gradient = trail.m_Colors;
    job->parameters.m_StartColor = trail.m_LineParameters.m_StartColor;
    job->parameters.m_EndColor = trail.m_LineParameters.m_EndColor;
    job->parameters.cameraMatrix = worldToCamera;
    job->parameters.startWidth = trail.m_LineParameters.startWidth;
    job->parameters.endWidth = trail.m_LineParameters.endWidth;
    job->parameters.useGradient = true;
    job->pointCount = (uint32_t)n;
    // From the tail (oldest) to the head, written from the last slot back.
    Vector3f* points = job->Points();
    const int size = (int)trail.m_Points.size();
    // With tail 4, size 5 and three points, slots 4, 0 and 1 go to points 2, 1 and 0, which puts
    // the newest first.
    for (int i = 0; i < n; ++i)
        points[n - 1 - i] = trail.m_Points[(size_t)((trail.m_TailIndex + i) % size)].position;
    // Each point becomes two vertices, one per ribbon edge. Both draw methods compute the same 2 *
    // count and must stay in step with this.
    vertexCount = (uint32_t)(2 * n);
    return &job->header;
}

void TrailRenderer::RendererCullingOutputReady(BaseRenderer** renderers, uint64_t count, const Camera* camera)
{
    ScheduleRibbonGeometry(renderers, count, camera, &TrailRenderer::GeometryOf, &TrailRenderer::MakeGeometryJob,
                           &TrailRenderer::RenderGeometryJob);
}

// Owns the job it receives and releases it even when there is no vertex storage to fill.
void TrailRenderer::RenderGeometryJob(void* jobData)
{
    TrailRendererGeometryJob* job = static_cast<TrailRendererGeometryJob*>(jobData);
    if (job->header.vertexData != nullptr)
    {
        // An inside-out box, minimum +infinity and maximum -infinity, is the empty start value for
        // growing bounds: the first point replaces both ends.
        float box[6] = { std::numeric_limits<float>::infinity(),  std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::infinity(),  -std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
        job->parameters.outVertices = job->header.vertexData;
        job->parameters.outAABB = box;
        // Limits the points to what the vertex storage holds: 10 vertices and 8 points give 5. The
        // points are newest first, so the oldest are the ones left out.
        const uint32_t n = job->header.vertexCount / 2 < job->pointCount ? job->header.vertexCount / 2 : job->pointCount;
        Build3DLine(&job->parameters, job->Points(), (int)n);
    }
    // The job was built with placement new in raw memory, so its destructor has to be called by
    // hand before the block is freed.
    job->~TrailRendererGeometryJob();
    ORVEL_FREE(kMemTempJobAlloc, job);
}

void TrailRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_PointCount < 2)
        return;
    Camera* camera = SetRibbonWorldMatrix();
    if (camera == nullptr)
        return;
    BaseRenderer* self = this;
    // Runs the after-culling step for a list of just this renderer, so that its geometry is built
    // for the current camera before the draw below uses it.
    GlobalCallbacks::Get().rendererCullingOutputReady6.Invoke(&self, (uint64_t)1, camera);
    DrawRibbonGeometry(m_Geometry, (uint32_t)(2 * m_PointCount), m_CustomProperties, channels);
}

// Builds no geometry itself: it draws what the culling callback prepared for each instance. One
// world matrix set up front serves them all, since every trail's points are in world space.
void TrailRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    if (SetRibbonWorldMatrix() == nullptr)
        return;
    for (uint32_t i = 0; i < data.count; ++i)
    {
        TrailRenderer& trail = *static_cast<TrailRenderer*>(static_cast<Renderer*>(data.instances[i].renderer));
        if (trail.m_PointCount >= 2)
            DrawRibbonGeometry(trail.m_Geometry, (uint32_t)(2 * trail.m_PointCount), trail.m_CustomProperties,
                               channels);
    }
}

IMPLEMENT_OBJECT_CLASS(TrailRenderer, TrailRenderer)
IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)
