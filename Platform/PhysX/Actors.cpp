// Rigid actors and their shapes.
#include "Platform/PhysX/PhysXInternal.h"
#include "Platform/PhysX/SceneInternal.h"

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace physx
{
namespace internal
{
// ---- shapes ---------------------------------------------------------------------
bool ShapeImpl::SetGeometryInternal(const PxGeometry& g)
{
    ForgetQueryPlace();
    // The primitive cases check the geometry before storing anything, so a refused one leaves the
    // old sizes as they were. Meshes and height fields return straight from their helpers; the
    // lines after the switch run for boxes, spheres and capsules only.
    switch (g.getType())
    {
        case PxGeometryType::eBOX:
        {
            const PxBoxGeometry& b = static_cast<const PxBoxGeometry&>(g);
            if (!b.isValid())
                return false;
            m_HalfExtents = b.halfExtents;
            break;
        }
        case PxGeometryType::eSPHERE:
        {
            const PxSphereGeometry& s = static_cast<const PxSphereGeometry&>(g);
            if (!s.isValid())
                return false;
            m_Radius = s.radius;
            break;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(g);
            if (!c.isValid())
                return false;
            m_Radius = c.radius;
            m_HalfHeight = c.halfHeight;
            break;
        }
        case PxGeometryType::eCONVEXMESH:
        case PxGeometryType::eTRIANGLEMESH:
            return SetMeshGeometry(*this, g);
        case PxGeometryType::eHEIGHTFIELD:
            return SetHeightFieldGeometry(*this, g);
        default:
            return false;
    }
    // The type is set first because MakeBulletShape picks the Bullet class by m_Type and reads the
    // sizes stored above.
    m_Type = g.getType();
    m_Bt = MakeBulletShape();
    ReleaseMeshGeometry(*this);  // a mesh shape given a primitive geometry
    return true;
}

// Also runs for shapes that RetireShape has already emptied, when FreeRetiredHandles deletes them.
// ReleaseMeshGeometry must therefore bear a second call on the same shape.
ShapeImpl::~ShapeImpl()
{
    m_Bt.reset();
    ReleaseMeshGeometry(*this);
}

namespace
{
// Faces and edges shared by the boxes of one size. Colliders repeated many
// times (a terrain's trees) make many boxes of one size, and the hull behind a
// box's features is most of the cost of making it; the features depend on the
// half extents alone and are only read once made. The last size made keeps a
// use of its features, dropped before the SDK or the foundation goes (their
// memory is Bullet's, that is the foundation's).
struct SharedBoxFeatures
{
    // Read without the mutex by the boxes that share it, so it must not be changed once it is
    // stored here.
    btConvexPolyhedron* features;
    PxVec3 halfExtents;
    // One use for each living box that reads the features, plus one while gLastBoxFeatures points
    // here. Two boxes of the last size made give 3.
    int uses;
};
// Guards gLastBoxFeatures and the use counts of every set, including sets that only boxes still
// hold.
std::mutex gBoxFeaturesMutex;
SharedBoxFeatures* gLastBoxFeatures = nullptr;

// With gBoxFeaturesMutex held.
void DropBoxFeaturesUse(SharedBoxFeatures* shared)
{
    // Bullet builds the polyhedron in place in memory from btAlignedAlloc, so it is destroyed by
    // hand and given to btAlignedFree; a plain delete would use the wrong allocator.
    if (--shared->uses > 0)
        return;
    shared->features->~btConvexPolyhedron();
    btAlignedFree(shared->features);
    delete shared;
}

// A box that borrows its polyhedron instead of owning one. Making boxes of sizes A, A, B builds
// two sets: the first A makes a set and the second reuses it; B makes its own and takes over
// gLastBoxFeatures, and A's set lives on until both A boxes are gone.
class FeatureSharingBox : public btBoxShape
{
public:
    explicit FeatureSharingBox(const PxVec3& halfExtents) : btBoxShape(ToBt(halfExtents))
    {
        setMargin(0.0f);  // exact corners; the box keeps its true size
        std::lock_guard<std::mutex> lock(gBoxFeaturesMutex);
        // The sizes are compared bit for bit, so the slightest difference makes a new set. Only
        // the last size is remembered: A, B, A builds three sets, even if the first A box is still
        // alive.
        if (gLastBoxFeatures == nullptr ||
            std::memcmp(&gLastBoxFeatures->halfExtents, &halfExtents, sizeof(PxVec3)) != 0)
        {
            initializePolyhedralFeatures();
            // Without a polyhedron m_Shared stays null and the remembered set is left alone; the
            // destructor then has no use to give back.
            if (m_polyhedron == nullptr)
                return;
            // The count of 1 stands for gLastBoxFeatures itself; this box adds its own use below,
            // so a newly made set ends the constructor at 2.
            SharedBoxFeatures* made = new SharedBoxFeatures{m_polyhedron, halfExtents, 1};
            // If no box of the previous size is left, this drops the last use and frees that set
            // at once.
            if (gLastBoxFeatures != nullptr)
                DropBoxFeaturesUse(gLastBoxFeatures);
            gLastBoxFeatures = made;
        }
        // For the box that has just made the set this is the pointer it already has; for the
        // others it replaces a null one.
        m_polyhedron = gLastBoxFeatures->features;
        m_Shared = gLastBoxFeatures;
        ++m_Shared->uses;
    }
    FeatureSharingBox(const FeatureSharingBox&) = delete;
    FeatureSharingBox& operator=(const FeatureSharingBox&) = delete;
    ~FeatureSharingBox() override
    {
        if (m_Shared == nullptr)
            return;
        m_polyhedron = nullptr;  // not the base's to free
        std::lock_guard<std::mutex> lock(gBoxFeaturesMutex);
        DropBoxFeaturesUse(m_Shared);
    }

    // Bullet's own, with the plane set before it is asked for: the inline
    // original leaves it unset for a plane index out of range, which the
    // compiler flags where this class's table of virtual functions is made.
    void getPlane(btVector3& planeNormal, btVector3& planeSupport, int i) const override
    {
        btVector4 plane(0, 0, 0, 0);
        getPlaneEquation(plane, i);
        planeNormal = btVector3(plane.getX(), plane.getY(), plane.getZ());
        planeSupport = localGetSupportingVertex(-planeNormal);
    }

private:
    // Null when no features could be made; otherwise this box holds exactly one use of the set.
    SharedBoxFeatures* m_Shared = nullptr;
};
} // namespace

// Gives up only the remembered use. Boxes still alive keep their set until they are destroyed, and
// the next box made starts a new one. Calling this twice does no harm, as the pointer is cleared.
void ForgetBoxFeatures()
{
    std::lock_guard<std::mutex> lock(gBoxFeaturesMutex);
    if (gLastBoxFeatures != nullptr)
        DropBoxFeaturesUse(gLastBoxFeatures);
    gLastBoxFeatures = nullptr;
}

// For primitives only: whatever is neither box nor sphere becomes a capsule, so a mesh type must
// not get here. The capsule lies along X, and Bullet wants the whole length between the cap
// centres: a half height of 1.5 is passed as 3.
std::unique_ptr<btCollisionShape> ShapeImpl::MakeBulletShape() const
{
    std::unique_ptr<btCollisionShape> s;
    // A box has faces and edges, so that touching a mesh triangle or a hull
    // it gets its contacts by clipping faces: a box rests flat on a mesh.
    if (m_Type == PxGeometryType::eBOX)
        s.reset(new FeatureSharingBox(m_HalfExtents));
    else if (m_Type == PxGeometryType::eSPHERE)
        s.reset(new btSphereShape(m_Radius));
    else
        s.reset(new btCapsuleShapeX(m_Radius, 2.0f * m_HalfHeight));
    return s;
}

// Like the other geometry getters below, answers only for its own type and leaves the output
// untouched when it returns false.
bool ShapeImpl::getBoxGeometry(PxBoxGeometry& out) const
{
    if (m_Type != PxGeometryType::eBOX)
        return false;
    out = PxBoxGeometry(m_HalfExtents);
    return true;
}

bool ShapeImpl::getSphereGeometry(PxSphereGeometry& out) const
{
    if (m_Type != PxGeometryType::eSPHERE)
        return false;
    out = PxSphereGeometry(m_Radius);
    return true;
}

bool ShapeImpl::getCapsuleGeometry(PxCapsuleGeometry& out) const
{
    if (m_Type != PxGeometryType::eCAPSULE)
        return false;
    out = PxCapsuleGeometry(m_Radius, m_HalfHeight);
    return true;
}

bool ShapeImpl::getConvexMeshGeometry(PxConvexMeshGeometry& out) const
{
    if (m_Type != PxGeometryType::eCONVEXMESH)
        return false;
    out = PxConvexMeshGeometry(m_ConvexMesh, m_MeshScale);
    return true;
}

bool ShapeImpl::getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const
{
    if (m_Type != PxGeometryType::eTRIANGLEMESH)
        return false;
    out = PxTriangleMeshGeometry(m_TriangleMesh, m_MeshScale, m_MeshFlags);
    return true;
}

void ShapeImpl::setGeometry(const PxGeometry& g)
{
    PX_GUARD_RELEASED_SHAPE();
    // The type is compared first, so a sphere offered to a box is refused before
    // SetGeometryInternal can change anything. A shape in use thus keeps its kind.
    if (g.getType() != m_Type || !SetGeometryInternal(g))
    {
        PX_INVALID("PxShape::setGeometry: invalid geometry or a different geometry type");
        return;
    }
    // The new geometry may come with a new Bullet shape, while the compound holds only a plain
    // pointer to the old one. The rebuild puts the current shape in its place.
    if (m_Actor)
        m_Actor->RebuildCompound();
}

void ShapeImpl::setSimulationFilterData(const PxFilterData& d)
{
    PX_GUARD_RELEASED_SHAPE();
    // Setting equal data again is common and must not throw away the pairs the scene already has
    // for this shape.
    if (d == m_SimFilter)
        return;
    m_SimFilter = d;
    if (m_Actor && m_Actor->scene)
        m_Actor->scene->ForgetShapePairs(this);
}

void ShapeImpl::setFlags(PxShapeFlags f)
{
    PX_GUARD_RELEASED_SHAPE();
    if ((f & PxShapeFlag::eTRIGGER_SHAPE) && (f & PxShapeFlag::eSIMULATION_SHAPE))
    {
        PX_INVALID("PxShape::setFlags: a shape cannot be a trigger and a simulation shape at once");
        return;
    }
    // The exclusive or leaves the bits that differ, and only the trigger and simulation bits
    // count. Switching eSCENE_QUERY_SHAPE alone gives false, so the scene keeps its pairs.
    const bool changed = (f ^ m_Flags) & (PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSIMULATION_SHAPE);
    m_Flags = f;
    if (changed && m_Actor && m_Actor->scene)
        m_Actor->scene->ForgetShapePairs(this);
}

void ShapeImpl::setContactOffset(float v)
{
    PX_GUARD_RELEASED_SHAPE();
    // Written as a negated comparison so that NaN is refused too. Equal offsets are refused as
    // well: with a rest offset of 0.01, the contact offset must be greater than 0.01.
    if (!(v > 0.0f) || !std::isfinite(v) || v <= m_RestOffset)
    {
        PX_INVALID("PxShape::setContactOffset: the offset must be positive and above the rest offset");
        return;
    }
    m_ContactOffset = v;
}

void ShapeImpl::setRestOffset(float v)
{
    PX_GUARD_RELEASED_SHAPE();
    // A negative rest offset is accepted. Since each setter checks against the other's current
    // value, order matters: to go from contact 0.02 and rest 0 to contact 0.1 and rest 0.05, set
    // the contact offset first; to go back, set the rest offset first.
    if (!std::isfinite(v) || v >= m_ContactOffset)
    {
        PX_INVALID("PxShape::setRestOffset: the offset must be below the contact offset");
        return;
    }
    m_RestOffset = v;
}

void ShapeImpl::setMaterials(PxMaterial* const* materials, PxU16 count)
{
    PX_GUARD_RELEASED_SHAPE();
    if (!materials || count == 0)
    {
        PX_INVALID("PxShape::setMaterials: no material");
        return;
    }
    m_Materials.assign(materials, materials + count);
}

PxU32 ShapeImpl::getMaterials(PxMaterial** buffer, PxU32 size) const
{
    // Returns how many were written, not how many there are: with three materials and room for
    // two, the result is 2.
    PxU32 n = 0;
    for (; n < size && n < m_Materials.size(); ++n)
        buffer[n] = m_Materials[n];
    return n;
}

void ShapeImpl::setLocalPose(const PxTransform& pose)
{
    PX_GUARD_RELEASED_SHAPE();
    if (!pose.isValid())
    {
        PX_INVALID("PxShape::setLocalPose: invalid pose");
        return;
    }
    m_LocalPose = pose;
    // Cheaper than a rebuild, since only this one child of the compound has a new place.
    if (m_Actor)
        m_Actor->CompoundShapeMoved(*this);
}

PxRigidActor* ShapeImpl::getActor() const { return m_Actor ? m_Actor->self : nullptr; }

// An attached shape goes through detachShape, which takes it out of the scene's pairs and the
// compound before the handle is retired. One without an actor has no such ties and is retired
// here.
void ShapeImpl::release()
{
    PX_GUARD_RELEASED_SHAPE();
    if (m_Actor)
        m_Actor->self->detachShape(*this, true);  // marks it released
    else
    {
        m_Released = true;
        RetireShape(this);
    }
}

// ---- actor data -------------------------------------------------------------------
void ActorData::RebuildCompound()
{
    // Taken from the end because Bullet fills the gap of a removed child with the last one;
    // removing the last moves nothing.
    while (compound->getNumChildShapes() > 0)
        compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
    // Bullet puts a body's origin at its centre of mass, while shape poses are relative to the
    // actor. With the centre of mass at (0, 1, 0) and no rotation, a shape at the actor's origin
    // becomes a child at (0, -1, 0).
    const btTransform toCom = ToBt(cmass.getInverse());
    for (ShapeImpl* s : shapes)
        compound->addChildShape(toCom * ToBt(s->BulletLocalPose()), s->m_Bt.get());
    compound->recalculateLocalAabb();
    // The saved bounds belonged to the old list of children, so CompoundShapeMoved must not build
    // on them any more.
    boundsBeforeLastKnown = false;
    ApplyMeshContactFlag(*this);
    ApplyContinuous();
    if (scene)
        scene->RefreshBroadphase(*this);
}

// Both keep child i as shapes[i] and the compound's bounds those of
// recalculateLocalAabb (adding a child widens them by the child's own, the
// same minima and maxima in the same order); anything else rebuilds.
void ActorData::CompoundShapeAppended()
{
    // The caller has already put the new shape at the end of shapes, so the compound must be
    // exactly one child behind: 2 children for 3 shapes. Any other difference means the two lists
    // are out of step, and the rebuild brings them together.
    const int count = compound->getNumChildShapes();
    if (shapes.empty() || (size_t)count + 1 != shapes.size())
        return RebuildCompound();
    const ShapeImpl* s = shapes.back();
    // Saved before the child is added, so they cover all shapes but the last. If that shape is
    // then given its local pose, CompoundShapeMoved can work out the bounds without visiting the
    // others.
    boundsBeforeLastMin = compound->LocalBoundsMin();
    boundsBeforeLastMax = compound->LocalBoundsMax();
    boundsBeforeLastKnown = true;
    compound->addChildShape(ToBt(cmass.getInverse()) * ToBt(s->BulletLocalPose()), s->m_Bt.get());
    // The other shapes are as the flag was last set for them.
    if (s->m_Type == PxGeometryType::eTRIANGLEMESH || s->m_Type == PxGeometryType::eHEIGHTFIELD)
        ApplyMeshContactFlag(*this);
    ApplyContinuous();
    if (scene)
        scene->RefreshBroadphase(*this);
}

void ActorData::CompoundShapeMoved(const ShapeImpl& shape)
{
    const int count = compound->getNumChildShapes();
    if ((size_t)count != shapes.size())
        return RebuildCompound();
    // Searched from the end, so a shape that was just appended is found at the first look.
    int i = count - 1;
    while (i >= 0 && shapes[i] != &shape)
        --i;
    // The compound must also hold the very Bullet shape this one has now; after a replaced m_Bt
    // the index alone would prove nothing.
    if (i < 0 || compound->getChildShape(i) != shape.m_Bt.get())
        return RebuildCompound();
    // The mesh contact flag and the swept sphere depend on the shapes' kinds
    // and sizes, which a move leaves.
    const btTransform local = ToBt(cmass.getInverse()) * ToBt(shape.BulletLocalPose());
    // Starting from the saved bounds lets the result shrink as well as grow. If the others span -1
    // to 1 on x, moving the last child to 3..5 gives -1..5, and moving it back to 0..0.5 gives
    // -1..1 again.
    if (boundsBeforeLastKnown && i == count - 1)
    {
        // The others' bounds widened by the moved child's, component by
        // component as recalculateLocalAabb widens them: the same bounds.
        compound->updateChildTransform(i, local, false);
        btVector3 lo = boundsBeforeLastMin, hi = boundsBeforeLastMax, childLo, childHi;
        shape.m_Bt->getAabb(local, childLo, childHi);
        for (int k = 0; k < 3; ++k)
        {
            if (lo[k] > childLo[k])
                lo[k] = childLo[k];
            if (hi[k] < childHi[k])
                hi[k] = childHi[k];
        }
        compound->SetLocalBounds(lo, hi);
    }
    else
    {
        // Bullet goes through all children for the bounds here. The saved ones are dropped because
        // they include this child at its old place.
        compound->updateChildTransform(i, local, true);
        boundsBeforeLastKnown = false;
    }
    if (scene)
        scene->RefreshBroadphase(*this);
}

void ActorData::ApplyMassProperties()
{
    btRigidBody* body = Body();
    if (!body)
        return;
    // Read before the flags and mass change, to tell at the end whether the body crossed between
    // moving and fixed. A new mass on a dynamic body needs no ReAdd; turning it kinematic does.
    const bool wasStatic = body->isStaticOrKinematicObject();
    int cf = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (IsKinematic())
    {
        body->setMassProps(0.0f, btVector3(0, 0, 0));
        cf |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body->setCollisionFlags(cf);
        // A kinematic body must not fall asleep, since it is moved by targets and not by forces.
        // The other branch undoes this state when the body becomes dynamic again.
        body->forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        body->setMassProps(mass, ToBt(inertia));
        // Must follow setMassProps, which marks a body of zero mass as static. Writing cf back
        // clears that mark, so a dynamic actor with mass 0 has no inverse mass but is still not a
        // static object to Bullet.
        body->setCollisionFlags(cf);
        if (body->getActivationState() == DISABLE_DEACTIVATION)
            body->forceActivationState(ACTIVE_TAG);
    }
    body->updateInertiaTensor();
    // Bullet keeps gravity as a force, mass times acceleration, so it is set again whenever the
    // mass changes.
    ApplyGravityFlag();
    ApplyContinuous();
    if (scene && wasStatic != body->isStaticOrKinematicObject())
        scene->ReAdd(*this);
}

// Rigid-body flag 4: Bullet sweeps a sphere as large as the thinnest shape
// whenever the body moves further than that in a step.
void ActorData::ApplyContinuous()
{
    btRigidBody* body = Body();
    if (!body)
        return;
    // A radius of 0 turns the sweep off in Bullet; it stays so for kinematic bodies, without the
    // CCD flag and without shapes.
    float radius = 0.0f;
    if ((bodyFlags & PxRigidBodyFlag::eENABLE_CCD) && !IsKinematic())
    {
        // A start larger than any real shape, so the first shape sets the value. A box with half
        // extents (1, 0.2, 0.5) and a sphere of radius 0.3 give 0.2, and the body is swept when a
        // step moves it further than 0.2.
        radius = 1e30f;
        for (const ShapeImpl* s : shapes)
        {
            float r = s->m_Type == PxGeometryType::eBOX ? std::min(s->m_HalfExtents.x, std::min(s->m_HalfExtents.y, s->m_HalfExtents.z)) : s->m_Radius;
            if (s->m_Type == PxGeometryType::eCONVEXMESH || s->m_Type == PxGeometryType::eTRIANGLEMESH ||
                s->m_Type == PxGeometryType::eHEIGHTFIELD)
            {
                // A mesh: the thinnest half extent of its bounds.
                btVector3 lo, hi;
                s->m_Bt->getAabb(btTransform::getIdentity(), lo, hi);
                const btVector3 half = (hi - lo) * 0.5f;
                // The floor keeps a flat mesh, whose bounds have no thickness on one axis, from
                // giving 0 and so switching off the sweep for the whole actor.
                r = std::max(0.001f, std::min(half.x(), std::min(half.y(), half.z())));
            }
            radius = std::min(radius, r);
        }
        if (shapes.empty())
            radius = 0.0f;
    }
    body->setCcdSweptSphereRadius(radius);
    body->setCcdMotionThreshold(radius);
}

void ActorData::ApplyGravityFlag()
{
    btRigidBody* body = Body();
    if (!body)
        return;
    const bool off = (actorFlags & PxActorFlag::eDISABLE_GRAVITY) != 0;
    // The flag keeps the Bullet world from giving the body its own gravity when it is added or the
    // world's gravity changes. setFlags replaces all flags, so the 0 also keeps gyroscopic terms
    // off, as at creation.
    body->setFlags(off ? BT_DISABLE_WORLD_GRAVITY : 0);
    btVector3 g(0, 0, 0);
    // Outside a scene gravity is zero, so this has to run again once the actor is in one.
    if (!off && scene)
        g = ToBt(scene->getGravity());
    body->setGravity(g);
}

// Relies on the user pointer that createRigidStatic and NewRigidDynamic set; it means nothing for
// an object made elsewhere.
ActorData* DataOf(const btCollisionObject* o) { return static_cast<ActorData*>(o->getUserPointer()); }

// ---- actors ---------------------------------------------------------------------
template <class Base>
class RigidActorImpl : public Base
{
public:
    // Held by value inside the handle. The Bullet object's user pointer and each shape's m_Actor
    // point at it, so the handle must never be copied or moved.
    ActorData d;

    void release() override
    {
        PX_GUARD_RELEASED_ACTOR();
        d.released = true;
        // The shapes go with their actor: from here on, guarded calls on their handles are refused
        // too.
        for (ShapeImpl* s : d.shapes)
            s->m_Released = true;
        if (d.scene)
            d.scene->RemoveActorInternal(d, true, true);  // the scene retires it after the next events
        else
            RetireActor(&d);
    }
    PxScene* getScene() const override { return d.scene; }
    void setActorFlag(PxActorFlag::Enum f, bool v) override { setActorFlags(v ? (d.actorFlags | f) : (d.actorFlags & ~static_cast<PxU32>(f))); }
    void setActorFlags(PxActorFlags f) override
    {
        PX_GUARD_RELEASED_ACTOR();
        d.actorFlags = f;
        d.ApplyGravityFlag();
    }
    PxActorFlags getActorFlags() const override { return d.actorFlags; }

    void setGlobalPose(const PxTransform& pose, bool autowake) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!pose.isValid())
        {
            PX_INVALID("PxRigidActor::setGlobalPose: invalid pose");
            return;
        }
        // Bullet is given the pose of the centre of mass, not of the actor; ConvertedPose takes
        // the same offset off again.
        const btTransform t = ToBt(pose * d.cmass);
        d.object->setWorldTransform(t);
        // The interpolation transform is set as well, so that Bullet does not take the jump for a
        // movement from the old place.
        d.object->setInterpolationWorldTransform(t);
        d.RememberPose();
        if (d.scene)
            d.scene->RefreshBroadphase(d);
        if (autowake && d.Body() && !d.IsKinematic())
            d.Body()->activate(true);
    }
    PxTransform getGlobalPose() const override { return d.GlobalPose(); }
    PxU32 getNbShapes() const override { return static_cast<PxU32>(d.shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start) const override
    {
        // Copies one page and returns its length: with 5 shapes, a size of 2 and a start of 4, the
        // result is 1. A start past the end gives 0.
        PxU32 n = 0;
        for (size_t i = start; i < d.shapes.size() && n < size; ++i)
            buffer[n++] = d.shapes[i];
        return n;
    }
    PxShape* createShape(const PxGeometry& g, const PxMaterial& m, PxShapeFlags flags) override
    {
        PX_GUARD_RELEASED_ACTOR(nullptr);
        if (FakeShapeCreationFails())
            return nullptr;
        // Held by the unique_ptr until the end, so each early return below frees the unfinished
        // shape.
        std::unique_ptr<ShapeImpl> s(new ShapeImpl);
        if (!s->SetGeometryInternal(g))
        {
            PX_INVALID("PxRigidActor::createShape: invalid geometry");
            return nullptr;
        }
        if ((flags & PxShapeFlag::eTRIGGER_SHAPE) && (flags & PxShapeFlag::eSIMULATION_SHAPE))
        {
            PX_INVALID("PxRigidActor::createShape: a shape cannot be a trigger and a simulation shape at once");
            return nullptr;
        }
        s->m_Flags = flags;
        s->m_Materials.push_back(const_cast<PxMaterial*>(&m));
        s->m_Actor = &d;
        // The shape must be last in the list before CompoundShapeAppended runs, as that reads it
        // from the back and compares the counts.
        d.shapes.push_back(s.get());
        d.CompoundShapeAppended();
        return s.release();
    }
    void detachShape(PxShape& shape, bool wakeOnLostTouch) override
    {
        PX_GUARD_RELEASED_ACTOR();
        ShapeImpl& s = static_cast<ShapeImpl&>(shape);
        for (size_t i = 0; i < d.shapes.size(); ++i)
            if (d.shapes[i] == &s)
            {
                // Taken off the list first, so that RebuildCompound leaves it out.
                d.shapes.erase(d.shapes.begin() + i);
                if (d.scene)
                    d.scene->ShapeRemoved(s, wakeOnLostTouch);
                // The compound has to let go of the Bullet shape before RetireShape frees it.
                d.RebuildCompound();
                s.m_Actor = nullptr;
                s.m_Released = true;
                if (d.scene)
                    d.scene->Bury(&s);
                else
                    RetireShape(&s);
                return;
            }
        PX_INVALID("PxRigidActor::detachShape: the shape is not attached to this actor");
    }
};

class StaticImpl : public RigidActorImpl<PxRigidStatic>
{
public:
    PxConcreteType::Enum getConcreteType() const override { return PxConcreteType::eRIGID_STATIC; }
};

class DynamicImpl : public RigidActorImpl<PxRigidDynamic>
{
public:
    PxConcreteType::Enum getConcreteType() const override { return PxConcreteType::eRIGID_DYNAMIC; }
    // Does not check for a missing body, so it is valid only until RetireActor frees the object.
    // Setters are covered by the released guard; getters that may be called later test d.object
    // first.
    btRigidBody& B() const { return *d.Body(); }

    void setCMassLocalPose(const PxTransform& pose) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!pose.isValid())
        {
            PX_INVALID("PxRigidBody::setCMassLocalPose: invalid pose");
            return;
        }
        // The actor's pose is taken with the old centre of mass, so that the actor stays where it
        // is. For an unrotated actor at the origin, moving the centre from (0, 0, 0) to (0, 1, 0)
        // puts the body at (0, 1, 0), and the rebuild shifts its shapes down by 1 to match.
        const PxTransform actorPose = d.GlobalPose();
        d.cmass = pose;
        d.ForgetPose();
        const btTransform t = ToBt(actorPose * d.cmass);
        B().setWorldTransform(t);
        B().setInterpolationWorldTransform(t);
        d.RememberPose();
        d.RebuildCompound();
    }
    PxTransform getCMassLocalPose() const override { return d.cmass; }
    void setMass(float m) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!(m >= 0.0f) || !std::isfinite(m))
        {
            PX_INVALID("PxRigidBody::setMass: the mass must be non-negative");
            return;
        }
        d.mass = m;
        d.ApplyMassProperties();
    }
    float getMass() const override { return d.mass; }
    // A mass of 0 gives 0 and not infinity. In addForce this makes forces and impulses do nothing,
    // while accelerations and velocity changes still count.
    float getInvMass() const override { return d.mass > 0 ? 1.0f / d.mass : 0.0f; }
    void setMassSpaceInertiaTensor(const PxVec3& m) override
    {
        PX_GUARD_RELEASED_ACTOR();
        // A moment of 0 is accepted: Bullet gives it an inverse of 0, so torques and angular
        // impulses do not turn the body about that axis.
        if (!m.isFinite() || m.x < 0 || m.y < 0 || m.z < 0)
        {
            PX_INVALID("PxRigidBody::setMassSpaceInertiaTensor: moments must be non-negative");
            return;
        }
        d.inertia = m;
        d.ApplyMassProperties();
    }
    PxVec3 getMassSpaceInertiaTensor() const override { return d.inertia; }
    void setLinearVelocity(const PxVec3& v, bool autowake) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!v.isFinite())
        {
            PX_INVALID("PxRigidBody::setLinearVelocity: invalid velocity");
            return;
        }
        B().setLinearVelocity(ToBt(v));
        // Setting a zero velocity does not wake the body, so stopping a sleeping one leaves it
        // asleep.
        if (autowake && v.magnitudeSquared() > 0)
            B().activate(true);
    }
    // Once the body has been freed, the velocity that RetireActor saved is returned.
    PxVec3 getLinearVelocity() const override { return d.object ? ToPx(B().getLinearVelocity()) : d.retiredLinear; }
    void setAngularVelocity(const PxVec3& v, bool autowake) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!v.isFinite())
        {
            PX_INVALID("PxRigidBody::setAngularVelocity: invalid velocity");
            return;
        }
        B().setAngularVelocity(ToBt(v));
        if (autowake && v.magnitudeSquared() > 0)
            B().activate(true);
    }
    PxVec3 getAngularVelocity() const override { return d.object ? ToPx(B().getAngularVelocity()) : d.retiredAngular; }

    // Forces become velocity changes at the start of the next step; force
    // and acceleration are kept per second and scaled by the step there.
    void addForce(const PxVec3& f, PxForceMode::Enum mode, bool autowake) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!f.isFinite())
            return PX_INVALID("PxRigidBody::addForce: invalid force");
        if (d.IsKinematic())
            return;
        RecordCall("addForce", this, f, mode);
        // With a mass of 2, a force of 10 adds 5 to the rate, which a step of 0.02 s turns into a
        // velocity change of 0.1; an impulse of 10 adds 5 to the velocity at once.
        const float inv = getInvMass();
        switch (mode)
        {
            case PxForceMode::eFORCE: d.pendingLinearRate += f * inv; break;
            case PxForceMode::eACCELERATION: d.pendingLinearRate += f; break;
            case PxForceMode::eIMPULSE: d.pendingLinear += f * inv; break;
            case PxForceMode::eVELOCITY_CHANGE: d.pendingLinear += f; break;
        }
        if (autowake)
            B().activate(true);
    }
    void addTorque(const PxVec3& t, PxForceMode::Enum mode, bool autowake) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!t.isFinite())
            return PX_INVALID("PxRigidBody::addTorque: invalid torque");
        if (d.IsKinematic())
            return;
        RecordCall("addTorque", this, t, mode);
        // The world inverse inertia depends on the body's rotation, and setGlobalPose does not
        // refresh it; without this the torque could be scaled for an old rotation.
        B().updateInertiaTensor();
        const PxVec3 scaled = ToPx(B().getInvInertiaTensorWorld() * ToBt(t));
        switch (mode)
        {
            case PxForceMode::eFORCE: d.pendingAngularRate += scaled; break;
            case PxForceMode::eACCELERATION: d.pendingAngularRate += t; break;
            case PxForceMode::eIMPULSE: d.pendingAngular += scaled; break;
            case PxForceMode::eVELOCITY_CHANGE: d.pendingAngular += t; break;
        }
        if (autowake)
            B().activate(true);
    }
    void setRigidBodyFlag(PxRigidBodyFlag::Enum f, bool v) override { setRigidBodyFlags(v ? (d.bodyFlags | f) : (d.bodyFlags & ~static_cast<PxU32>(f))); }
    void setRigidBodyFlags(PxRigidBodyFlags f) override
    {
        PX_GUARD_RELEASED_ACTOR();
        const bool kinematicChanged = ((f ^ d.bodyFlags) & PxRigidBodyFlag::eKINEMATIC) != 0;
        // Stored before ApplyContinuous, which reads both the CCD and the kinematic flag from
        // here.
        d.bodyFlags = f;
        d.ApplyContinuous();
        if (kinematicChanged)
        {
            d.hasTarget = false;
            // Pushes gathered before the switch must not act on the body in its new mode, nor come
            // back after a later switch.
            d.pendingLinear = d.pendingAngular = d.pendingLinearRate = d.pendingAngularRate = PxVec3();
            // Only a body becoming kinematic is stopped; one becoming dynamic keeps the velocity
            // it has.
            if (d.IsKinematic())
            {
                B().setLinearVelocity(btVector3(0, 0, 0));
                B().setAngularVelocity(btVector3(0, 0, 0));
            }
            d.ApplyMassProperties();  // re-adds the body: its pairs are found again by the broad phase
        }
    }
    PxRigidBodyFlags getRigidBodyFlags() const override { return d.bodyFlags; }

    void setKinematicTarget(const PxTransform& t) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!d.IsKinematic() || !t.isValid())
        {
            PX_INVALID("PxRigidDynamic::setKinematicTarget: not kinematic or an invalid pose");
            return;
        }
        // Only noted here; the body's transform does not change in this call.
        d.hasTarget = true;
        d.target = t;
    }
    bool getKinematicTarget(PxTransform& t) const override
    {
        if (!d.hasTarget)
            return false;
        t = d.target;
        return true;
    }
    void setLinearDamping(float v) override
    {
        PX_GUARD_RELEASED_ACTOR();
        // The negated comparison refuses NaN along with negative values.
        if (!(v >= 0))
            return PX_INVALID("PxRigidDynamic::setLinearDamping: negative damping");
        d.linearDamping = v;
        // Bullet takes both dampings in one call, so the stored angular value is passed along
        // unchanged.
        B().setDamping(d.linearDamping, d.angularDamping);
    }
    float getLinearDamping() const override { return d.linearDamping; }
    void setAngularDamping(float v) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!(v >= 0))
            return PX_INVALID("PxRigidDynamic::setAngularDamping: negative damping");
        d.angularDamping = v;
        B().setDamping(d.linearDamping, d.angularDamping);
    }
    float getAngularDamping() const override { return d.angularDamping; }
    void setMaxAngularVelocity(float v) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!(v >= 0))
            return PX_INVALID("PxRigidDynamic::setMaxAngularVelocity: negative value");
        d.maxAngularVelocity = v;
    }
    float getMaxAngularVelocity() const override { return d.maxAngularVelocity; }
    void setMaxDepenetrationVelocity(float v) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!(v > 0))
            return PX_INVALID("PxRigidDynamic::setMaxDepenetrationVelocity: the value must be positive");
        d.maxDepenetration = v;
    }
    float getMaxDepenetrationVelocity() const override { return d.maxDepenetration; }
    void setSleepThreshold(float e) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (!(e >= 0) || !std::isfinite(e))
            return PX_INVALID("PxRigidDynamic::setSleepThreshold: negative threshold");
        d.sleepThreshold = e;
        // The threshold is kinetic energy per unit of mass, v * v / 2, while Bullet wants speeds.
        // A threshold of 0.005 gives 0.1, used for both linear and angular speed.
        const float v = std::sqrt(2.0f * e);
        B().setSleepingThresholds(v, v);
    }
    float getSleepThreshold() const override { return d.sleepThreshold; }
    void setSolverIterationCounts(PxU32 p, PxU32 v) override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (p < 1 || p > 255 || v < 1 || v > 255)
            return PX_INVALID("PxRigidDynamic::setSolverIterationCounts: counts must be within 1..255");
        d.positionIters = p;
        d.velocityIters = v;
    }
    void getSolverIterationCounts(PxU32& p, PxU32& v) const override
    {
        p = d.positionIters;
        v = d.velocityIters;
    }
    bool isSleeping() const override { return d.object ? !B().isActive() : d.retiredSleeping; }
    void wakeUp() override
    {
        PX_GUARD_RELEASED_ACTOR();
        RecordCall("wakeUp", this);
        if (!d.IsKinematic())
            B().activate(true);
    }
    // Pending pushes are cleared along with the velocities, or the next step would still apply
    // them. The state is forced, since Bullet's plain setter leaves some states alone.
    void putToSleep() override
    {
        PX_GUARD_RELEASED_ACTOR();
        if (d.IsKinematic())
            return;
        B().setLinearVelocity(btVector3(0, 0, 0));
        B().setAngularVelocity(btVector3(0, 0, 0));
        d.pendingLinear = d.pendingAngular = d.pendingLinearRate = d.pendingAngularRate = PxVec3();
        B().forceActivationState(ISLAND_SLEEPING);
    }
};

namespace
{
// Released handles, kept until the SDK is released: what they simulated is
// freed, the handles themselves (a few hundred bytes each) stay valid.
std::mutex gRetiredMutex;
// Each ActorData is a member of its handle, so an entry here stands for the whole handle and is
// freed through self.
std::vector<ActorData*> gRetiredActors;
std::vector<ShapeImpl*> gRetiredShapes;
}

void ReportReleased(const char* owner, const char* call, const char* noun, const char* file, int line)
{
    char message[160];
    std::snprintf(message, sizeof(message), "%s::%s: the %s has been released", owner, call, noun);
    ReportError(PxErrorCode::eINVALID_OPERATION, message, file, line);
}

void RetireShape(ShapeImpl* s)
{
    // By now no compound may still point to this Bullet shape: detachShape rebuilds the compound
    // first, and RetireActor destroys it first.
    s->m_Bt.reset();
    ReleaseMeshGeometry(*s);
    std::lock_guard<std::mutex> lock(gRetiredMutex);
    gRetiredShapes.push_back(s);
}

void RetireActor(ActorData* d)
{
    // Pose, velocities and sleep state are saved while the Bullet object still exists, since the
    // getters of a released actor answer from these copies.
    d->retiredPose = d->GlobalPose();
    if (btRigidBody* body = d->Body())
    {
        d->retiredLinear = ToPx(body->getLinearVelocity());
        d->retiredAngular = ToPx(body->getAngularVelocity());
        d->retiredSleeping = !body->isActive();
    }
    d->object.reset();
    d->compound.reset();  // before the child shapes it points to
    for (ShapeImpl* s : d->shapes)
        RetireShape(s);
    // Locked only after the loop: RetireShape takes the same mutex, which is not recursive, so
    // holding it earlier would deadlock.
    std::lock_guard<std::mutex> lock(gRetiredMutex);
    gRetiredActors.push_back(d);
}

void FreeRetiredHandles()
{
    std::lock_guard<std::mutex> lock(gRetiredMutex);
    for (ShapeImpl* s : gRetiredShapes)
        delete s;
    gRetiredShapes.clear();
    for (ActorData* d : gRetiredActors)
    {
        // Deleted through its concrete class, as self is only a base pointer. The data goes with
        // the handle, so d must not be used afterwards.
        if (d->isDynamic)
            delete static_cast<DynamicImpl*>(d->self);
        else
            delete static_cast<StaticImpl*>(d->self);
    }
    gRetiredActors.clear();
}

// The reverse of setGlobalPose: a body at (0, 3, 0) with its centre of mass at (0, 1, 0), neither
// rotated, gives an actor at (0, 2, 0).
__attribute__((noinline)) PxTransform ActorData::ConvertedPose() const
{
    return ToPx(object->getWorldTransform()) * cmass.getInverse();
}

// The two actor classes share no base that holds the data, so the concrete type chooses the cast.
// This still works for a released actor until FreeRetiredHandles deletes it.
ActorData* DataOf(PxActor* actor)
{
    if (actor->getConcreteType() == PxConcreteType::eRIGID_DYNAMIC)
        return &static_cast<DynamicImpl*>(actor)->d;
    return &static_cast<StaticImpl*>(actor)->d;
}

bool IsReleased(const PxActor& actor)
{
    return DataOf(const_cast<PxActor*>(&actor))->released;
}
} // namespace internal

using namespace internal;

PxRigidStatic* PhysicsImpl::createRigidStatic(const PxTransform& pose)
{
    if (FakeActorCreationFails())
        return nullptr;
    if (!pose.isValid())
    {
        PX_INVALID("PxPhysics::createRigidStatic: invalid pose");
        return nullptr;
    }
    StaticImpl* a = new StaticImpl;
    ActorData& d = a->d;
    d.self = a;
    d.compound.reset(new ActorCompound);
    // A static actor gets a plain collision object, not a rigid body, so it has no mass or
    // velocity.
    d.object.reset(new btCollisionObject);
    d.object->setCollisionShape(d.compound.get());
    d.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // The pose is used as it is, without a centre of mass offset, because a static actor offers no
    // way to set one.
    d.object->setWorldTransform(ToBt(pose));
    d.object->setInterpolationWorldTransform(ToBt(pose));
    d.object->setUserPointer(&d);
    d.RememberPose();
    return a;
}

PxRigidDynamic* PhysicsImpl::createRigidDynamic(const PxTransform& pose)
{
    return internal::NewRigidDynamic(pose);
}

PxRigidDynamic* internal::NewRigidDynamic(const PxTransform& pose)
{
    if (FakeActorCreationFails())
        return nullptr;
    if (!pose.isValid())
    {
        PX_INVALID("PxPhysics::createRigidDynamic: invalid pose");
        return nullptr;
    }
    DynamicImpl* a = new DynamicImpl;
    ActorData& d = a->d;
    d.self = a;
    d.isDynamic = true;
    d.compound.reset(new ActorCompound);
    // There is no motion state, so the start pose comes from m_startWorldTransform. The compound
    // is still empty; createShape fills it later.
    btRigidBody::btRigidBodyConstructionInfo info(d.mass, nullptr, d.compound.get(), ToBt(d.inertia));
    info.m_startWorldTransform = ToBt(pose);
    info.m_friction = 0.5f;
    btRigidBody* body = new btRigidBody(info);
    d.object.reset(body);
    body->setUserPointer(&d);
    body->setFlags(0);  // no gyroscopic terms
    body->setDamping(d.linearDamping, d.angularDamping);
    // The same conversion as in setSleepThreshold, so the default threshold acts just like one
    // that was set.
    const float v = std::sqrt(2.0f * d.sleepThreshold);
    body->setSleepingThresholds(v, v);
    d.RememberPose();
    return a;
}
} // namespace physx
