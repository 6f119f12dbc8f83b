/*
 * Keeps a particle system's drawing settings and meshes, reports its bounds, and prepares and
 * draws its geometry. UpdateCachedMesh turns the stored mesh references into a packed list of
 * meshes and index lists, which mesh rendering reads. PrepareForRender gathers camera and
 * transform values first; PrepareForRenderThreaded then works from those copies, sorts the
 * particles and derives the billboard axes, while PrepareForMeshRender splits mesh particles into
 * batches. RenderMultiple draws from the m_Geometry members, which must describe finished geometry
 * by then. Particle system and renderer find each other through their shared game object.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include <alloca.h>
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

// Settings

void ParticleSystemRendererData::ResetSettings()
{
    // The cached meshes outlive the reset because the user nodes are still registered with them;
    // OnDidDeleteMesh finds a mesh to drop by comparing these pointers.
    Mesh* meshes[kMaxParticleMeshes];
    std::memcpy(meshes, cachedMesh, sizeof(meshes));
    *this = ParticleSystemRendererData();
    std::memcpy(cachedMesh, meshes, sizeof(meshes));
}

// Null when the renderer has no game object or the object has no particle system, so callers must
// test the result.
ParticleSystem* GetRendererParticleSystem(const ParticleSystemRenderer& renderer)
{
    Orvel::GameObject* go = renderer.GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    return static_cast<ParticleSystem*>(go->QueryComponentExactTypeImplementation(ClassTraits_ParticleSystem::kClassID));
}

// The opposite lookup, with null for a system that is not drawn by a renderer of its own. The
// recursive walks below rely on that answer.
ParticleSystemRenderer* GetParticleSystemRenderer(const ParticleSystem& system)
{
    Orvel::GameObject* go = system.GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    return static_cast<ParticleSystemRenderer*>(go->QueryComponentExactTypeImplementation(kParticleSystemRendererClassID));
}

Orvel::Material* GetDefaultParticleMaterial()
{
    return nullptr;
}

// Construction and life cycle

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererParticleSystem, label, mode)
    , m_LocalBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
    , m_VertexByteOffset(0)
    , m_IndexByteOffset(0)
    , m_GeometryParticleCount(0)
    , m_GeometryCamera(0)
{
    for (int k = 0; k < kMaxParticleMeshes; ++k)
    {
        // The node carries this object, so that a mesh's list of users leads back to the renderer.
        m_MeshUserNodes[k].SetData(this);
        m_CachedIndices[k].set_memory_label(kMemDynamicArray);
    }
    m_GeometryMatrix.SetIdentity();
    // Zero meshes and zero batches make RenderMultiple skip this renderer until geometry has been
    // prepared.
    std::memset(static_cast<void*>(&m_GeometryMeshData), 0, sizeof(m_GeometryMeshData));
    // Hidden until UpdateRenderer finds a system on the game object.
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    for (int k = 0; k < kMaxParticleMeshes; ++k)
    {
        // A node left in a mesh's user list would point into freed memory.
        m_MeshUserNodes[k].RemoveFromList();
        m_CachedIndices[k].clear_dealloc();
    }
}

namespace
{
// Goes through Object before the cast to the renderer, so that the pointer is adjusted correctly
// if the base does not lie at the start of the object.
void OnParticleRendererDidDeleteMesh(void* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(static_cast<Object*>(receiver))->OnDidDeleteMesh(data.GetData<Mesh>());
}
}

void ParticleSystemRenderer::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(kParticleSystemRendererClassID, kDidDeleteMesh,
                                              &OnParticleRendererDidDeleteMesh, 0);
}

// The names and their order are the stored format. The cached meshes and the largest extent are
// not stored; AwakeFromLoad derives them again from the four references.
template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data.renderMode, "m_RenderMode");
    transfer.Transfer(m_Data.sortMode, "m_SortMode");
    transfer.Transfer(m_Data.minParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_Data.maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_Data.cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_Data.velocityScale, "m_VelocityScale");
    transfer.Transfer(m_Data.lengthScale, "m_LengthScale");
    transfer.Transfer(m_Data.sortingFudge, "m_SortingFudge");
    transfer.Transfer(m_Data.normalDirection, "m_NormalDirection");
    transfer.Transfer(m_Data.renderAlignment, "m_RenderAlignment");
    transfer.Transfer(m_Data.pivot, "m_Pivot", (TransferMetaFlags)0x200000);
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written so that NaN fails each test the way it is meant to.
    if (!(m_Data.minParticleSize > 0.0f))
        m_Data.minParticleSize = 0.0f;
    // Runs after the minimum has been corrected, since it compares against it: a minimum of 0.5
    // with a maximum of 0.2 gives 0.5 for both.
    if (!(m_Data.maxParticleSize > m_Data.minParticleSize))
        m_Data.maxParticleSize = m_Data.minParticleSize;
    // A NaN direction takes the lower bound, like a NaN minimum size.
    if (!(m_Data.normalDirection >= 0.0f))
        m_Data.normalDirection = 0.0f;
    else if (m_Data.normalDirection > 1.0f)
        m_Data.normalDirection = 1.0f;
}

// Clears the mesh references but not the cached meshes, which ResetSettings keeps until
// UpdateCachedMesh next runs.
void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_Data.ResetSettings();
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The references may have changed with the load, so the cache, the index lists and the user
    // registrations are rebuilt from them.
    UpdateCachedMesh();
}

void ParticleSystemRenderer::MainThreadCleanup()
{
    // Leaves the meshes' user lists before the base class cleans up, so no mesh can send a message
    // to an object that is going away.
    for (ListNode<Object>& node : m_MeshUserNodes)
        node.RemoveFromList();
    Super::MainThreadCleanup();
}

// Meshes

namespace
{
// Instance ID 0 is no mesh; a live object comes from the instance-ID map,
// anything else is loaded.
Mesh* ResolveParticleMesh(PPtr<Mesh> reference)
{
    return reference.GetInstanceID() != 0 ? static_cast<Mesh*>(reference) : nullptr;
}

// Tells whether one of the first count slots is already registered with this mesh. The same mesh
// may fill several slots, and one registration is enough for its deletion message.
bool IsUserOfMesh(const ListNode<Object>* nodes, const Mesh* mesh, const Mesh* const* cached, int count)
{
    for (int k = 0; k < count; ++k)
        if (cached[k] == mesh && nodes[k].IsInList())
            return true;
    return false;
}
}

// Packs the usable meshes to the front: references of none, A, none, B become A in slot 0 and B in
// slot 1. k walks the references and n the filled slots. PrepareForMeshRender depends on this, as
// it stops at the first empty slot.
void ParticleSystemRenderer::UpdateCachedMesh()
{
    m_Data.maxMeshExtent = 0.0f;
    int n = 0;
    for (int k = 0; k < kMaxParticleMeshes; ++k)
    {
        m_Data.cachedMesh[k] = nullptr;
        m_MeshUserNodes[k].RemoveFromList();
    }
    for (int k = 0; k < kMaxParticleMeshes; ++k)
    {
        Mesh* mesh = ResolveParticleMesh(m_Mesh[k]);
        if (mesh == nullptr)
            continue;
        // Only a mesh with exactly one submesh is usable. Any other is passed over without
        // advancing n, so it leaves no gap.
        if (mesh->GetSubMeshCount() != 1)
        {
            m_CachedIndices[k].clear();
            continue;
        }
        m_Data.cachedMesh[n] = mesh;
        dynamic_array<uint16_t>& indices = m_CachedIndices[n];
        indices.clear();
        const SubMesh& sub = mesh->GetSubMeshFast(0);
        // If there is no index data, or the topology is neither triangles nor a strip, the mesh
        // still takes its slot but with an empty index list. Strips are unrolled into triangles,
        // so that all meshes can be drawn as one kind of list.
        const uint16_t* source = mesh->GetSubMeshBuffer16(0);
        if (source != nullptr && sub.topology == kPrimitiveTriangles)
            indices.assign(source, source + sub.indexCount);
        else if (source != nullptr && sub.topology == kPrimitiveTriangleStrip)
            Destripify(source, (int)sub.indexCount, indices);
        // Looks at the slots before n only; slot n already holds the mesh but its node is not
        // registered yet.
        if (!IsUserOfMesh(m_MeshUserNodes, mesh, m_Data.cachedMesh, n))
            mesh->AddObjectUser(m_MeshUserNodes[n]);
        // The length of the half-size vector, which is the distance from the box's centre to a
        // corner: half sizes of (1, 2, 2) give 3. It bounds the mesh in any rotation about that
        // centre, and UpdateBounds scales its padding by the largest one.
        m_Data.maxMeshExtent = std::max(m_Data.maxMeshExtent, Magnitude(mesh->GetLocalAABB().GetExtent()));
        ++n;
    }
}

void ParticleSystemRenderer::OnDidDeleteMesh(Mesh* mesh)
{
    // Visits all slots without stopping at a match, because the same mesh can be cached more than
    // once while only one of those slots is registered.
    for (int k = 0; k < kMaxParticleMeshes; ++k)
    {
        if (m_Data.cachedMesh[k] == mesh)
        {
            m_Data.cachedMesh[k] = nullptr;
            m_MeshUserNodes[k].RemoveFromList();
        }
    }
}

// Bounds

void ParticleSystemRenderer::Update(const AABB& bounds)
{
    // Stored before the change is announced, because UpdateLocalAABB reads it when the transform
    // info is refreshed.
    m_LocalBounds = bounds;
    BoundsChanged();
    UpdateManagerState(true);
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localAABB = m_LocalBounds;
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Super::UpdateTransformInfo();
    // The system's bounds live in the frame of the transform's position and
    // rotation: the scale is not applied.
    Transform& transform = GetTransform();
    // Runs after the base class, so this box is the one that stays.
    TransformAABB(m_TransformInfo.localAABB, transform.GetPosition(), transform.GetRotation(),
                  m_TransformInfo.worldAABB);
}

// Merges the boxes of a system and of the child systems drawn along with it. A child that has a
// renderer of its own ends the walk there, together with everything below it. The root is exempt
// from that test, since it is the one being drawn.
void ParticleSystemRenderer::CombineBoundsRec(ParticleSystem& system, MinMaxAABB& bounds, bool root)
{
    const bool localSpace = system.GetReadOnlyState().moveWithTransform;
    if (!(root && localSpace))
    {
        if (!root && GetParticleSystemRenderer(system) != nullptr)
            return;
    }
    const MinMaxAABB& stateBounds = system.GetState().bounds;
    // From corners to centre and half size: -1..3 becomes centre 1 and extent 2.
    AABB box((stateBounds.m_Min + stateBounds.m_Max) * 0.5f, (stateBounds.m_Max - stateBounds.m_Min) * 0.5f);
    Transform* transform = system.GetGameObjectPtr() != nullptr ? system.GetGameObject().QueryComponentTransform() : nullptr;
    // Bounds of a world-space system are brought into the frame of its transform's position and
    // rotation. Scale is left out, as it is in UpdateTransformInfo.
    if (!localSpace && transform != nullptr)
    {
        AABB local;
        InverseTransformAABB(box, transform->GetPosition(), transform->GetRotation(), local);
        box = local;
    }
    const Vector3f low = box.GetCenter() - box.GetExtent();
    const Vector3f high = box.GetCenter() + box.GetExtent();
    // The root overwrites bounds, so the caller need not initialise them; children can only
    // enlarge them.
    if (root)
    {
        bounds.m_Min = low;
        bounds.m_Max = high;
    }
    else
    {
        bounds.m_Min = Vector3f(std::min(bounds.m_Min.x, low.x), std::min(bounds.m_Min.y, low.y),
                                std::min(bounds.m_Min.z, low.z));
        bounds.m_Max = Vector3f(std::max(bounds.m_Max.x, high.x), std::max(bounds.m_Max.y, high.y),
                                std::max(bounds.m_Max.z, high.z));
    }
    if (transform == nullptr)
        return;
    // Descends only through children that are particle systems themselves. A system below a plain
    // game object is not reached.
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform& child = transform->GetChild(i);
        Orvel::GameObject* go = child.GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (ParticleSystem* childSystem =
                static_cast<ParticleSystem*>(go->QueryComponentExactTypeImplementation(ClassTraits_ParticleSystem::kClassID)))
            CombineBoundsRec(*childSystem, bounds, false);
    }
}

// Walks the hierarchy as CombineBoundsRec does, stopping at children with their own renderer, and
// switches on the axis array for each system reached. The first system skips the renderer test
// because it has this one.
void ParticleSystemRenderer::SetUsesAxisOfRotationRec(ParticleSystem& system, bool first)
{
    if (!first && GetParticleSystemRenderer(system) != nullptr)
        return;
    system.SetUsesAxisOfRotation();
    Transform* transform = system.GetGameObjectPtr() != nullptr ? system.GetGameObject().QueryComponentTransform() : nullptr;
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Orvel::GameObject* go = transform->GetChild(i).GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (ParticleSystem* childSystem =
                static_cast<ParticleSystem*>(go->QueryComponentExactTypeImplementation(ClassTraits_ParticleSystem::kClassID)))
            SetUsesAxisOfRotationRec(*childSystem, false);
    }
}

// Render preparation

void ParticleSystemRenderer::PrepareForRender(ParticleSystem& system, const Camera& camera, float farPlaneWidth,
                                              ParticleSystemParticles* particles,
                                              ParticleSystemTempData& renderData) const
{
    (void)particles;
    // Mesh particles need an axis of their own, so the array is switched on here, before the
    // particles are prepared for drawing.
    if (m_Data.renderMode == kParticleRenderModeMesh)
        SetUsesAxisOfRotationRec(system, true);

    Transform* transform = system.GetGameObjectPtr() != nullptr ? system.GetGameObject().QueryComponentTransform() : nullptr;
    // Particles that move with the transform are stored in its space and need its matrix.
    // World-space particles already have their final positions, so identity leaves them alone.
    if (system.GetReadOnlyState().moveWithTransform && transform != nullptr)
        renderData.localToWorld = system.CalculateLocalToWorldMatrix(*transform);
    else
        renderData.localToWorld.SetIdentity();
    renderData.worldToCamera = camera.GetWorldToCameraMatrix();
    renderData.transformRotation.SetTR(Vector3f(0.0f, 0.0f, 0.0f),
                                       transform != nullptr ? transform->GetRotation() : Quaternionf::identity());

    // Both pairs start at 0 and only the one for the camera's projection is filled, so the other
    // adds no limit left over from an earlier camera.
    renderData.perspectiveSizeFactors[0] = renderData.perspectiveSizeFactors[1] = 0.0f;
    renderData.orthographicSizes[0] = renderData.orthographicSizes[1] = 0.0f;
    if (camera.GetOrthographic())
    {
        renderData.orthographicSizes[0] = m_Data.minParticleSize * farPlaneWidth;
        renderData.orthographicSizes[1] = m_Data.maxParticleSize * farPlaneWidth;
    }
    else
    {
        const float far = camera.GetFar();
        // To be multiplied by the view-space z, which is negative in front of the camera; hence
        // the minus sign. With a size of 0.5, a far plane 1000 wide and 500 away the factor is -1,
        // so at z = -10 the limit is 10, half of the view's width of 20 there.
        renderData.perspectiveSizeFactors[0] = m_Data.minParticleSize * -farPlaneWidth / far;
        renderData.perspectiveSizeFactors[1] = m_Data.maxParticleSize * -farPlaneWidth / far;
    }

    // Still in world space; PrepareForRenderThreaded rotates it into camera space.
    renderData.cameraVelocity = camera.GetVelocity();
    int tilesX = 1, tilesY = 1;
    system.GetNumTiles(tilesX, tilesY);
    renderData.tilesX = (uint16_t)tilesX;
    // The row count uses the low 15 bits and shares its word with the sheet flag, so the flag is
    // carried over and the count is masked to keep it out of the flag's bit.
    renderData.tilesY = (uint16_t)((renderData.tilesY & kParticleTilesYSheetFlag) | ((uint16_t)tilesY & 0x7FFF));
    renderData.emitterScale = system.GetState().emitterScale;
}

namespace
{
Vector3f Rotate3x3(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

// Fewer than two values count as uniform, and an empty array is never read. A NaN differs even
// from itself, so two or more values with a NaN among them are not uniform.
bool ArrayHoldsOneValue(const dynamic_array<float>& values, size_t count)
{
    if (count < 2)
        return true;
    const float first = values[0];
    for (size_t i = 1; i < count; ++i)
        if (!(values[i] == first))
            return false;
    return true;
}
}

void ParticleSystemRenderer::PrepareForRenderThreaded(const ParticleSystemNonIncrementalModules& modules,
                                                      ParticleSystemParticlesTempData& renderValues,
                                                      ParticleSystemParticles* particles,
                                                      ParticleSystemTempData& renderData,
                                                      const ParticleSystemRendererData& settings)
{
    const size_t count = particles->array_size();
    // Must precede the sort, which takes its depth direction from localToCamera and the camera
    // position from the inverse computed next.
    MultiplyMatrices3x4(renderData.worldToCamera, renderData.localToWorld, renderData.localToCamera);
    InvertMatrix4x4_General3D(renderData.worldToCamera.GetPtr(), renderData.cameraToWorld.GetPtr());
    // Converts the value in place, so this function must run only once for each PrepareForRender;
    // a second run would rotate the velocity twice.
    renderData.cameraVelocity = Rotate3x3(renderData.worldToCamera, renderData.cameraVelocity);

    // Sorting comes before the modules below compute their values. Those belong to particle
    // indices, so moving particles afterwards would attach them to the wrong ones.
    if (settings.sortMode != kParticleSortModeNone)
        ParticleSystemRenderer::Sort(renderData.localToCamera, renderData.cameraToWorld, *particles,
                                     (ParticleSystemSortMode)settings.sortMode);

    ParticleSystem::UpdateModulesNonIncremental(modules, *particles, renderValues, 0, (unsigned long)count);

    // Masks off the sheet flag before using the count as a number. A sheet of 4 by 2 tiles gives 8
    // frames and inverse sizes of 0.25 and 0.5.
    const float tilesY = (float)(renderData.tilesY & 0x7FFF);
    renderData.frameCount = (float)renderData.tilesX * tilesY;
    renderData.inverseTiles[0] = 1.0f / (float)renderData.tilesX;
    renderData.inverseTiles[1] = 1.0f / tilesY;

    Vector3f r0(-1.0f, 0.0f, 0.0f);
    Vector3f u0(0.0f, 0.0f, 1.0f);
    if (settings.renderMode == kParticleRenderModeVerticalBillboard)
    {
        u0 = Vector3f(0.0f, 1.0f, 0.0f);
        const Vector3f z = Rotate3x3(renderData.worldToCamera, Vector3f(0.0f, 0.0f, 1.0f));
        const Vector3f cross = Cross(u0, z);
        const float length = Magnitude(cross);
        // When the two directions are almost parallel their cross product has no usable direction,
        // so the axis becomes zero instead of being divided by a length near 0.
        r0 = length > 1e-5f ? cross / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
    renderData.axisR = Rotate3x3(renderData.worldToCamera, r0);
    renderData.axisU = Rotate3x3(renderData.worldToCamera, u0);

    // Set or cleared on every call, so the flag always matches whether this frame has sheet
    // indices.
    if (renderValues.sheetIndex != nullptr)
        renderData.tilesY |= kParticleTilesYSheetFlag;
    else
        renderData.tilesY &= 0x7FFF;

    // Turns 0..1 into 0..90 degrees in radians. A setting of 0.5 is 45 degrees, about 0.785:
    // cosine and sine are both near 0.707, so for a camera-facing billboard normalBend is 0.5 and
    // baseNormal about 0.707 long. At 0 the base normal vanishes, and at 1 the bend does.
    const float theta = settings.normalDirection * 90.0f * 0.0174533f;
    const float k = settings.renderMode == kParticleRenderModeBillboard ? 0.70710677f : 1.0f;
    renderData.normalBend = k * std::cos(theta);
    Vector3f facing(0.0f, 0.0f, 1.0f);
    if (settings.renderMode == kParticleRenderModeHorizontalBillboard ||
        settings.renderMode == kParticleRenderModeVerticalBillboard)
    {
        const Vector3f ru = Cross(renderData.axisR, renderData.axisU);
        const float length = Magnitude(ru);
        // The same guard as for the vertical axis: with a degenerate pair of axes the facing, and
        // so the base normal, becomes zero.
        facing = length > 1e-5f ? Rotate3x3(renderData.worldToCamera, ru / length) : Vector3f(0.0f, 0.0f, 0.0f);
    }
    renderData.baseNormal = Rotate3x3(renderData.cameraToWorld, facing * std::sin(theta));

    // Only plain scalar start rotations count as constant. With the initial module off there is no
    // curve to vary them, so the value stays true.
    bool constantStart = true;
    if (modules.initial->enabled)
    {
        constantStart = modules.initial->startRotation.minMaxState == kMMCScalar;
        if (modules.initial->rotation3D)
            constantStart = constantStart && modules.initial->startRotationX.minMaxState == kMMCScalar &&
                            modules.initial->startRotationY.minMaxState == kMMCScalar;
    }
    bool uniform = !modules.rotation->enabled && !modules.rotationBySpeed->enabled && constantStart;
    // Constant settings do not prove equal rotations, since records handed in by scripts bring
    // rotations of their own. The arrays are compared only after the cheap tests pass, and the
    // comparison stops at the first difference.
    if (uniform)
    {
        if (particles->uses3DRotation)
            uniform = ArrayHoldsOneValue(particles->rotation[0], count) &&
                      ArrayHoldsOneValue(particles->rotation[1], count) &&
                      ArrayHoldsOneValue(particles->rotation[2], count);
        else
            uniform = ArrayHoldsOneValue(particles->rotation[2], count);
    }
    renderData.uniformRotation = uniform;
}

// Picks a mesh from the particle's seed alone, so the choice stays the same from frame to frame.
// Whoever writes the vertices must use the same seed and mesh count, or the batch totals from
// PrepareForMeshRender will not fit.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount)
{
    if (meshCount <= 1)
        return 0;
    const uint32_t x = randomSeed + 0xBC524E5Fu;
    const uint32_t w = x * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t t = x ^ (x << 11);
    const uint32_t bits = (w ^ (w >> 19) ^ t ^ (t >> 8)) & 0x7FFFFFu;
    // Maps 23 random bits to 0 up to just under 1.
    const float r = (float)bits * 1.1920929e-7f;
    const float q = 1.0f / (float)meshCount;
    // Splits 0..1 into equal ranges: with 4 meshes 0.6 falls in 0.5..0.75 and gives mesh 2. Both
    // ends are inclusive and the first match wins, so exactly 0.5 gives mesh 1. The return after
    // the loop covers a value that rounding leaves outside every range.
    for (int k = 0; k < meshCount; ++k)
        if ((float)k * q <= r && r <= (float)(k + 1) * q)
            return k;
    return 0;
}

// Fills the description that mesh geometry is written and drawn from: the usable meshes, one
// vertex layout wide enough for all of them, and the ends of each batch.
void ParticleSystemRenderer::PrepareForMeshRender(ParticleSystemTempMeshData& meshData, ParticleSystem& system) const
{
    meshData.meshCount = 0;
    for (int k = 0; k < kMaxParticleMeshes; ++k)
    {
        const Mesh* mesh = m_Data.cachedMesh[k];
        // Counting stops at the first missing or empty mesh, so meshes behind such a slot are not
        // used.
        if (mesh == nullptr || mesh->GetVertexData().GetVertexCount() == 0)
            break;
        ++meshData.meshCount;
    }
    meshData.uvSetCount = 0;
    meshData.maxVertexCount = 0;
    meshData.batchCount = 0;

    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    for (int k = 0; k < meshData.meshCount; ++k)
    {
        const Mesh& mesh = *m_Data.cachedMesh[k];
        ParticleMeshData& entry = meshData.meshes[k];
        entry.meshData = mesh.AcquireSharedMeshData();
        const VertexData& vertices = mesh.GetVertexData();
        for (int t = 0; t < 4; ++t)
        {
            const uint8_t dimension = vertices.GetChannel(kShaderChannelTexCoord0 + t).dimension;
            entry.uvDimensions[t] = dimension;
            if (dimension != 0)
            {
                // One layout serves all meshes, so each texture coordinate set takes the largest
                // dimension found in any of them. uvSetCount is the highest used set plus one; a
                // mesh with only sets 0 and 2 makes it 3.
                ChannelFormatDimension& slot = layout.channels[kShaderChannelTexCoord0 + t];
                slot.dimension = std::max(slot.dimension, dimension);
                meshData.uvSetCount = (uint16_t)std::max<int>(meshData.uvSetCount, t + 1);
            }
        }
        // Points into the renderer's own list, so it stays valid only until UpdateCachedMesh next
        // changes that list.
        entry.indices = m_CachedIndices[k].data();
        entry.indexCount = (int32_t)m_CachedIndices[k].size();
        meshData.maxVertexCount = std::max<int32_t>(meshData.maxVertexCount, (int32_t)vertices.GetVertexCount());
    }

    // Batches: each breaks before the particle that brings it to the limit.
    const ParticleSystemParticles& ps = system.GetParticles();
    const size_t count = ps.array_size();
    uint32_t batchStart = 0;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    bool full = false;
    for (size_t i = 0; i < count && meshData.meshCount > 0; ++i)
    {
        const int k = meshData.meshCount == 1 ? 0 : ChooseParticleMesh(ps.randomSeed[i], meshData.meshCount);
        const uint32_t vertices = meshData.meshes[k].meshData->m_VertexData.GetVertexCount();
        const uint32_t indices = (uint32_t)meshData.meshes[k].indexCount;
        // Compares the vertices in the current batch with the limit. If the limit were 100 and
        // each mesh had 24 vertices, four particles would fit with 96, and the fifth would close
        // the batch because 120 reaches the limit.
        if (vertexTotal + vertices >= batchStart + kParticleMeshBatchVertexLimit)
        {
            const int b = meshData.batchCount++;
            // Ends are exclusive and counted from the first particle, not from the start of the
            // batch; RenderMultiple gets each batch's size by subtracting the previous end.
            meshData.batchEndParticle[b] = (uint32_t)i;
            meshData.batchEndVertex[b] = vertexTotal;
            meshData.batchEndIndex[b] = indexTotal;
            batchStart = vertexTotal;
            // The table has no room for another batch, so this particle and all later ones are
            // left out. The full flag also stops the code below from writing an entry past the
            // table's end.
            if (meshData.batchCount == kMaxParticleMeshBatches)
            {
                DebugStringToFile("Mesh particle system has too many vertices - some particles will be ignored", 0,
                                  __FILE__, __LINE__, kLogModeWarning);
                full = true;
                break;
            }
        }
        vertexTotal += vertices;
        indexTotal += indices;
    }
    // Closes the last, partly filled batch. With no particles this still records one empty batch,
    // which RenderMultiple never reaches because it tests the particle count first.
    if (!full && meshData.meshCount > 0)
    {
        const int b = meshData.batchCount++;
        meshData.batchEndParticle[b] = (uint32_t)count;
        meshData.batchEndVertex[b] = vertexTotal;
        meshData.batchEndIndex[b] = indexTotal;
    }

    meshData.normalTangentMask = 0;
    if (meshData.meshCount > 0)
    {
        // The first mesh decides for all of them, as every batch is drawn with the same channels.
        const VertexData& first = m_Data.cachedMesh[0]->GetVertexData();
        if (first.GetChannel(kShaderChannelTangent).dimension != 0)
            meshData.normalTangentMask = 0x82;
        else if (first.GetChannel(kShaderChannelNormal).dimension != 0)
            meshData.normalTangentMask = 0x02;
    }
    // The middle term sets one bit per texture coordinate set, starting at bit 3: two sets give 32
    // - 8 = 0x18, and no sets give 0.
    meshData.channelMask = 0x05u | ((8u << meshData.uvSetCount) - 8u) | meshData.normalTangentMask;
    VertexChannelsInfo channels;
    // Zeroed first, so channels that are not used hold no leftover stack bytes when the vertex
    // format is looked up by this info.
    std::memset(&channels, 0, sizeof(channels));
    meshData.vertexStride = (uint16_t)BuildSingleStreamChannelInfo(meshData.channelMask, layout, channels.channels);
    // Stays null when there is no graphics device or no matching format.
    meshData.vertexDeclaration = nullptr;
    if (IsGfxDevice())
        if (MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(channels))
            meshData.vertexDeclaration = format->GetVertexDeclaration(meshData.channelMask);
}

// Sorting

namespace
{
// A tiny negative value shared by all particles at or behind the camera, which keeps every
// distance key below zero.
const float kBehindCameraKey = -1.1920929e-7f;

// Returns the float's bit pattern. As unsigned numbers, patterns of one sign are ordered by
// magnitude, so -10 (0xC1200000) ranks above -1 (0xBF800000). Keys of mixed sign would not follow
// that order.
uint32_t FloatKey(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void FillSortKeys(ParticleSort* entries, const ParticleSystemParticles& ps, ParticleSystemSortMode mode,
                  const Vector3f& direction, float offset)
{
    const size_t count = ps.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        float key = 0.0f;
        // The signed distance along the view direction, capped so that it never becomes positive.
        // Farther particles thus have larger bit patterns.
        if (mode == kParticleSortModeDistance)
            key = std::min(Dot(direction, ps.position[i]) + offset, kBehindCameraKey);
        else if (mode == kParticleSortModeOldestInFront)
            key = 100.0f - ps.agePercent[i];
        else if (mode == kParticleSortModeYoungestInFront)
            key = ps.agePercent[i];
        entries[i].index = (uint32_t)i;
        entries[i].key = FloatKey(key);
    }
}
}

// Fills the entries without sorting them, taking direction and offset from the plane. With sorting
// off they are left untouched, so the caller must not read them.
void GenerateSortIndices(ParticleSort* entries, const Plane& plane, const ParticleSystemParticles& ps,
                         ParticleSystemSortMode mode)
{
    if (mode == kParticleSortModeNone)
        return;
    FillSortKeys(entries, ps, mode, plane.normal, plane.distance);
}

// Moves the particles to their sorted places without a second store. Each key holds the new
// position of the particle now at that index, so the keys must be a permutation of 0 to count - 1;
// a repeated or larger key would never settle or would reach outside the arrays.
void ApplySortRemap(ParticleSort* entries, ParticleSystemParticles& ps)
{
    const size_t count = ps.array_size();
    size_t i = 0;
    while (i < count)
    {
        const uint32_t target = entries[i].key;
        if (target != i)
        {
            // Each swap puts one particle in its final place, and i waits until the right one has
            // arrived. Keys 2, 0, 1 become 1, 0, 2 and then 0, 1, 2 after two swaps. Entries and
            // particles must be swapped together to stay matched.
            std::swap(entries[i], entries[target]);
            ps.element_swap(i, target);
        }
        else
            ++i;
    }
}

void ParticleSystemRenderer::Sort(const Matrix4x4f& particleToCamera, const Matrix4x4f& cameraToWorld,
                                  ParticleSystemParticles& ps, ParticleSystemSortMode mode)
{
    const size_t count = ps.array_size();
    if (count == 0)
        return;
    // The third row of the matrix is the camera's z axis seen from particle space. It is
    // normalised because a scaled transform would stretch it; a zero row is left as it is.
    Vector3f direction(particleToCamera.Get(2, 0), particleToCamera.Get(2, 1), particleToCamera.Get(2, 2));
    const float directionLength = Magnitude(direction);
    if (directionLength > 0.0f)
        direction = direction / directionLength;
    const float cameraAlong = Dot(direction, cameraToWorld.GetPosition());

    // The 15 extra bytes leave room to round the start up to a multiple of 16.
    const size_t bytes = count * sizeof(ParticleSort) + 15;
    const bool onStack = bytes <= 1999;
    // The stack block lasts until this function returns, so alloca has to be called here and not
    // in a helper. Larger lists go to the temporary heap to limit stack use.
    void* block = onStack ? alloca(bytes) : ORVEL_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
    // Rounds up to 16 bytes: an address ending in 0x09 moves to 0x10. The original pointer is
    // kept, as that is the one to free.
    ParticleSort* entries = reinterpret_cast<ParticleSort*>(((uintptr_t)block + 15) & ~(uintptr_t)15);
    FillSortKeys(entries, ps, mode, direction, -cameraAlong);
    std::sort(entries, entries + count, &ParticleSort::CompareValue);
    // The sorted order becomes a permutation: the entry at position q holds the
    // new position of particle q.
    for (size_t p = 0; p < count; ++p)
        entries[entries[p].index].key = (uint32_t)p;
    ApplySortRemap(entries, ps);
    if (!onStack)
        ORVEL_FREE(kMemTempAlloc, block);
}

// Drawing

namespace
{
// Looked up on first use and kept for later calls. A failed lookup is tried again on the next
// call, and the caller handles null.
MeshVertexFormat* GetParticleVertexFormat()
{
    static MeshVertexFormat* s_Format = nullptr;
    if (s_Format == nullptr)
        s_Format = GetMeshVertexFormatManager().GetDefault(0x8F);
    return s_Format;
}
// Must equal the mask used for the format above, because the declaration is requested from that
// format with this value.
const uint32_t kParticleVertexChannelMask = 0x8F;
}

// Draws a single renderer by wrapping it as a list of one for RenderMultiple. The instance lives
// on this stack frame, which is enough because the list is used up before the call returns.
void ParticleSystemRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    (void)subsetIndex;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    BaseRenderer* self = this;
    GlobalCallbacks::Get().rendererCullingOutputReady8.Invoke(&self, (uint64_t)1, camera);

    BatchInstanceData instance;
    std::memset(static_cast<void*>(&instance), 0, sizeof(instance));
    instance.xform.SetIdentity();
    instance.renderer = this;
    instance.nodeIndex = -1;
    RenderMultipleMeshData data;
    data.instances = &instance;
    data.count = 1;
    data.allowDynamicBatching = false;
    RenderMultiple(data, channels);
}

// Draws in two passes: first the mesh renderers, each under its own matrix, then the billboards of
// all remaining renderers under identity. Renderers without particles are skipped in both.
void ParticleSystemRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    for (uint32_t e = 0; e < data.count; ++e)
    {
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(data.instances[e].renderer);
        const ParticleSystemTempMeshData& mesh = renderer.m_GeometryMeshData;
        if (renderer.m_Data.renderMode != kParticleRenderModeMesh || renderer.m_GeometryParticleCount == 0 ||
            mesh.meshCount == 0)
            continue;
        device.SetWorldMatrixAndType(renderer.m_GeometryMatrix, kNoScaleTransform);
        for (int b = 0; b < mesh.batchCount; ++b)
        {
            // Batch ends are running totals, so a batch starts where the one before it ended: with
            // ends of 96 and 150 the second batch starts at vertex 96 and has 54 vertices.
            const uint32_t firstVertex = b > 0 ? mesh.batchEndVertex[b - 1] : 0;
            const uint32_t firstIndex = b > 0 ? mesh.batchEndIndex[b - 1] : 0;
            DynamicVBO::DrawParams params;
            params.stride = mesh.vertexStride;
            // The first vertex and first index are passed as byte offsets, unlike the counts:
            // vertices are scaled by the stride and the 16-bit indices by 2.
            params.firstVertex = renderer.m_VertexByteOffset + firstVertex * mesh.vertexStride;
            params.vertexCount = mesh.batchEndVertex[b] - firstVertex;
            params.firstIndex = renderer.m_IndexByteOffset + 2 * firstIndex;
            params.indexCount = mesh.batchEndIndex[b] - firstIndex;
            vbo.DrawChunk(renderer.m_GeometryChunk, channels, mesh.channelMask, mesh.vertexDeclaration, &params);
        }
    }

    Matrix4x4f identity;
    identity.SetIdentity();
    // Clears the last mesh renderer's matrix, which would otherwise also move the billboards drawn
    // next.
    device.SetWorldMatrixAndType(identity, kNoScaleTransform);

    for (uint32_t e = 0; e < data.count; ++e)
    {
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(data.instances[e].renderer);
        if (renderer.m_Data.renderMode == kParticleRenderModeMesh || renderer.m_GeometryParticleCount == 0)
            continue;
        if (const ShaderPropertySheet* properties = renderer.GetCustomProperties())
            device.SetShaderPropertiesShared(*properties);
        MeshVertexFormat* format = GetParticleVertexFormat();
        VertexDeclaration* declaration =
            format != nullptr ? format->GetVertexDeclaration(kParticleVertexChannelMask) : nullptr;
        const uint32_t total = renderer.m_GeometryParticleCount;
        for (uint32_t done = 0; done < total;)
        {
            // Large systems are drawn in slices. If the limit were 100, 250 particles would be
            // drawn as 100, 100 and 50.
            const uint32_t slice = std::min<uint32_t>(total - done, kMaxParticlesPerBillboardSlice);
            DynamicVBO::DrawParams params;
            params.stride = kParticleVertexStride;
            params.firstVertex = renderer.m_VertexByteOffset + kParticleBillboardBytesPerParticle * done;
            params.vertexCount = 4 * slice;
            // Every slice starts again at index 0, since all quads follow the same pattern of 4
            // vertices and 6 indices. Only the vertex offset moves on.
            params.firstIndex = 0;
            params.indexCount = 6 * slice;
            vbo.DrawChunk(renderer.m_GeometryChunk, channels, kParticleVertexChannelMask, declaration, &params);
            done += slice;
        }
    }
}

// Visibility

void ParticleSystemRenderer::UpdateRenderer()
{
    // The constructor hides the renderer; it becomes visible only here, once a particle system is
    // found on the same game object. Without one it is taken out of the manager's care.
    if (GetRendererParticleSystem(*this) != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

// Passes the change on to the particle system after the base class has handled it; a renderer
// without a system has nobody to tell.
void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (ParticleSystem* system = GetRendererParticleSystem(*this))
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    if (ParticleSystem* system = GetRendererParticleSystem(*this))
        system->RendererBecameInvisible();
}

IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer, ParticleSystemRenderer)
IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)
