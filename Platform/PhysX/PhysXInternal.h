// Objects behind the physics interface (internal to Platform/PhysX).
#pragma once

#include "Platform/PhysX/PxPhysicsAPI.h"

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace physx
{
namespace fake
{
struct Call;
}
namespace internal
{
class FoundationImpl;
extern FoundationImpl* gFoundation;

// Sends an error to the foundation's callback when its level lets it through.
void ReportError(PxErrorCode::Enum code, const char* message, const char* file, int line);
// Refuses a call on a released actor or shape: an invalid-operation error
// "<owner>::<call>: the <noun> has been released".
void ReportReleased(const char* owner, const char* call, const char* noun, const char* file, int line);
// Every operation on a released actor or shape is refused with that error and
// has no effect, in every build. The handle stays valid until the SDK is
// released (RetireActor, RetireShape), so the refusal holds also after the
// scene's next fetchResults has freed what it simulated.
#define PX_GUARD_RELEASED(released, owner, noun, ...)                                         \
    do                                                                                        \
    {                                                                                         \
        if (released)                                                                         \
        {                                                                                     \
            ::physx::internal::ReportReleased(owner, __func__, noun, __FILE__, __LINE__);     \
            return __VA_ARGS__;                                                               \
        }                                                                                     \
    } while (0)
#define PX_GUARD_RELEASED_ACTOR(...) PX_GUARD_RELEASED(d.released, "PxActor", "actor", __VA_ARGS__)
#define PX_GUARD_RELEASED_SHAPE(...) PX_GUARD_RELEASED(m_Released, "PxShape", "shape", __VA_ARGS__)
#define PX_INVALID(msg) ::physx::internal::ReportError(::physx::PxErrorCode::eINVALID_PARAMETER, msg, __FILE__, __LINE__)

inline btVector3 ToBt(const PxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline PxVec3 ToPx(const btVector3& v) { return PxVec3(v.x(), v.y(), v.z()); }
inline btTransform ToBt(const PxTransform& t) { return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), ToBt(t.p)); }
inline PxTransform ToPx(const btTransform& t)
{
    const btQuaternion q = t.getRotation();
    return PxTransform(ToPx(t.getOrigin()), PxQuat(q.x(), q.y(), q.z(), q.w()));
}

class FoundationImpl : public PxFoundation
{
public:
    FoundationImpl(PxAllocatorCallback& a, PxErrorCallback& e);
    void release() override;
    void setErrorLevel(PxU32 mask) override { m_Level = mask; }
    PxU32 getErrorLevel() const override { return m_Level; }
    PxAllocatorCallback& getAllocatorCallback() override { return m_Allocator; }
    PxErrorCallback& getErrorCallback() override { return m_Error; }
private:
    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Error;
    PxU32 m_Level = 0xFFFFFFFF;
public:
    bool m_Fake = false;
};

// Fake back end (Fake/PhysXFake.h): whether it is in use, and its call log.
bool IsFake();
void RecordCall(const char* name, PxActor* actor, const PxVec3& v = PxVec3(), int mode = -1);
/// Appends a call record filled by the caller (the vehicle steps).
void RecordFakeCall(const fake::Call& call);
/// A fake foundation told to refuse actors (out of resources).
bool FakeActorCreationFails();

/// Drops the box features kept for the next box of the same size (Actors.cpp).
void ForgetBoxFeatures();

class PhysicsImpl;
class MaterialImpl : public PxMaterial
{
public:
    explicit MaterialImpl(PhysicsImpl* owner) : m_Owner(owner) {}
    void release() override;
    void setDynamicFriction(float v) override { m_Dynamic = v; }
    float getDynamicFriction() const override { return m_Dynamic; }
    void setStaticFriction(float v) override { m_Static = v; }
    float getStaticFriction() const override { return m_Static; }
    void setRestitution(float v) override { m_Restitution = v; }
    float getRestitution() const override { return m_Restitution; }
    void setFlags(PxMaterialFlags f) override { m_Flags = f; }
    PxMaterialFlags getFlags() const override { return m_Flags; }
    void setFrictionCombineMode(PxCombineMode::Enum m) override { m_FrictionCombine = m; }
    PxCombineMode::Enum getFrictionCombineMode() const override { return m_FrictionCombine; }
    void setRestitutionCombineMode(PxCombineMode::Enum m) override { m_RestitutionCombine = m; }
    PxCombineMode::Enum getRestitutionCombineMode() const override { return m_RestitutionCombine; }

    PhysicsImpl* m_Owner;
    float m_Static = 0, m_Dynamic = 0, m_Restitution = 0;
    PxMaterialFlags m_Flags = 0;
    PxCombineMode::Enum m_FrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionCombine = PxCombineMode::eAVERAGE;
};

class PhysicsImpl : public PxPhysics
{
public:
    static const size_t kMaxMaterials = 65535;
    PhysicsImpl(PxFoundation& f, const PxTolerancesScale& s);
    ~PhysicsImpl() override;
    void release() override;
    const PxTolerancesScale& getTolerancesScale() const override { return m_Scale; }
    PxFoundation& getFoundation() override { return m_Foundation; }
    PxScene* createScene(const PxSceneDesc& desc) override;
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override;
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override;
    PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution) override;
    PxU32 getNbMaterials() const override { return static_cast<PxU32>(m_Materials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const override;
    PxConvexMesh* createConvexMesh(PxInputStream& stream) override;
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream) override;
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc) override;
    void ForgetMaterial(MaterialImpl* m);
private:
    PxFoundation& m_Foundation;
    PxTolerancesScale m_Scale;
    std::vector<MaterialImpl*> m_Materials;  // creation order
};

class SceneImpl;
struct ActorData;

// ---- cooked meshes (Meshes.cpp) ----------------------------------------------------
// A mesh starts with one reference (its creator's, given up by release());
// every shape using it holds one more.
template <class Interface>
class CountedMesh : public Interface
{
public:
    void release() override;
    PxU32 getReferenceCount() const override { return m_Refs.load(); }
    void Acquire() { ++m_Refs; }
    void Drop()
    {
        if (--m_Refs == 0)
            delete this;
    }
    bool m_UserReleased = false;
private:
    std::atomic<PxU32> m_Refs{1};
};

class ConvexMeshImpl : public CountedMesh<PxConvexMesh>
{
public:
    PxU32 getNbVertices() const override { return static_cast<PxU32>(m_Vertices.size()); }
    const PxVec3* getVertices() const override { return m_Vertices.data(); }
    PxBounds3 getLocalBounds() const override { return m_Bounds; }

    std::vector<PxVec3> m_Vertices;      // the hull's vertices
    std::vector<PxU16> m_HullTriangles;  // the hull's faces as triangles, outward winding
    PxBounds3 m_Bounds;
};

class TriangleMeshImpl : public CountedMesh<PxTriangleMesh>
{
public:
    ~TriangleMeshImpl() override;
    PxU32 getNbVertices() const override { return static_cast<PxU32>(m_Vertices.size()); }
    const PxVec3* getVertices() const override { return m_Vertices.data(); }
    PxU32 getNbTriangles() const override { return static_cast<PxU32>(m_Remap.size()); }
    const void* getTriangles() const override { return m_Indices.data(); }
    const PxU32* getTrianglesRemap() const override { return m_Remap.data(); }
    PxBounds3 getLocalBounds() const override { return m_Bounds; }
    /// Builds the Bullet mesh and its tree over the arrays.
    void BuildBullet();

    std::vector<PxVec3> m_Vertices;
    std::vector<PxU32> m_Indices;  // three per triangle
    std::vector<PxU32> m_Remap;    // source triangle of each triangle
    PxBounds3 m_Bounds;
    std::unique_ptr<btTriangleIndexVertexArray> m_Array;
    std::unique_ptr<btBvhTriangleMeshShape> m_Bvh;
};

/// A height field: its samples row-major (row r, column c at r * columns + c)
/// at a stable address, as given; shapes build their Bullet shapes from them.
class HeightFieldImpl : public CountedMesh<PxHeightField>
{
public:
    bool modifySamples(PxI32 startColumn, PxI32 startRow, const PxHeightFieldDesc& desc, bool shrinkBounds) override;
    PxU32 getNbRows() const override { return m_Rows; }
    PxU32 getNbColumns() const override { return m_Columns; }
    float getThickness() const override { return m_Thickness; }
    float getConvexEdgeThreshold() const override { return m_ConvexEdgeThreshold; }

    PxU32 m_Rows = 0, m_Columns = 0;
    float m_Thickness = 0, m_ConvexEdgeThreshold = 0;
    PxU32 m_Flags = 0;
    std::vector<int16_t> m_Heights;
};
// A flat mesh or height field has bounds without thickness: a body resting on
// it would leave them at every small lift, and Bullet drops the pair's
// contacts with the bounds. The bounds of mesh and height-field shapes reach a
// little further.
const float kMeshBoundsPad = 0.05f;

template <class Base>
class PaddedMeshShape : public Base
{
public:
    using Base::Base;
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override
    {
        Base::getAabb(t, aabbMin, aabbMax);
        const btVector3 pad(kMeshBoundsPad, kMeshBoundsPad, kMeshBoundsPad);
        aabbMin -= pad;
        aabbMax += pad;
    }
};

class ShapeImpl;
/// A height field from a description; null when it is unusable.
HeightFieldImpl* CreateHeightFieldFromDesc(const PxHeightFieldDesc& desc);
/// Takes the shape's height-field geometry (a reference on the height field)
/// and builds its Bullet shape over a copy of the samples.
bool SetHeightFieldGeometry(ShapeImpl& shape, const PxGeometry& g);
/// Lets the shape's height field go (after its Bullet shape was freed).
void ReleaseHeightFieldGeometry(ShapeImpl& shape);
/// A fake SDK told to refuse shapes.
bool FakeShapeCreationFails();

/// Our cooked stream readers: null for bytes that are not our format,
/// truncated or inconsistent.
ConvexMeshImpl* ReadConvexMesh(PxInputStream& stream);
TriangleMeshImpl* ReadTriangleMesh(PxInputStream& stream);
PxCooking* CreateCooking(const PxCookingParams& params);

class ShapeImpl;
/// The mesh scale as a matrix: rotation^-1 * scale * rotation, applied to mesh vertices.
void MeshScaleToMatrix(const PxMeshScale& scale, float m[3][3]);
/// Takes the shape's mesh geometry (a reference on the mesh) and builds its Bullet shape.
bool SetMeshGeometry(ShapeImpl& shape, const PxGeometry& g);
/// Lets the shape's mesh go (after its Bullet shape was freed).
void ReleaseMeshGeometry(ShapeImpl& shape);
struct ActorData;
/// Marks an actor with triangle-mesh shapes so that its contacts name the
/// compound's child shape, not the triangle.
void ApplyMeshContactFlag(ActorData& actor);
/// Volume, centre and inertia about the centre (shape space, unit density) of a convex mesh shape.
void ConvexMeshUnitMass(const ShapeImpl& shape, double& volume, PxVec3& centre, double inertia[3][3]);
/// Bounds and single ray tests of mesh geometries.
PxBounds3 MeshWorldBounds(const PxGeometry& g, const PxTransform& pose, float inflation);
/// A ray in the geometry's space; false when it misses within maxDist. Triangles
/// are one-sided (front faces wind counter-clockwise about their normal) unless
/// bothSides.
bool RaycastMeshGeometry(const PxGeometry& g, const PxVec3& origin, const PxVec3& unitDir, float maxDist, bool bothSides,
                         float& t, PxVec3& normal, PxU32& faceIndex, float& u, float& v);

/// What the scene's queries derive from a shape's place in the world, kept
/// with the shape while what it came from stays the same bit for bit.
struct ShapeQueryPlace
{
    // What it came from: the actor's pose, the shape's local pose and the
    // Bullet shape's offset.
    PxTransform actorPose, localPose, btOffset;
    bool known = false;
    PxTransform pose;  // the Bullet shape's pose in the world: actorPose * localPose * btOffset
    // The same as Bullet's transform, its inverse and the Bullet shape's
    // bounds there, made for bt when first asked for.
    btTransform world, toShape;
    btVector3 lo, hi;
    const btCollisionShape* bt = nullptr;
    bool bulletKnown = false;
};

class ShapeImpl : public PxShape
{
public:
    void release() override;
    PxGeometryType::Enum getGeometryType() const override { return m_ReportedType != PxGeometryType::eINVALID ? m_ReportedType : m_Type; }
    bool getBoxGeometry(PxBoxGeometry& out) const override;
    bool getSphereGeometry(PxSphereGeometry& out) const override;
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const override;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const override;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const override;
    bool getHeightFieldGeometry(PxHeightFieldGeometry& out) const override;
    void setGeometry(const PxGeometry& g) override;
    void setSimulationFilterData(const PxFilterData& d) override;
    PxFilterData getSimulationFilterData() const override { return m_SimFilter; }
    void setQueryFilterData(const PxFilterData& d) override
    {
        PX_GUARD_RELEASED_SHAPE();
        m_QueryFilter = d;
    }
    PxFilterData getQueryFilterData() const override { return m_QueryFilter; }
    void setFlags(PxShapeFlags f) override;
    void setFlag(PxShapeFlag::Enum f, bool v) override { setFlags(v ? (m_Flags | f) : (m_Flags & ~static_cast<PxU32>(f))); }
    PxShapeFlags getFlags() const override { return m_Flags; }
    void setContactOffset(float v) override;
    float getContactOffset() const override { return m_ContactOffset; }
    void setRestOffset(float v) override;
    float getRestOffset() const override { return m_RestOffset; }
    void setMaterials(PxMaterial* const* materials, PxU16 count) override;
    PxU16 getNbMaterials() const override { return static_cast<PxU16>(m_Materials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const override;
    void setLocalPose(const PxTransform& pose) override;
    PxTransform getLocalPose() const override { return m_LocalPose; }
    PxRigidActor* getActor() const override;

    bool SetGeometryInternal(const PxGeometry& g);
    std::unique_ptr<btCollisionShape> MakeBulletShape() const;
    bool IsTrigger() const { return (m_Flags & PxShapeFlag::eTRIGGER_SHAPE) != 0; }
    bool IsSimulation() const { return (m_Flags & PxShapeFlag::eSIMULATION_SHAPE) != 0; }

    ActorData* m_Actor = nullptr;
    bool m_Released = false;
    PxGeometryType::Enum m_Type = PxGeometryType::eSPHERE;
    PxVec3 m_HalfExtents;
    float m_Radius = 0, m_HalfHeight = 0;
    PxFilterData m_SimFilter, m_QueryFilter;
    PxShapeFlags m_Flags = 0;
    float m_ContactOffset = 0.02f, m_RestOffset = 0;
    std::vector<PxMaterial*> m_Materials;
    PxTransform m_LocalPose;
    // Mesh geometries: the mesh (one reference held), its scale and flags,
    // and a Bullet mesh of the shape's own when the scale is rotated.
    ConvexMeshImpl* m_ConvexMesh = nullptr;
    TriangleMeshImpl* m_TriangleMesh = nullptr;
    PxMeshScale m_MeshScale;
    PxMeshGeometryFlags m_MeshFlags = 0;
    std::vector<PxVec3> m_BakedVertices;
    std::unique_ptr<btTriangleIndexVertexArray> m_BakedArray;
    // Height-field geometry: the height field (one reference held), its
    // scales and flags, the samples in Bullet's order (a copy taken when the
    // Bullet shape was made) and where Bullet's shape sits in the shape's
    // space (Bullet centres its bounds on the origin).
    HeightFieldImpl* m_HeightField = nullptr;
    float m_HeightScale = 1, m_RowScale = 1, m_ColumnScale = 1;
    PxU32 m_HeightFieldFlags = 0;
    std::vector<int16_t> m_BtHeights;
    PxTransform m_BtOffset;
    /// The pose of the Bullet shape in actor space.
    PxTransform BulletLocalPose() const { return m_LocalPose * m_BtOffset; }
    std::unique_ptr<btCollisionShape> m_Bt;  // null once the shape is retired
    /// The shape's place for a query of its scene with the actor at actorPose
    /// (the queries of a scene run one at a time: they write it).
    ShapeQueryPlace& QueryPlace(const PxTransform& actorPose) const;
    /// The Bullet part of place for the current Bullet shape (which must be there).
    void QueryPlaceBullet(ShapeQueryPlace& place) const;
    /// Drops the kept place (when the geometry changes).
    void ForgetQueryPlace()
    {
        if (m_QueryPlace)
            m_QueryPlace->known = m_QueryPlace->bulletKnown = false;
    }
    // Made by the shape's first query: most shapes (a terrain's trees) are
    // never asked, and the place's Bullet members would make every shape an
    // over-aligned allocation.
    mutable std::unique_ptr<ShapeQueryPlace> m_QueryPlace;
    PxGeometryType::Enum m_ReportedType = PxGeometryType::eINVALID;  // a fake shape's scripted type
    ~ShapeImpl() override;
};

/// A body's maximum depenetration velocity by default: no limit.
const float kNoDepenetrationLimit = 1e32f;

// What static and dynamic actors share; the Bullet object's user pointer
// points here.
/// An actor's compound, whose local bounds the actor can read and set: moving
/// the child appended last widens the bounds the others had before it instead
/// of walking every child again.
class ActorCompound : public btCompoundShape
{
public:
    ActorCompound() : btCompoundShape(false, 0) {}
    const btVector3& LocalBoundsMin() const { return m_localAabbMin; }
    const btVector3& LocalBoundsMax() const { return m_localAabbMax; }
    void SetLocalBounds(const btVector3& lo, const btVector3& hi)
    {
        m_localAabbMin = lo;
        m_localAabbMax = hi;
    }
};

struct ActorData
{
    PxRigidActor* self = nullptr;
    bool isDynamic = false;
    bool released = false;
    SceneImpl* scene = nullptr;
    PxActorFlags actorFlags = PxActorFlag::eVISUALIZATION;
    std::vector<ShapeImpl*> shapes;
    std::unique_ptr<ActorCompound> compound;
    // The compound's bounds over every child but the last, while known (from
    // the last child's append until another child changes).
    btVector3 boundsBeforeLastMin, boundsBeforeLastMax;
    bool boundsBeforeLastKnown = false;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody for dynamic actors
    PxTransform cmass;                          // centre of mass in actor space

    // dynamic state
    float mass = 1.0f;
    PxVec3 inertia = PxVec3(1.0f);
    PxRigidBodyFlags bodyFlags = 0;
    PxVec3 pendingLinear, pendingAngular;           // velocity changes applied at step start
    PxVec3 pendingLinearRate, pendingAngularRate;   // per second, scaled by the step
    bool reportedSleeping = false;                 // sleep state last reported through onWake/onSleep
    bool hasTarget = false;
    PxTransform target;
    float linearDamping = 0, angularDamping = 0.05f;
    float maxAngularVelocity = 7.0f, maxDepenetration = kNoDepenetrationLimit;
    float sleepThreshold = 0.005f;
    PxU32 positionIters = 4, velocityIters = 1;

    // What the getters answer once the actor is retired (its Bullet object freed).
    PxTransform retiredPose;
    PxVec3 retiredLinear, retiredAngular;
    bool retiredSleeping = false;

    btRigidBody* Body() const { return isDynamic ? static_cast<btRigidBody*>(object.get()) : nullptr; }
    bool IsKinematic() const { return (bodyFlags & PxRigidBodyFlag::eKINEMATIC) != 0; }
    /// The actor's pose: the Bullet object's transform less the centre of
    /// mass, turned into a quaternion (or the pose it had when retired).
    PxTransform GlobalPose() const
    {
        if (!object)
            return retiredPose;
        if (poseKnown && SameBits(object->getWorldTransform(), poseSource))
            return knownPose;
        return ConvertedPose();
    }
    /// The conversion itself, out of line so that the kept pose's answer
    /// stays a few instructions.
    PxTransform ConvertedPose() const;
    /// Keeps the pose of the current transform for GlobalPose to answer until
    /// the transform or the centre of mass changes. Called where the layer has
    /// moved the actor (its step, setGlobalPose, creation); a read never writes
    /// it, so reads from several threads stay reads.
    void RememberPose()
    {
        if (!object)
            return;
        const btTransform& t = object->getWorldTransform();
        if (poseKnown && SameBits(t, poseSource))
            return;
        knownPose = ConvertedPose();
        poseSource = t;
        poseKnown = true;
    }
    /// Drops the kept pose (when the centre of mass changes).
    void ForgetPose() { poseKnown = false; }

    // The pose RememberPose converted and the transform it came from. Equal
    // bits give the same conversion, so an answer from here is the one the
    // conversion would give; a transform the layer moved without telling
    // (for instance one that Bullet's step wrote) is simply converted again.
    btTransform poseSource;
    PxTransform knownPose;
    bool poseKnown = false;

    static bool SameBits(const btTransform& a, const btTransform& b)
    {
        static_assert(sizeof(btTransform) == 64, "a transform is four vectors of four floats");
        uint64_t x[8], y[8];
        std::memcpy(x, &a, sizeof(x));
        std::memcpy(y, &b, sizeof(y));
        uint64_t different = 0;
        for (int i = 0; i < 8; ++i)
            different |= x[i] ^ y[i];
        return different == 0;
    }
    /// The compound from the shapes, child i from shapes[i].
    void RebuildCompound();
    /// The same after the last shape was appended or shape's local pose
    /// changed, touching that child only; what RebuildCompound would build.
    void CompoundShapeAppended();
    void CompoundShapeMoved(const ShapeImpl& shape);
    void ApplyMassProperties();
    void ApplyGravityFlag();
    void ApplyContinuous();
};

ActorData* DataOf(PxActor* actor);
ActorData* DataOf(const btCollisionObject* o);
/// A new dynamic actor at pose (what PxPhysics::createRigidDynamic makes).
PxRigidDynamic* NewRigidDynamic(const PxTransform& pose);
/// Whether the actor has been released (its handle then refuses every operation).
bool IsReleased(const PxActor& actor);
/// Frees what a released actor simulated (its Bullet object and shapes) and
/// keeps the handle, with its shapes' handles, until the SDK is released.
void RetireActor(ActorData* d);
/// Frees a released shape's Bullet shape and keeps the handle until the SDK is released.
void RetireShape(ShapeImpl* s);
/// Deletes every retired handle (when the SDK is released).
void FreeRetiredHandles();
} // namespace internal
} // namespace physx
