/*
 * Keeps the cloth settings, builds the simulated cloth from the renderer's mesh and drives it once
 * per frame. Setters store a value whether or not a cloth exists; ApplyConfiguration later pushes
 * the stored values into a new or reloaded cloth. Create fills the particle arrays, coefficients
 * and fixed-particle flag that the setters and the skinning code read, so it applies the settings
 * last. LateUpdate turns accelerations and root motion into one external acceleration, advances
 * the fade and performs wake-ups that setters have requested. Sleep is governed by a count of
 * reasons to suspend, shared by the enabled state and outside callers.
 */
#include "Runtime/Physics/Cloth.h"

#include <cmath>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/PhysXHost.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

using namespace physx;

namespace
{
const TransferMetaFlags kClothVectorFlags = kNoTransferFlags;
const int kClothSkinnedMeshRendererClassID = 137;

void ClothClampError(const char* message)
{
    ErrorString(message);
}

// Limits a value to 0..1 and reports when it had to: 1.5 gives 1, -0.2 gives 0. NaN fails both
// comparisons and comes back unchanged, without an error.
float ClothClampUnit(float value)
{
    if (value < 0.0f)
    {
        ClothClampError("value must be greater than or equal to 0");
        return 0.0f;
    }
    if (value > 1.0f)
    {
        ClothClampError("value must be smaller than or equal to 1");
        return 1.0f;
    }
    return value;
}

// Has no upper limit, unlike ClothClampUnit, so 250 passes through; a negative value becomes 0
// with an error.
float ClothClampNonNegative(float value)
{
    if (value < 0.0f)
    {
        ClothClampError("value must be greater than or equal to 0");
        return 0.0f;
    }
    return value;
}

bool ClothVectorDiffers(const Vector3f& a, const Vector3f& b)
{
    // A NaN component counts as different.
    return !(a.x == b.x) || !(a.y == b.y) || !(a.z == b.z);
}
} // namespace

// ---- the shared random generator ----------------------------------------------------

float ClothRandom::NextFloat()
{
    // The mask keeps 23 bits, which a float holds exactly, so the product cannot round up to 1.
    // The largest draw, 8388607, gives about 0.9999999.
    return float(Next() & 0x7FFFFFu) * 1.1920929e-7f;
}

// One sequence serves all cloths, so the numbers a cloth gets depend on how many draws were made
// before it.
ClothRandom gClothRand;

/// Two floats, stored as they lie in memory: arrays of them stream in one piece.
template<>
struct SerializeTraits<ClothConstrainCoefficients> : SerializeTraitsForPlainStruct<ClothConstrainCoefficients>
{
};

template<class TransferFunction>
void ClothConstrainCoefficients::Transfer(TransferFunction& transfer)
{
    // The order must stay that of the struct's members, because arrays of this type are streamed
    // as raw memory.
    transfer.Transfer(maxDistance, "maxDistance");
    transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
}

namespace Orvel
{
// The configuration fields missing from the initializer list get their values from
// ResetConfiguration in the body. A fade value of 0 with a target of 1 makes a new cloth blend in
// from the skinned pose over 0.1 seconds.
Cloth::Cloth(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_WorldBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_Coefficients(kMemDynamicArray),
      m_CapsuleColliders(kMemDynamicArray), m_SphereColliders(kMemDynamicArray), m_SphereColliderIDs(kMemDynamicArray),
      m_CollisionSpheres(kMemDynamicArray), m_Cloth(nullptr), m_ClothScene(nullptr), m_NumParticles(0), m_NumMeshVertices(0),
      m_VertexToParticle(kMemVertexData), m_Indices(kMemVertexData), m_Vertices(kMemVertexData), m_Normals(kMemVertexData),
      m_SkinnedVertices(nullptr), m_SkinnedNormals(nullptr), m_SkinnedStride(0), m_EnabledFading(0.0f),
      m_EnabledFadingTarget(1.0f), m_EnabledFadingTime(0.1f), m_SuspendCount(0), m_PutToSleep(false), m_NeedsWakeUp(false),
      m_ResetParticles(true), m_HasFixedParticles(false), m_LastRootPosition(0, 0, 0), m_LateUpdateNode(this)
{
    ResetConfiguration();
}

Cloth::~Cloth()
{
    // The late update list must not keep a node that lies inside a destroyed object.
    m_LateUpdateNode.RemoveFromList();
}

// Shared by the constructor and Reset. Coefficients and collider lists are left as they are, and a
// live cloth does not see the new values until ApplyConfiguration runs.
void Cloth::ResetConfiguration()
{
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_UseTethers = true;
    m_UseGravity = true;
    m_Damping = 0.0f;
    m_ExternalAcceleration = Vector3f(0, 0, 0);
    m_RandomAcceleration = Vector3f(0, 0, 0);
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
    m_Friction = 0.5f;
    m_CollisionMassScale = 0.0f;
    m_UseContinuousCollision = true;
    m_UseVirtualParticles = true;
    m_SolverFrequency = 120;
    m_SleepThreshold = 0.1f;
}

void Cloth::Reset()
{
    Super::Reset();
    ResetConfiguration();
}

// Looks the renderer up by class ID on each call instead of caching it, so callers must handle
// null: there may be no game object or no such component. The static cast relies on the ID
// belonging to SkinnedMeshRenderer.
SkinnedMeshRenderer* Cloth::GetRendererPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<SkinnedMeshRenderer*>(go->QueryComponentImplementation(kClothSkinnedMeshRendererClassID))
                         : nullptr;
}

// ---- setters ---------------------------------------------------------------------------

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClothClampUnit(value);
    if (m_Cloth == nullptr)
        return;
    // The present configuration is read first so that its other fields survive; the stiffness
    // alone changes.
    PxClothStretchConfig config = m_Cloth->getStretchConfig(PxClothFabricPhaseType::eBENDING);
    config.stiffness = m_BendingStiffness;
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, config);
}

void Cloth::SetStretchingStiffness(float value)
{
    if (value <= 0.0f)
    {
        ClothClampError("value must be greater than 0");
        value = 0.0f;
    }
    else if (value > 1.0f)
    {
        ClothClampError("value must be smaller than or equal to 1");
        value = 1.0f;
    }
    m_StretchingStiffness = value;
    if (m_Cloth == nullptr)
        return;
    // One setting covers both stretch directions, while the bending phase belongs to
    // SetBendingStiffness.
    for (PxClothFabricPhaseType::Enum phase : {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL})
    {
        PxClothStretchConfig config = m_Cloth->getStretchConfig(phase);
        config.stiffness = m_StretchingStiffness;
        m_Cloth->setStretchConfig(phase, config);
    }
}

// Tethers hold free particles near fixed ones, so without fixed particles the stiffness passed is
// 0 even when the setting is on. The flag comes from Create, which must have classified the
// particles first.
void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    if (m_Cloth != nullptr)
        m_Cloth->setTetherConfig(PxClothTetherConfig(value && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    if (m_Cloth != nullptr)
        m_Cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !value);
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClothClampUnit(value);
    if (m_Cloth != nullptr)
        m_Cloth->setDampingCoefficient(PxVec3(m_Damping, m_Damping, m_Damping));
}

void Cloth::SetWorldAccelerationScale(float value)
{
    m_WorldAccelerationScale = value;
    if (m_Cloth != nullptr)
        m_Cloth->setInertiaScale(value);
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClothClampUnit(value);
    if (m_Cloth != nullptr)
        m_Cloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClothClampNonNegative(value);
    if (m_Cloth != nullptr)
        m_Cloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_Cloth != nullptr)
        m_Cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, value);
}

// Adds one extra collision point per triangle, placed at its centre by three equal weights. It
// reads m_Indices, so Create must have removed degenerate triangles before this runs.
void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_Cloth == nullptr)
        return;
    const PxVec3 weights(0.33333334f, 0.33333334f, 0.33333334f);
    if (!value)
    {
        // A count of zero virtual particles switches the feature off.
        m_Cloth->setVirtualParticles(0, nullptr, 1, &weights);
        return;
    }
    const size_t triangles = m_Indices.size() / 3;
    dynamic_array<PxU32> quadruples(kMemTempAlloc);
    // Four numbers describe a virtual particle: three particle indices and the row of the weight
    // table. Two triangles give 8 entries, and the row is 0 throughout because the table has a
    // single row.
    quadruples.resize_uninitialized(triangles * 4);
    for (size_t t = 0; t < triangles; ++t)
    {
        quadruples[t * 4] = m_Indices[t * 3];
        quadruples[t * 4 + 1] = m_Indices[t * 3 + 1];
        quadruples[t * 4 + 2] = m_Indices[t * 3 + 2];
        quadruples[t * 4 + 3] = 0;
    }
    m_Cloth->setVirtualParticles(static_cast<PxU32>(triangles), quadruples.data(), 1, &weights);
}

void Cloth::SetSolverFrequency(unsigned int value)
{
    if (value == 0)
    {
        ClothClampError("value must be greater than or equal to 1");
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_Cloth != nullptr)
        m_Cloth->setSolverFrequency(float(value));
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClothClampNonNegative(value);
    if (m_Cloth != nullptr)
        m_Cloth->setSleepLinearVelocity(m_SleepThreshold);
}

// The value is not sent to the cloth here; LateUpdate reads it each frame. An unchanged value
// returns early, so a caller that sets the same acceleration every frame does not keep the cloth
// from sleeping.
void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    if (!ClothVectorDiffers(value, m_ExternalAcceleration))
        return;
    m_ExternalAcceleration = value;
    m_NeedsWakeUp = true;
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    if (!ClothVectorDiffers(value, m_RandomAcceleration))
        return;
    m_RandomAcceleration = value;
    m_NeedsWakeUp = true;
}

// The scale is used in LateUpdate alone, so a change needs no call into the cloth beyond the
// requested wake-up.
void Cloth::SetWorldVelocityScale(float value)
{
    if (value == m_WorldVelocityScale)
        return;
    m_WorldVelocityScale = value;
    m_NeedsWakeUp = true;
}

// The array must hold at least m_Coefficients.size() entries, as no length is passed. New
// distances reach the constraints at the next SetUpSkinnedBuffers, but whether a particle has
// infinite mass was decided in Create and does not change here.
void Cloth::SetCoefficients(const ClothConstrainCoefficients* coefficients)
{
    if (coefficients == nullptr)
        return;
    for (size_t i = 0; i < m_Coefficients.size(); ++i)
        m_Coefficients[i] = coefficients[i];
}

// Feeding each field back through its setter also clamps values that came from serialized data.
// The external and random accelerations and the velocity scale are absent because LateUpdate reads
// them directly.
void Cloth::ApplyConfiguration()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    SetUseGravity(m_UseGravity);
    SetDamping(m_Damping);
    SetWorldAccelerationScale(m_WorldAccelerationScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

// ---- creation and teardown -------------------------------------------------------------

void Cloth::SetBoundsFromCloth()
{
    // Needs a cloth. The box is stored as centre and half size: a minimum of -1 and a maximum of 3
    // on one axis give centre 1 and extent 2.
    const PxBounds3 b = m_Cloth->getWorldBounds(1.0f);
    m_WorldBounds = AABB(FromPx((b.minimum + b.maximum) * 0.5f), FromPx((b.maximum - b.minimum) * 0.5f));
}

void Cloth::Cleanup()
{
    if (m_Cloth != nullptr)
    {
        // The cloth is the one place that remembers the fabric, so the pointer must be fetched
        // before the cloth is released. The fabric goes second because the cloth uses it.
        PxClothFabric* fabric = m_Cloth->getFabric();
        m_Cloth->release();
        if (fabric != nullptr)
            fabric->release();
        m_Cloth = nullptr;
    }
    if (SkinnedMeshRenderer* renderer = GetRendererPtr())
        renderer->SetCloth(nullptr);
    // A zero vertex count tells the next Create that nothing is known about the previous mesh
    // size.
    m_NumParticles = m_NumMeshVertices = 0;
}

// Rebuilds from scratch and may stop early at several points; m_Cloth then stays null and the
// setters just store. Once the mesh has been reached, m_Mesh and m_NumMeshVertices describe it
// even on failure, which keeps SetUpSkinnedBuffers from calling here again each frame.
void Cloth::Create()
{
    // 1. Release what exists, keeping what the last creation saw of its mesh.
    const uint32_t previousVertexCount = m_NumMeshVertices;
    Cleanup();
    // 2-4. The renderer and its mesh.
    SkinnedMeshRenderer* renderer = GetRendererPtr();
    if (renderer == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", GetInstanceID());
        return;
    }
    // Cleanup has just cleared this link, so it has to be set again.
    renderer->SetCloth(this);
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    Transform& root = renderer->GetActualRootBone();
    // Starting from the present position keeps the first LateUpdate from reading a large jump as
    // velocity.
    m_LastRootPosition = root.GetPosition();
    // 6. Coefficients of another mesh, or of this one with another vertex count, go.
    if (Mesh* previous = m_Mesh)
    {
        // Coefficients are indexed by particle and mean nothing on another mesh. m_Mesh is not
        // serialized, so after loading there is no previous mesh and the loaded coefficients stay.
        if (previous != mesh || (previousVertexCount != 0 && previousVertexCount != mesh->GetVertexData().GetVertexCount()))
            m_Coefficients.clear_dealloc();
    }
    m_Mesh = mesh;
    // 8-9. The particle mesh.
    if (!ExtractDataFromMesh(*mesh, m_Vertices, m_Indices, m_VertexToParticle))
    {
        ErrorStringObject("Cannot initialize Cloth: Unable to extract collision mesh", GetInstanceID());
        // Not tried again every frame: only a change of the mesh or its vertex count builds anew.
        m_NumMeshVertices = mesh->GetVertexData().GetVertexCount();
        return;
    }
    m_NumParticles = static_cast<uint32_t>(m_Vertices.size());
    m_NumMeshVertices = static_cast<uint32_t>(m_VertexToParticle.size());
    // 10. Degenerate triangles are overwritten by the last one.
    for (size_t t = 0; t + 2 < m_Indices.size();)
    {
        const uint16_t a = m_Indices[t], b = m_Indices[t + 1], c = m_Indices[t + 2];
        if (a == b || b == c || c == a)
        {
            // The slot is tested again, because the triangle moved into it may be degenerate too.
            // With 9 indices and a bad triangle at 0, the one at 6 moves to 0, the size drops to 6
            // and t stays 0.
            const size_t last = m_Indices.size() - 3;
            m_Indices[t] = m_Indices[last];
            m_Indices[t + 1] = m_Indices[last + 1];
            m_Indices[t + 2] = m_Indices[last + 2];
            m_Indices.resize_uninitialized(last);
        }
        else
            t += 3;
    }
    // Needs the particle count and the cleaned index list, both ready by now.
    UpdateNormals();
    // 12-13. The clothing scene and its gravity in the root bone's frame.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    m_ClothScene = manager != nullptr ? manager->GetClothingScene() : nullptr;
    if (m_ClothScene == nullptr || gPhysicsSDK == nullptr)
        return;
    const PxVec3 gravity = m_ClothScene->getGravity();
    const Quaternionf rotation = root.GetRotation();
    // 14-19. The particles.
    dynamic_array<PxClothParticle> particles(kMemTempAlloc);
    particles.resize_uninitialized(m_NumParticles);
    // Fits the array to the particle count; existing entries keep their values and added ones are
    // unconstrained.
    m_Coefficients.resize_initialized(m_NumParticles, ClothConstrainCoefficients());
    m_HasFixedParticles = false;
    // A PhysX pose holds position and rotation but no scale, so the root's scale is baked into the
    // rest positions. This must come before the particles and the fabric, whose rest lengths are
    // taken from them.
    const Matrix3x3f scale = root.GetWorldScale();
    for (size_t i = 0; i < m_Vertices.size(); ++i)
        m_Vertices[i] = scale.MultiplyVector3(m_Vertices[i]);
    // The vertices are in the root bone's frame, so world gravity is turned into that frame as
    // well.
    const PxVec3 rootGravity = ToPx(rotation).rotateInv(gravity);
    bool anyFree = false;
    for (uint32_t i = 0; i < m_NumParticles; ++i)
    {
        const bool free = m_Coefficients[i].maxDistance > 0.0f;  // NaN is fixed
        // An inverse weight of 0 means infinite mass: a maxDistance of 0 pins the particle, while
        // 0.1 leaves it free with weight 1.
        particles[i] = PxClothParticle(ToPx(m_Vertices[i]), free ? 1.0f : 0.0f);
        anyFree |= free;
        if (!free)
            m_HasFixedParticles = true;
    }
    // A mesh without particles also ends here, so particles[0] exists for the descriptor below.
    if (!anyFree)
    {
        DebugStringToFile("All cloth particles are fixed so the Cloth component is not initialized", 0, __FILE__, __LINE__,
                          kLogModeLog, GetInstanceID());
        return;
    }
    // 21-23. Fabric and cloth.
    PxClothMeshDesc desc;
    // Positions and inverse weights are read from the same particle array, with the particle size
    // as stride.
    desc.points.data = &particles[0].pos;
    desc.points.stride = sizeof(PxClothParticle);
    desc.points.count = m_NumParticles;
    desc.invMasses.data = &particles[0].invWeight;
    desc.invMasses.stride = sizeof(PxClothParticle);
    desc.invMasses.count = m_NumParticles;
    desc.triangles.data = m_Indices.data();
    desc.triangles.stride = 3 * sizeof(uint16_t);
    desc.triangles.count = static_cast<PxU32>(m_Indices.size() / 3);
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    // Gravity lets the cooker tell vertical from horizontal edges, which is what the stretch
    // phases refer to. The last argument asks for tether lengths measured along the surface.
    PxClothFabric* fabric = PxClothFabricCreate(*gPhysicsSDK, desc, rootGravity, true);
    if (fabric == nullptr)
    {
        ErrorStringObject("Cannot initialize Cloth: Could not create PhysX PxClothFabric", GetInstanceID());
        return;
    }
    // The identity pose is temporary; SetUpSkinnedBuffers supplies the root bone's pose.
    m_Cloth = gPhysicsSDK->createCloth(PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, 0, 1)), *fabric, particles.data(), 0);
    if (m_Cloth == nullptr)
    {
        // Ends as a fabric that could not be made.
        fabric->release();
        ErrorStringObject("Cannot initialize Cloth: Could not create PhysX PxClothFabric", GetInstanceID());
        return;
    }
    // 24-29.
    SetupColliders();
    m_Cloth->userData = this;
    m_ClothScene->addActor(*m_Cloth);
    // Buffers from an earlier cloth are forgotten, so ReadBackSkinnedBuffers does nothing until
    // new ones are supplied.
    m_SkinnedVertices = m_SkinnedNormals = nullptr;
    m_SkinnedStride = 0;
    SetBoundsFromCloth();
    // Comes last because the setters act on m_Cloth, and two of them also read m_HasFixedParticles
    // and m_Indices.
    ApplyConfiguration();
}

// Releases the simulation objects but keeps m_Mesh and the coefficients, so a later Create on the
// same mesh can reuse them.
void Cloth::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

// Clamps the loaded settings, then brings the cloth in line with the game object: an active one
// gets a cloth or a wake-up, an inactive one loses it. The suspend count restarts from the enabled
// state alone, 0 or 1.
void Cloth::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ApplyConfiguration();
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
    {
        if (m_Cloth != nullptr)
            m_NeedsWakeUp = true;
        else
            Create();
    }
    else
        Cleanup();
    m_SuspendCount = 0;
    if (!GetEnabled())
    {
        m_SuspendCount = 1;
        ApplySleepRule();
    }
}

// ---- sleep, enabling and fading -------------------------------------------------------

void Cloth::ApplySleepRule()
{
    // Sleep follows the count, not single calls: with two reasons to suspend, removing one leaves
    // 1 and the cloth stays asleep.
    if (m_Cloth == nullptr)
        return;
    if (m_SuspendCount != 0)
    {
        if (!m_Cloth->isSleeping())
        {
            // Set only when the cloth was awake, so that lifting the suspension does not wake a
            // cloth that had come to rest by itself.
            m_PutToSleep = true;
            m_Cloth->putToSleep();
        }
    }
    else if (m_PutToSleep)
    {
        m_PutToSleep = false;
        m_Cloth->wakeUp();
    }
}

// Calls should come in matching pairs, because the sleep rule asks merely whether the count is
// zero.
void Cloth::SetSuspended(bool suspended)
{
    m_SuspendCount += suspended ? 1 : -1;
    ApplySleepRule();
}

// Disabling keeps the cloth and its fabric, puts them to sleep and unlinks the renderer, so
// enabling again needs no rebuild. The early return keeps repeated calls from changing the suspend
// count twice.
void Cloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Super::SetEnabled(enabled);
    m_SuspendCount += enabled ? -1 : 1;
    ApplySleepRule();
    SkinnedMeshRenderer* renderer = GetRendererPtr();
    if (enabled)
    {
        m_EnabledFading = 0.0f;
        m_EnabledFadingTarget = 1.0f;
        m_EnabledFadingTime = 0.1f;
        // The particles are stale after a pause, so the next SetUpSkinnedBuffers moves them onto
        // the skinned pose.
        m_ResetParticles = true;
        if (renderer != nullptr)
        {
            renderer->SetCloth(this);
            // Movement made while disabled must not count as velocity in the next LateUpdate.
            m_LastRootPosition = renderer->GetActualRootBone().GetPosition();
        }
    }
    else if (renderer != nullptr)
        renderer->SetCloth(nullptr);
}

void Cloth::SetEnabledFading(bool enabled, float time)
{
    // Must come before the assignments below, since SetEnabled writes its own fade target and
    // time. Fading out does not disable here; LateUpdate does so when the fade reaches 0.
    if (enabled && !GetEnabled())
        SetEnabled(true);
    m_EnabledFadingTarget = enabled ? 1.0f : 0.0f;
    m_EnabledFadingTime = time;
}

void Cloth::LateUpdate()
{
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (m_Cloth != nullptr)
    {
        // Three draws are taken even if the random acceleration is zero, one per axis.
        const float r1 = gClothRand.NextFloat(), r2 = gClothRand.NextFloat(), r3 = gClothRand.NextFloat();
        const Vector3f& R = m_RandomAcceleration;
        // Each axis works out as R × (1 - 2r), between -R and R. With R.x = 4 and r1 = 0.25 this
        // is 3 - 1 = 2.
        Vector3f a = m_ExternalAcceleration + Vector3f(R.x * (1 - r1) - R.x * r1, R.y * (1 - r2) - R.y * r2, R.z * (1 - r3) - R.z * r3);
        if (SkinnedMeshRenderer* renderer = GetRendererPtr())
        {
            const Vector3f p = renderer->GetActualRootBone().GetPosition();
            if (m_HasFixedParticles)
            {
                // The difference points against the motion, so the added term acts like air drag
                // that grows with the square of the speed. A root moving 0.1 along x at 50 frames
                // per second gives d = -5 and, with a scale of 0.5, adds -12.5.
                const Vector3f d = (m_LastRootPosition - p) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
                a += d * Magnitude(d) * m_WorldVelocityScale;
            }
            // Updated even without fixed particles, so the stored position stays current.
            m_LastRootPosition = p;
        }
        m_Cloth->setExternalAcceleration(ToPx(a));
    }
    if (m_EnabledFading != m_EnabledFadingTarget)
    {
        // A zero time jumps to the target and avoids the division. Otherwise a step is dt / time:
        // 0.02 over 0.1 moves by 0.2, and min or max makes the fade land exactly on the target,
        // which the equality tests rely on.
        if (m_EnabledFadingTime == 0.0f)
            m_EnabledFading = m_EnabledFadingTarget;
        else if (m_EnabledFading > m_EnabledFadingTarget)
            m_EnabledFading = std::max(m_EnabledFading - dt / m_EnabledFadingTime, m_EnabledFadingTarget);
        else
            m_EnabledFading = std::min(m_EnabledFading + dt / m_EnabledFadingTime, m_EnabledFadingTarget);
        if (m_EnabledFading == 0.0f && m_EnabledFadingTarget == 0.0f)
            SetEnabled(false);
    }
    // A cloth held asleep by the suspend rule is not woken by a changed setting. The request is
    // dropped in either case.
    if (m_Cloth != nullptr && m_NeedsWakeUp && !m_PutToSleep)
        m_Cloth->wakeUp();
    m_NeedsWakeUp = false;
}

void Cloth::ClearTransformMotion()
{
    SkinnedMeshRenderer* renderer = GetRendererPtr();
    if (renderer == nullptr)
        return;
    Transform& root = renderer->GetActualRootBone();
    // Setting the global pose teleports the cloth, whereas a target pose would produce inertia.
    // The stored root position follows, so LateUpdate adds no drag for the jump either.
    if (m_Cloth != nullptr)
        m_Cloth->setGlobalPose(PxTransform(ToPx(root.GetPosition()), ToPx(root.GetRotation())));
    m_LastRootPosition = root.GetPosition();
}

void Cloth::AddToManager()
{
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, -1);
}

void Cloth::RemoveFromManager()
{
    GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
}

// ---- serialization ---------------------------------------------------------------------

template<class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    // No version; the reference visit sees the capsules in order, then each sphere pair's first and second.
    Super::Transfer(transfer);
    // Particle arrays, fade and sleep state are not stored; Create and AwakeFromLoad set up what
    // is needed.
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_UseTethers, "m_UseTethers");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    // Two bools leave the stream off a float boundary, so padding follows them; reading and
    // writing must align at the same places.
    transfer.Align();
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration", kClothVectorFlags);
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration", kClothVectorFlags);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_CollisionMassScale, "m_CollisionMassScale");
    transfer.Transfer(m_UseContinuousCollision, "m_UseContinuousCollision");
    transfer.Transfer(m_UseVirtualParticles, "m_UseVirtualParticles");
    transfer.Align();
    transfer.Transfer(m_SolverFrequency, "m_SolverFrequency");
    transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
    transfer.Transfer(m_Coefficients, "m_Coefficients", kHiddenFieldFlag);
    transfer.Align();
    transfer.Transfer(m_CapsuleColliders, "m_CapsuleColliders");
    transfer.Transfer(m_SphereColliders, "m_SphereColliders");
}
}

IMPLEMENT_OBJECT_CLASS(Orvel::Cloth, Cloth)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::Cloth)
