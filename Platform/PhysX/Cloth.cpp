// Cloth: fabrics cooked from particle meshes and cloth actors solved by our
// own position-based solver inside the scene's step (see README.md, "Cloth").
#include "Platform/PhysX/SceneInternal.h"

#include "Platform/PhysX/Fake/PhysXFake.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <queue>
#include <unordered_map>

namespace physx
{
namespace internal
{
namespace
{
// Switches for forced failures, shared by the whole process. The creation and lock functions read
// them together with IsFake(), so they have no effect outside the fake, and each one stays on
// until its function in namespace fake turns it off.
bool gClothFailFabrics = false, gClothFailCloths = false, gClothFailLocks = false;

// Bounds the sphere list and also the two sphere indices of a capsule, which may name a sphere
// that has not been set yet.
const PxU32 kClothMaxSpheres = 32;
const PxU32 kClothMaxCapsules = 32;
// Cannot collide with a real anchor: particle counts are PxU32, so the highest possible index is
// one below this value.
const PxU32 kClothNoAnchor = 0xFFFFFFFFu;
// Seconds a cloth's particles must stay slower than its sleep velocity before it sleeps.
const float kClothSleepDelay = 0.4f;
// The damping coefficient is the part of the velocity lost per 1/60 s.
const float kClothDampingRate = 60.0f;
// Constraint passes per solver iteration.
const int kClothPassesPerIteration = 2;

bool ClothFinite(const PxVec3& v) { return v.isFinite(); }

PxVec3 ClothLerp(const PxVec3& a, const PxVec3& b, float t) { return a + (b - a) * t; }

// Rotates from a to b along the shorter arc for t from 0 to 1 and returns a normalized quaternion.
// A zero or NaN length falls back to a, so the division at the end cannot produce infinities.
PxQuat ClothSlerp(const PxQuat& a, PxQuat b, float t)
{
    float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (cosom < 0)
    {
        // q and -q describe the same rotation. Flipping b when the dot product is negative keeps
        // the path below half a turn instead of going the long way round.
        cosom = -cosom;
        b = PxQuat(-b.x, -b.y, -b.z, -b.w);
    }
    float s0 = 1 - t, s1 = t;
    // For nearly equal rotations sin(omega) approaches zero and the division would blow up, so the
    // plain linear weights stay. This also keeps acos away from a dot product that rounding has
    // pushed above 1.
    if (cosom < 0.9999f)
    {
        const float omega = std::acos(cosom), sinom = std::sin(omega);
        s0 = std::sin((1 - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    }
    PxQuat q(a.x * s0 + b.x * s1, a.y * s0 + b.y * s1, a.z * s0 + b.z * s1, a.w * s0 + b.w * s1);
    const float len = std::sqrt(q.magnitudeSquared());
    return len > 0 ? PxQuat(q.x / len, q.y / len, q.z / len, q.w / len) : a;
}

PxTransform ClothInterpolate(const PxTransform& a, const PxTransform& b, float t)
{
    return PxTransform(ClothLerp(a.p, b.p, t), ClothSlerp(a.q, b.q, t));
}
} // namespace

// A distance constraint between two particle indices. The rest length comes from the cooked mesh,
// and the cloth's stretch and compression limits multiply it during solving.
struct ClothEdge
{
    PxU32 a, b;
    float rest;
};

// Cooked constraint data that several cloths can share. The count starts at 1 for the user's own
// reference and each cloth adds one, so the fabric lives on after release() until the last cloth
// using it has gone.
class FabricImpl : public PxClothFabric
{
public:
    void release() override
    {
        if (m_UserReleased)
            return ReportError(PxErrorCode::eINVALID_OPERATION, "PxClothFabric::release: the fabric has been released", __FILE__, __LINE__);
        // Set before Drop(), because Drop() may delete the object and no member may be touched
        // after it. While cloths still hold the fabric, the flag turns a second release() into an
        // error instead of a second decrement that would take away a cloth's reference.
        m_UserReleased = true;
        Drop();
    }
    PxU32 getNbParticles() const override { return m_NbParticles; }
    PxU32 getNbPhases() const override { return static_cast<PxU32>(m_PhaseTypes.size()); }
    PxClothFabricPhaseType::Enum getPhaseType(PxU32 i) const override
    {
        return i < m_PhaseTypes.size() ? m_PhaseTypes[i] : PxClothFabricPhaseType::eINVALID;
    }
    PxU32 getNbSets() const override
    {
        size_t n = 0;
        for (const std::vector<ClothEdge>& p : m_Phases)
            n += p.size();
        return static_cast<PxU32>(n);
    }
    // Counts the particles that have an anchor. Fixed particles, and those with no path to a fixed
    // one under geodesic tethers, carry kClothNoAnchor and are left out.
    PxU32 getNbTethers() const override
    {
        return static_cast<PxU32>(std::count_if(m_TetherAnchor.begin(), m_TetherAnchor.end(), [](PxU32 a) { return a != kClothNoAnchor; }));
    }
    PxU32 getReferenceCount() const override { return m_Refs; }
    void Acquire() { ++m_Refs; }
    // May destroy the fabric, so a caller must not use its pointer afterwards unless it holds
    // another reference.
    void Drop()
    {
        if (--m_Refs == 0)
            delete this;
    }

    PxU32 m_NbParticles = 0;
    std::vector<PxClothFabricPhaseType::Enum> m_PhaseTypes;
    // Runs parallel to m_PhaseTypes: the edges in m_Phases[p] are solved with the stretch config
    // of m_PhaseTypes[p], so both must keep the same length and order.
    std::vector<std::vector<ClothEdge>> m_Phases;
    std::vector<PxU32> m_TetherAnchor;  // per particle: its anchor, or kClothNoAnchor
    // Greatest untethered distance per particle before the stretch limit is applied. It has a
    // meaning only where m_TetherAnchor names an anchor.
    std::vector<float> m_TetherLength;
    std::vector<PxU32> m_Triangles;

private:
    PxU32 m_Refs = 1;
    bool m_UserReleased = false;
};

class ClothImpl;

// Handle returned by lockParticleData(). It is embedded in its cloth, so unlock() frees nothing
// and just clears the owner's lock flag, and the handle dies with the cloth.
class ClothParticleDataImpl : public PxClothParticleData
{
public:
    void unlock() override;
    ClothImpl* m_Owner = nullptr;
};

// A cloth whose particles are stored in the local frame of its pose. Setters only store values;
// Step() reads them, moves the particles and advances the pose to the target. The particle count
// is fixed by the fabric at construction, which is why the other per-particle arrays can be
// indexed without further size checks.
class ClothImpl : public PxCloth
{
public:
    ClothImpl(FabricImpl& fabric, const PxTransform& pose, const PxClothParticle* particles, PxU32 flags)
        : m_Fabric(&fabric), m_Pose(pose), m_Target(pose), m_StartPose(pose), m_Flags(flags)
    {
        // Pairs with the Drop() in release(). The cloth keeps a raw pointer, and this reference is
        // what keeps the fabric alive behind it.
        fabric.Acquire();
        m_Particles.assign(particles, particles + fabric.m_NbParticles);
        // Velocity is not stored; it is the difference between the current and previous positions.
        // Equal arrays therefore mean the cloth starts at rest.
        m_Previous = m_Particles;
        m_Stretch[PxClothFabricPhaseType::eVERTICAL] = m_Stretch[PxClothFabricPhaseType::eHORIZONTAL] =
            m_Stretch[PxClothFabricPhaseType::eBENDING] = m_Stretch[PxClothFabricPhaseType::eSHEARING] = PxClothStretchConfig();
        m_Lock.m_Owner = this;
    }

    // actor
    void release() override
    {
        RecordCall("release", this);
        // The scene holds a raw pointer to the cloth and must forget it before the delete. The
        // fabric reference is dropped while m_Fabric can still be read, and this may delete the
        // fabric if the user has already released it.
        if (m_Scene)
            m_Scene->RemoveCloth(*this);
        m_Fabric->Drop();
        delete this;
    }
    PxConcreteType::Enum getConcreteType() const override { return PxConcreteType::eCLOTH; }
    PxScene* getScene() const override { return m_Scene; }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        // Packs flag and value into one integer: a flag of value 8 is recorded as 0x108 when
        // turned on and as 0x008 when turned off.
        RecordCall("setActorFlag", this, PxVec3(), static_cast<int>(flag) | (value ? 0x100 : 0));
        m_ActorFlags = value ? (m_ActorFlags | flag) : (m_ActorFlags & ~static_cast<PxU32>(flag));
    }
    void setActorFlags(PxActorFlags flags) override
    {
        RecordCall("setActorFlags", this, PxVec3(), static_cast<int>(flags));
        m_ActorFlags = flags;
    }
    PxActorFlags getActorFlags() const override { return m_ActorFlags; }

    // cloth
    PxClothFabric* getFabric() const override { return m_Fabric; }
    PxU32 getNbParticles() const override { return static_cast<PxU32>(m_Particles.size()); }
    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) override
    {
        // Recorded before the check, so rejected calls appear in the log too. The other validating
        // setters of this class follow the same order.
        RecordCall("setStretchConfig", this, PxVec3(config.stiffness, config.compressionLimit, config.stretchLimit), type);
        if (type <= PxClothFabricPhaseType::eINVALID || type >= PxClothFabricPhaseType::eCOUNT)
            return PX_INVALID("PxCloth::setStretchConfig: invalid phase type");
        m_Stretch[type] = config;
    }
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const override
    {
        return type > PxClothFabricPhaseType::eINVALID && type < PxClothFabricPhaseType::eCOUNT ? m_Stretch[type] : PxClothStretchConfig();
    }
    void setTetherConfig(const PxClothTetherConfig& config) override
    {
        RecordCall("setTetherConfig", this, PxVec3(config.stiffness, config.stretchLimit, 0));
        m_Tether = config;
    }
    PxClothTetherConfig getTetherConfig() const override { return m_Tether; }
    void setDampingCoefficient(const PxVec3& d) override
    {
        RecordCall("setDampingCoefficient", this, d);
        m_Damping = d;
    }
    PxVec3 getDampingCoefficient() const override { return m_Damping; }
    void setInertiaScale(float s) override
    {
        RecordCall("setInertiaScale", this, PxVec3(s, 0, 0));
        m_Inertia = s;
    }
    float getInertiaScale() const override { return m_Inertia; }
    void setFrictionCoefficient(float f) override
    {
        RecordCall("setFrictionCoefficient", this, PxVec3(f, 0, 0));
        m_Friction = f;
    }
    float getFrictionCoefficient() const override { return m_Friction; }
    void setCollisionMassScale(float s) override
    {
        RecordCall("setCollisionMassScale", this, PxVec3(s, 0, 0));
        m_CollisionMassScale = s;
    }
    float getCollisionMassScale() const override { return m_CollisionMassScale; }
    void setClothFlag(PxClothFlag::Enum flag, bool value) override
    {
        RecordCall("setClothFlag", this, PxVec3(), static_cast<int>(flag) | (value ? 0x100 : 0));
        m_Flags = value ? (m_Flags | flag) : (m_Flags & ~static_cast<PxU32>(flag));
    }
    void setClothFlags(PxU32 flags) override
    {
        RecordCall("setClothFlags", this, PxVec3(), static_cast<int>(flags));
        m_Flags = flags;
    }
    PxU32 getClothFlags() const override { return m_Flags; }
    void setSolverFrequency(float f) override
    {
        RecordCall("setSolverFrequency", this, PxVec3(f, 0, 0));
        // Written as a negated comparison so that NaN is rejected along with zero and negative
        // values. Step() multiplies by this value to get its iteration count.
        if (!(f > 0) || !std::isfinite(f))
            return PX_INVALID("PxCloth::setSolverFrequency: the frequency must be positive");
        m_Frequency = f;
    }
    float getSolverFrequency() const override { return m_Frequency; }
    void setSleepLinearVelocity(float v) override
    {
        RecordCall("setSleepLinearVelocity", this, PxVec3(v, 0, 0));
        m_SleepVelocity = v;
    }
    float getSleepLinearVelocity() const override { return m_SleepVelocity; }
    // Each virtual particle takes four entries: three particle indices and the index of a weight
    // row that blends them. Everything is checked before anything is stored, so a rejected call
    // leaves the old set in place and the solver can use the indices unchecked.
    void setVirtualParticles(PxU32 count, const PxU32* indices, PxU32 numWeights, const PxVec3* weights) override
    {
        RecordCall("setVirtualParticles", this, PxVec3(), static_cast<int>(count));
        if ((count && !indices) || (numWeights && !weights))
            return PX_INVALID("PxCloth::setVirtualParticles: missing indices or weights");
        for (PxU32 i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k)
                if (indices[i * 4 + k] >= m_Particles.size() || indices[i * 4 + 3] >= numWeights)
                    return PX_INVALID("PxCloth::setVirtualParticles: an index is out of range");
        m_VirtualIndices.assign(indices, indices + count * 4);
        m_VirtualWeights.assign(weights, weights + numWeights);
    }
    PxU32 getNbVirtualParticles() const override { return static_cast<PxU32>(m_VirtualIndices.size() / 4); }
    void getVirtualParticles(PxU32* out) const override { std::copy(m_VirtualIndices.begin(), m_VirtualIndices.end(), out); }
    PxU32 getNbVirtualParticleWeights() const override { return static_cast<PxU32>(m_VirtualWeights.size()); }
    void getVirtualParticleWeights(PxVec3* out) const override { std::copy(m_VirtualWeights.begin(), m_VirtualWeights.end(), out); }
    void setExternalAcceleration(const PxVec3& a) override
    {
        RecordCall("setExternalAcceleration", this, a);
        m_Acceleration = a;
    }
    PxVec3 getExternalAcceleration() const override { return m_Acceleration; }

    // Sets where the cloth should be at the end of the next step. Step() interpolates towards it
    // over its iterations, so the particles feel the motion as inertia.
    void setTargetPose(const PxTransform& pose) override
    {
        RecordCall("setTargetPose", this, pose.p);
        if (!pose.isValid())
            return PX_INVALID("PxCloth::setTargetPose: invalid pose");
        // A sleeping cloth would jump to the target without simulating, so a pose that really
        // differs wakes it. Setting the same pose again, as a caller may do every frame, lets it
        // stay asleep.
        if (!(pose.p == m_Pose.p && pose.q == m_Pose.q))
            m_Sleeping = false, m_SleepTimer = 0;
        m_Target = pose;
    }
    // Teleports the cloth. With start and target equal, the next step sees no frame motion, so the
    // particles travel with the frame and gain no velocity from the jump. The sleep state is left
    // alone.
    void setGlobalPose(const PxTransform& pose) override
    {
        RecordCall("setGlobalPose", this, pose.p);
        if (!pose.isValid())
            return PX_INVALID("PxCloth::setGlobalPose: invalid pose");
        m_Pose = m_Target = m_StartPose = pose;
    }
    PxTransform getGlobalPose() const override { return m_Pose; }
    // Completes a pending setTargetPose() at once: the frame takes the target pose and the
    // particles ride along without inertia, because they are stored relative to it.
    void clearInterpolation() override
    {
        RecordCall("clearInterpolation", this);
        m_Pose = m_StartPose = m_Target;
    }

    // Gives direct access to the particle arrays, one lock at a time. The result is null while
    // another lock is held, while the scene is simulating or when the fake forces a failure, so
    // callers have to test it.
    PxClothParticleData* lockParticleData(PxDataAccessFlags) override
    {
        RecordCall("lockParticleData", this);
        if (m_Locked || (m_Scene && m_Scene->IsSimulating()) || (IsFake() && gClothFailLocks))
            return nullptr;
        m_Locked = true;
        // These pointers stay valid during the lock because the arrays keep their size after
        // construction and setParticles() refuses to run while locked.
        m_Lock.particles = m_Particles.data();
        m_Lock.previousParticles = m_Previous.data();
        return &m_Lock;
    }
    // Clears the flag and nothing more: a sleeping cloth stays asleep after an unlock and needs
    // wakeUp() if it should move.
    void Unlock() { m_Locked = false; }
    // Replaces the particles and wakes the cloth. Without previous positions each particle keeps
    // its velocity: at 5 with previous 4, a move to 10 gives a previous position of 9. A null
    // current array leaves the particles as they are and only wakes the cloth.
    void setParticles(const PxClothParticle* current, const PxClothParticle* previous) override
    {
        RecordCall("setParticles", this, PxVec3(), previous ? 1 : 0);
        if (m_Locked)
            return ReportError(PxErrorCode::eINVALID_OPERATION, "PxCloth::setParticles: the particle data is locked", __FILE__, __LINE__);
        for (size_t i = 0; current && i < m_Particles.size(); ++i)
        {
            // Must be read before the next line overwrites the position, or the old velocity is
            // lost.
            const PxVec3 velocity = m_Particles[i].pos - m_Previous[i].pos;
            m_Particles[i] = current[i];
            // Both arrays take the inverse weight from current; the one in the caller's previous
            // array is not used.
            m_Previous[i] = PxClothParticle(previous ? previous[i].pos : current[i].pos - velocity, current[i].invWeight);
        }
        m_Sleeping = false;
        m_SleepTimer = 0;
    }

    // Expects one entry per particle; null removes the constraints. An empty vector is how the
    // solver and the getter recognise that there are none.
    void setMotionConstraints(const PxClothParticleMotionConstraint* c) override
    {
        RecordCall("setMotionConstraints", this, PxVec3(), c ? 1 : 0);
        if (c)
            m_Motion.assign(c, c + m_Particles.size());
        else
            m_Motion.clear();
    }
    bool getMotionConstraints(PxClothParticleMotionConstraint* out) const override
    {
        if (m_Motion.empty())
            return false;
        std::copy(m_Motion.begin(), m_Motion.end(), out);
        return true;
    }
    PxU32 getNbMotionConstraints() const override { return static_cast<PxU32>(m_Motion.size()); }
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* c) override
    {
        RecordCall("setSeparationConstraints", this, PxVec3(), c ? 1 : 0);
        if (c)
            m_Separation.assign(c, c + m_Particles.size());
        else
            m_Separation.clear();
    }
    bool getSeparationConstraints(PxClothParticleSeparationConstraint* out) const override
    {
        if (m_Separation.empty())
            return false;
        std::copy(m_Separation.begin(), m_Separation.end(), out);
        return true;
    }
    PxU32 getNbSeparationConstraints() const override { return static_cast<PxU32>(m_Separation.size()); }

    // Replaces the whole sphere list but leaves the capsules. A capsule may then name an index
    // past the end of the list, which Step() covers by padding its working copy.
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) override
    {
        RecordCall("setCollisionSpheres", this, PxVec3(), static_cast<int>(count));
        if (count > kClothMaxSpheres || (count && !spheres))
            return PX_INVALID("PxCloth::setCollisionSpheres: at most 32 spheres");
        m_Spheres.assign(spheres, spheres + count);
    }
    PxU32 getNbCollisionSpheres() const override { return static_cast<PxU32>(m_Spheres.size()); }
    void addCollisionCapsule(PxU32 first, PxU32 second) override
    {
        RecordCall("addCollisionCapsule", this, PxVec3(float(first), float(second), 0));
        // The indices are checked against the limit and not against the spheres now present, so
        // capsules may be added before their spheres are set.
        if (m_Capsules.size() / 2 >= kClothMaxCapsules || first >= kClothMaxSpheres || second >= kClothMaxSpheres)
            return PX_INVALID("PxCloth::addCollisionCapsule: at most 32 capsules between spheres 0 to 31");
        m_Capsules.push_back(first);
        m_Capsules.push_back(second);
    }
    void removeCollisionCapsule(PxU32 index) override
    {
        RecordCall("removeCollisionCapsule", this, PxVec3(float(index), 0, 0));
        if (index >= m_Capsules.size() / 2)
            return PX_INVALID("PxCloth::removeCollisionCapsule: no such capsule");
        // Each capsule occupies two consecutive entries, so index 1 removes entries 2 and 3. The
        // capsules behind it move down by one index.
        m_Capsules.erase(m_Capsules.begin() + index * 2, m_Capsules.begin() + index * 2 + 2);
    }
    PxU32 getNbCollisionCapsules() const override { return static_cast<PxU32>(m_Capsules.size() / 2); }
    void getCollisionData(PxClothCollisionSphere* spheres, PxU32* capsules) const override
    {
        if (spheres)
            std::copy(m_Spheres.begin(), m_Spheres.end(), spheres);
        if (capsules)
            std::copy(m_Capsules.begin(), m_Capsules.end(), capsules);
    }

    // Bounds of the particles in world space, scaled about their centre: a box 2 wide with
    // inflation 1.1 becomes 2.2 wide. Non-finite particles are skipped, and if none is left the
    // box shrinks to the point of the pose.
    PxBounds3 getWorldBounds(float inflation) const override
    {
        PxVec3 lo(FLT_MAX), hi(-FLT_MAX);
        bool any = false;
        for (const PxClothParticle& p : m_Particles)
        {
            const PxVec3 w = m_Pose.transform(p.pos);
            if (!ClothFinite(w))
                continue;
            any = true;
            lo = PxVec3(std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z));
            hi = PxVec3(std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z));
        }
        PxBounds3 b;
        if (!any)
        {
            b.minimum = b.maximum = m_Pose.p;
            return b;
        }
        // A non-finite inflation counts as 1, which returns the unscaled box.
        const PxVec3 c = (lo + hi) * 0.5f, e = (hi - lo) * (0.5f * (std::isfinite(inflation) ? inflation : 1.0f));
        b.minimum = c - e;
        b.maximum = c + e;
        return b;
    }
    bool isSleeping() const override { return m_Sleeping; }
    void putToSleep() override
    {
        RecordCall("putToSleep", this);
        m_Sleeping = true;
        m_SleepTimer = 0;
    }
    void wakeUp() override
    {
        RecordCall("wakeUp", this);
        m_Sleeping = false;
        m_SleepTimer = 0;
    }

    void Step(float dt, const PxVec3& gravity);

    // Set by SceneImpl::AddCloth and cleared by RemoveCloth. It has to agree with the scene's
    // cloth list, because removal relies on finding the cloth there.
    SceneImpl* m_Scene = nullptr;

private:
    ~ClothImpl() override {}
    void SolveEdges(const std::vector<ClothEdge>& edges, const PxClothStretchConfig& config);
    void SolveTethers();
    void SolveConstraintsAndCollisions(const std::vector<PxClothCollisionSphere>& spheres);
    // True for a particle the solver may move. It reads m_Finite, which Step() fills at its start,
    // so it must not be called before that.
    bool Free(size_t i) const { return m_Particles[i].invWeight > 0 && m_Finite[i]; }
    bool PushOut(size_t i, const PxVec3& centre, float radius);
    void SweepIn(size_t i, const PxVec3& centre, float radius);

    FabricImpl* m_Fabric;
    std::vector<PxClothParticle> m_Particles, m_Previous;
    // Result of the finite check at the start of the step. A particle that fails it is neither
    // moved nor used as a partner in that step.
    std::vector<char> m_Finite;
    // Per particle, the share of its inverse weight the edges use: below 1
    // while a collision shape holds it (the collision mass scale).
    std::vector<float> m_ContactShare;
    // m_Pose is what callers see, m_Target where the next step ends and m_StartPose where its
    // interpolation begins. Outside a pending setTargetPose() all three are equal.
    PxTransform m_Pose, m_Target, m_StartPose;
    PxU32 m_Flags;
    PxActorFlags m_ActorFlags = PxActorFlag::eVISUALIZATION;
    PxClothStretchConfig m_Stretch[PxClothFabricPhaseType::eCOUNT];
    PxClothTetherConfig m_Tether;
    PxVec3 m_Damping, m_Acceleration;
    float m_Inertia = 1.0f, m_Friction = 0.0f, m_CollisionMassScale = 0.0f, m_Frequency = 300.0f, m_SleepVelocity = 0.0f;
    std::vector<PxU32> m_VirtualIndices;
    std::vector<PxVec3> m_VirtualWeights;
    std::vector<PxClothParticleMotionConstraint> m_Motion;
    std::vector<PxClothParticleSeparationConstraint> m_Separation;
    std::vector<PxClothCollisionSphere> m_Spheres;
    std::vector<PxU32> m_Capsules;
    bool m_Sleeping = false, m_Locked = false;
    float m_SleepTimer = 0;
    ClothParticleDataImpl m_Lock;
};

void ClothParticleDataImpl::unlock() { m_Owner->Unlock(); }

// Brings each edge back within its limits by moving both ends along it, in proportion to their
// inverse weights. Positions are updated in place, so later edges see the moves of earlier ones
// and the order of phases and edges affects the result.
void ClothImpl::SolveEdges(const std::vector<ClothEdge>& edges, const PxClothStretchConfig& config)
{
    const float k = std::min(std::max(config.stiffness, 0.0f), 1.0f);
    if (k <= 0)
        return;
    for (const ClothEdge& e : edges)
    {
        PxClothParticle& a = m_Particles[e.a];
        PxClothParticle& b = m_Particles[e.b];
        // An end that cannot move gets weight 0, so the other end takes the whole correction. The
        // contact share makes a particle held by a collision shape yield less than its neighbour.
        const float wa = Free(e.a) ? a.invWeight * m_ContactShare[e.a] : 0.0f, wb = Free(e.b) ? b.invWeight * m_ContactShare[e.b] : 0.0f;
        // Free() already gives a non-finite end weight 0, but its position would still spoil delta
        // and through it the good end, hence the separate finite tests.
        if (wa + wb <= 0 || !m_Finite[e.a] || !m_Finite[e.b])
            continue;
        const PxVec3 delta = b.pos - a.pos;
        const float len = delta.magnitude();
        // Two ends in the same place give no direction to push along, and the division by len
        // below would fail. The negated test skips NaN too.
        if (!(len > 1e-9f))
            continue;
        float target;
        // Between the two limits the edge is slack and left alone. With rest 1, stretch limit 1.1
        // and compression limit 0.9, a length of 1.05 is skipped, 1.2 is pulled to 1.1 and 0.8 is
        // pushed to 0.9.
        if (len > e.rest * config.stretchLimit)
            target = e.rest * config.stretchLimit;
        else if (len < e.rest * config.compressionLimit)
            target = e.rest * config.compressionLimit;
        else
            continue;
        // For length 1.2, target 1.1, stiffness 1 and both weights 1, c is 0.1 / 1.2 / 2, about
        // 0.0417. Multiplied by delta this moves each end 0.05, which together closes the excess
        // of 0.1.
        const float c = (len - target) / len * k / (wa + wb);
        a.pos += delta * (c * wa);
        b.pos += delta * (-c * wb);
    }
}

// Keeps each tethered particle within reach of its anchor, which limits overall stretch without
// waiting for corrections to travel edge by edge. A tether acts only when too long, and only the
// particle moves, not the anchor.
void ClothImpl::SolveTethers()
{
    const float k = std::min(std::max(m_Tether.stiffness, 0.0f), 1.0f);
    if (k <= 0 || m_Fabric->m_TetherAnchor.size() != m_Particles.size())
        return;
    for (size_t i = 0; i < m_Particles.size(); ++i)
    {
        const PxU32 anchor = m_Fabric->m_TetherAnchor[i];
        if (anchor == kClothNoAnchor || !Free(i) || !m_Finite[anchor])
            continue;
        const PxVec3 delta = m_Particles[i].pos - m_Particles[anchor].pos;
        const float len = delta.magnitude(), limit = m_Fabric->m_TetherLength[i] * m_Tether.stretchLimit;
        // With length 3, limit 2 and stiffness 0.5 the factor is -1/6, so the particle moves 0.5
        // towards the anchor and ends at distance 2.5.
        if (len > limit && len > 0)
            m_Particles[i].pos += delta * (-(1.0f - limit / len) * k);
    }
}

void ClothImpl::SweepIn(size_t i, const PxVec3& centre, float radius)
{
    // The move of this iteration, from the previous position: a particle
    // that started outside and went through the sphere stops where it entered.
    PxVec3& x = m_Particles[i].pos;
    const PxVec3 start = m_Previous[i].pos, move = x - start, from = start - centre;
    const float a = move.magnitudeSquared(), b = from.dot(move), c = from.magnitudeSquared() - radius * radius;
    // Left alone when the particle did not move, started inside the sphere or ended inside it.
    // PushOut() deals with the cases that are still inside.
    if (!(a > 0) || c <= 0 || (x - centre).magnitudeSquared() < radius * radius)
        return;
    const float discriminant = b * b - a * c;
    if (discriminant < 0)
        return;
    // Solves |from + move * t| = radius and takes the smaller root, the point of entry. From -2 to
    // 2 through a sphere of radius 1 at 0: a = 16, b = -8, c = 3, the discriminant is 16 and t =
    // 0.25, so the particle stops at -1.
    const float t = (-b - std::sqrt(discriminant)) / a;
    if (t >= 0 && t <= 1)
        x = start + move * t;
}

// Moves a particle inside the sphere to the nearest point on its surface and returns whether it
// did. A radius of zero or less pushes nothing out, since no length is below it.
bool ClothImpl::PushOut(size_t i, const PxVec3& centre, float radius)
{
    PxVec3& x = m_Particles[i].pos;
    const PxVec3 d = x - centre;
    const float len = d.magnitude();
    if (len >= radius)
        return false;
    // At the very centre no direction is better than another, so the particle leaves along the
    // local Y axis.
    const PxVec3 n = len > 1e-9f ? d * (1.0f / len) : PxVec3(0, 1, 0);
    x = centre + n * radius;
    // The contact is inelastic: the push out adds no velocity along the
    // normal. Friction: the previous position takes part of the tangential
    // motion along.
    PxVec3& xp = m_Previous[i].pos;
    const PxVec3 v = x - xp;
    const float along = v.dot(n);
    // Only outward motion is removed. A particle lifted from 0.4 to 1.0 along the normal gets its
    // previous position moved up by 0.6, so it does not shoot off in the next iteration.
    if (along > 0)
        xp += n * along;
    if (m_Friction > 0)
    {
        const PxVec3 tangential = v - n * along;
        // A coefficient of 0.25 takes away a quarter of the sliding motion. The cap at 1 stops the
        // particle at most; a larger factor would send it backwards.
        xp += tangential * std::min(m_Friction, 1.0f);
    }
    return true;
}

// Runs after the edges and tethers in each iteration so that their pull cannot undo it before the
// iteration ends. Per particle the order is motion constraint, separation constraint, spheres,
// capsules, and where they conflict the later one wins. Virtual particles come last because they
// use the positions all of these leave behind.
void ClothImpl::SolveConstraintsAndCollisions(const std::vector<PxClothCollisionSphere>& spheres)
{
    const size_t n = m_Particles.size();
    // A particle a shape pushes out weighs 1 + scale times its mass in the
    // next iteration's edges: its neighbours give way rather than pull it in.
    const float held = std::isfinite(m_CollisionMassScale) && m_CollisionMassScale > 0 ? 1.0f / (1.0f + m_CollisionMassScale) : 1.0f;
    for (size_t i = 0; i < n; ++i)
    {
        // Reset for each particle in every iteration, so the share returns to full as soon as no
        // shape pushes the particle out.
        m_ContactShare[i] = 1.0f;
        if (!Free(i))
            continue;
        PxVec3& x = m_Particles[i].pos;
        if (!m_Motion.empty())
        {
            const PxClothParticleMotionConstraint& c = m_Motion[i];
            if (ClothFinite(c.pos) && std::isfinite(c.radius))
            {
                // Radius 0 pins the particle to the constraint's centre, and negative radii are
                // treated the same way.
                const float r = std::max(c.radius, 0.0f);
                const PxVec3 d = x - c.pos;
                const float len = d.magnitude();
                if (len > r)
                    x = len > 0 ? c.pos + d * (r / len) : c.pos;
            }
        }
        if (!m_Separation.empty())
        {
            const PxClothParticleSeparationConstraint& c = m_Separation[i];
            if (ClothFinite(c.pos) && std::isfinite(c.radius) && c.radius > 0)
            {
                const PxVec3 d = x - c.pos;
                const float len = d.magnitude();
                // The particle must stay outside this sphere. At its exact centre there is no
                // direction to leave by, so the particle is left where it is.
                if (len < c.radius && len > 1e-9f)
                    x = c.pos + d * (c.radius / len);
            }
        }
        const bool swept = (m_Flags & PxClothFlag::eSWEPT_CONTACT) != 0;
        bool pushed = false;
        for (const PxClothCollisionSphere& s : spheres)
        {
            if (swept)
                SweepIn(i, s.pos, s.radius);
            // PushOut() stands on the left of the || so that it runs for every sphere, even after
            // an earlier one has already set pushed.
            pushed = PushOut(i, s.pos, s.radius) || pushed;
        }
        for (size_t c = 0; c + 1 < m_Capsules.size(); c += 2)
        {
            const PxClothCollisionSphere& s0 = spheres[m_Capsules[c]];
            const PxClothCollisionSphere& s1 = spheres[m_Capsules[c + 1]];
            const PxVec3 axis = s1.pos - s0.pos;
            const float len2 = axis.magnitudeSquared();
            // Swept against the capsule's sphere nearest the middle of the move.
            const PxVec3 middle = (x + m_Previous[i].pos) * 0.5f;
            const float tm = len2 > 0 ? std::min(std::max((middle - s0.pos).dot(axis) / len2, 0.0f), 1.0f) : 0.0f;
            if (swept)
                SweepIn(i, s0.pos + axis * tm, s0.radius + (s1.radius - s0.radius) * tm);
            // Computed afresh because SweepIn() may have moved x. The clamp makes the ends round,
            // and the radius is blended along the axis: between radii 1 and 2, the middle has
            // radius 1.5. A capsule with no length uses its first sphere.
            const float t = len2 > 0 ? std::min(std::max((x - s0.pos).dot(axis) / len2, 0.0f), 1.0f) : 0.0f;
            pushed = PushOut(i, s0.pos + axis * t, s0.radius + (s1.radius - s0.radius) * t) || pushed;
        }
        if (pushed)
            m_ContactShare[i] = held;
    }
    // Virtual particles: a point inside a sphere moves its triangle's particles out.
    for (size_t v = 0; v + 3 < m_VirtualIndices.size(); v += 4)
    {
        const PxU32 idx[3] = {m_VirtualIndices[v], m_VirtualIndices[v + 1], m_VirtualIndices[v + 2]};
        const PxVec3 w = m_VirtualWeights[m_VirtualIndices[v + 3]];
        const float wk[3] = {w.x, w.y, w.z};
        if (!m_Finite[idx[0]] || !m_Finite[idx[1]] || !m_Finite[idx[2]])
            continue;
        PxVec3 p = m_Particles[idx[0]].pos * wk[0] + m_Particles[idx[1]].pos * wk[1] + m_Particles[idx[2]].pos * wk[2];
        float denominator = 0;
        // Sum of squared blend weights times inverse weights. Dividing by it makes the virtual
        // point move by exactly the correction: with weights 0.5, 0.5, 0 and inverse weights 1 the
        // sum is 0.5, both particles move by the full correction, and so does their blend.
        for (int k = 0; k < 3; ++k)
            denominator += wk[k] * wk[k] * (Free(idx[k]) ? m_Particles[idx[k]].invWeight : 0.0f);
        // Zero when none of the particles with a blend weight can move; there is nothing to
        // correct then and the division would fail.
        if (!(denominator > 0))
            continue;
        for (const PxClothCollisionSphere& s : spheres)
        {
            const PxVec3 d = p - s.pos;
            const float len = d.magnitude();
            if (len >= s.radius || len <= 1e-9f)
                continue;
            const PxVec3 correction = d * ((s.radius - len) / len);
            for (int k = 0; k < 3; ++k)
                if (Free(idx[k]))
                    m_Particles[idx[k]].pos += correction * (wk[k] * m_Particles[idx[k]].invWeight / denominator);
            // Follows the particles just moved, so that the next sphere tests the point's new
            // position.
            p += correction;
        }
    }
}

// Advances the cloth by dt in iterations of roughly one solver period. Each one moves the frame
// part of the way to the target, integrates the free particles from their position difference,
// solves edges and tethers, then applies constraints and collisions. At the end the pose reaches
// the target and the sleep timer is updated.
void ClothImpl::Step(float dt, const PxVec3& gravity)
{
    const size_t n = m_Particles.size();
    if (m_Sleeping || n == 0 || !(dt > 0))
    {
        // The frame still has to arrive at its target. Leaving the start pose behind would make
        // the cloth feel that old motion once it simulates again.
        m_Pose = m_StartPose = m_Target;
        return;
    }
    m_Finite.assign(n, 1);
    // Resized only when the size differs, so the shares set in the last iteration of one step
    // carry over into the first iteration of the next.
    if (m_ContactShare.size() != n)
        m_ContactShare.assign(n, 1.0f);
    for (size_t i = 0; i < n; ++i)
        m_Finite[i] = ClothFinite(m_Particles[i].pos) && ClothFinite(m_Previous[i].pos) && std::isfinite(m_Particles[i].invWeight);
    // A non-finite acceleration or sphere sits this step out.
    PxVec3 acceleration = (m_ActorFlags & PxActorFlag::eDISABLE_GRAVITY) ? PxVec3() : gravity;
    if (ClothFinite(m_Acceleration))
        acceleration += m_Acceleration;
    if (!ClothFinite(acceleration))
        acceleration = PxVec3();
    std::vector<PxClothCollisionSphere> spheres;
    spheres.reserve(m_Spheres.size());
    for (const PxClothCollisionSphere& s : m_Spheres)
        spheres.push_back(ClothFinite(s.pos) && std::isfinite(s.radius) ? s : PxClothCollisionSphere(PxVec3(), 0.0f));
    // The solver reads spheres through the capsule indices without a check, so the working copy is
    // padded until every index exists.
    for (size_t c = 0; c < m_Capsules.size(); ++c)
        if (m_Capsules[c] >= spheres.size())
        {
            spheres.resize(m_Capsules[c] + 1, PxClothCollisionSphere(PxVec3(), 0.0f));
        }

    // At 300 Hz a step of 1/60 s gives 5 iterations. The small subtraction keeps a product that
    // rounding has put just above 5 from becoming 6, and the lower bound gives very short steps
    // one iteration.
    const int iterations = std::max(1, static_cast<int>(std::ceil(dt * m_Frequency - 1e-3f)));
    const float h = dt / iterations;
    const float inertia = std::isfinite(m_Inertia) ? m_Inertia : 1.0f;
    PxVec3 keep;
    const PxVec3 damping(std::min(std::max(m_Damping.x, 0.0f), 1.0f), std::min(std::max(m_Damping.y, 0.0f), 1.0f),
                         std::min(std::max(m_Damping.z, 0.0f), 1.0f));
    // Turns the loss per 1/60 s into a factor per iteration, so damping does not depend on the
    // solver frequency. Damping 0.2 with h = 1/300 gives 0.8 to the power 0.2, about 0.956, and
    // five iterations bring it back to 0.8.
    keep = PxVec3(std::pow(1.0f - damping.x, h * kClothDampingRate), std::pow(1.0f - damping.y, h * kClothDampingRate),
                  std::pow(1.0f - damping.z, h * kClothDampingRate));
    float fastest = 0;
    PxTransform previousPose = m_StartPose;
    for (int it = 0; it < iterations; ++it)
    {
        // The fraction uses it + 1, so the last iteration solves exactly in the target frame.
        const PxTransform pose = ClothInterpolate(m_StartPose, m_Target, float(it + 1) / iterations);
        // Where a point fixed in the world moves to in the new frame.
        const PxTransform frameMotion = pose.getInverse() * previousPose;
        // Gravity and the external acceleration are given in world space while the particles are
        // local. The factor h * h turns acceleration into the displacement of one iteration.
        const PxVec3 localAcceleration = pose.q.rotateInv(acceleration) * (h * h);
        for (size_t i = 0; i < n; ++i)
        {
            if (!Free(i))
                continue;
            PxVec3& x = m_Particles[i].pos;
            PxVec3& xp = m_Previous[i].pos;
            // With inertia 1 the particle stays put in the world while the frame moves, with 0 it
            // is carried along. If the frame moves by +1 in x, a particle at local 0 goes to -1
            // with inertia 1 and to -0.5 with inertia 0.5.
            const PxVec3 x0 = x + (frameMotion.transform(x) - x) * inertia;
            // The previous position gets the same treatment, so that the frame's motion itself
            // does not show up as velocity in v.
            const PxVec3 xp0 = xp + (frameMotion.transform(xp) - xp) * inertia;
            const PxVec3 v = x0 - xp0;
            // The start of this iteration becomes the previous position. SweepIn(), PushOut() and
            // the speed measured below all depend on it.
            xp = x0;
            x = x0 + PxVec3(v.x * keep.x, v.y * keep.y, v.z * keep.z) + localAcceleration;
        }
        for (int pass = 0; pass < kClothPassesPerIteration; ++pass)
        {
            for (size_t p = 0; p < m_Fabric->m_Phases.size(); ++p)
                SolveEdges(m_Fabric->m_Phases[p], m_Stretch[m_Fabric->m_PhaseTypes[p]]);
            SolveTethers();
        }
        SolveConstraintsAndCollisions(spheres);
        for (size_t i = 0; i < n; ++i)
        {
            if (!Free(i))
                continue;
            if (!ClothFinite(m_Particles[i].pos))
            {
                // Never keep what the solver could not compute: the particle stays where it was.
                m_Particles[i].pos = m_Previous[i].pos;
                continue;
            }
            // Speed over the iteration, relative to the cloth's own frame and measured after
            // solving. A single fast particle is enough to keep the whole cloth awake.
            fastest = std::max(fastest, (m_Particles[i].pos - m_Previous[i].pos).magnitude() / h);
        }
        previousPose = pose;
    }
    m_Pose = m_StartPose = m_Target;
    // The comparison is strict, so a sleep velocity of 0 means the cloth does not fall asleep by
    // itself. The time below the limit has to be unbroken, since one faster step resets the timer.
    if (fastest < m_SleepVelocity)
    {
        m_SleepTimer += dt;
        if (m_SleepTimer >= kClothSleepDelay)
            m_Sleeping = true;
    }
    else
        m_SleepTimer = 0;
}

// ---- fabric cooking ---------------------------------------------------------------
namespace
{
// Reads element i of a strided array, where the stride is in bytes and may exceed sizeof(T). The
// index is not checked here, so callers stay below the count.
template <class T>
const T& ClothAt(const PxBoundedData& d, PxU32 i)
{
    return *reinterpret_cast<const T*>(static_cast<const char*>(d.data) + size_t(i) * d.stride);
}

// Returns a triangle's corner index widened to 32 bits, from either index format. The bytes are
// copied with memcpy because a free choice of stride can leave the indices unaligned.
PxU32 ClothIndex(const PxClothMeshDesc& desc, PxU32 triangle, int corner)
{
    const char* base = static_cast<const char*>(desc.triangles.data) + size_t(triangle) * desc.triangles.stride;
    if (desc.flags & PxMeshFlag::e16_BIT_INDICES)
    {
        PxU16 v;
        std::memcpy(&v, base + corner * 2, 2);
        return v;
    }
    PxU32 v;
    std::memcpy(&v, base + corner * 4, 4);
    return v;
}
} // namespace
} // namespace internal

using namespace internal;

// Checks pointers and strides first, because the loop at the end reads the index data through
// them. A mesh without triangles passes and yields a fabric without edges. Missing inverse masses
// are accepted too.
bool PxClothMeshDesc::isValid() const
{
    const bool small = (flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    if (points.count == 0 || !points.data || points.stride < sizeof(float) * 3)
        return false;
    if (invMasses.data && invMasses.stride < sizeof(float))
        return false;
    if (quads.count != 0)
        return false;
    // The smallest stride holds three indices: 3 * 2 bytes in the 16-bit format, 3 * 4 bytes
    // otherwise.
    if (triangles.count && (!triangles.data || triangles.stride < (small ? 6u : 12u)))
        return false;
    if (small && points.count > 65536)
        return false;
    for (PxU32 t = 0; t < triangles.count; ++t)
        for (int c = 0; c < 3; ++c)
            if (ClothIndex(*this, t, c) >= points.count)
                return false;
    return true;
}

// Cooks a triangle mesh into edges and tethers. Each mesh edge becomes one stretch constraint,
// each pair of triangles sharing an edge gives a bending constraint, and inverse masses decide
// which particles serve as anchors. The caller owns the result and gives it back with release(); a
// null return means the input was refused or the fake forced a failure.
PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3& gravityDir, bool useGeodesicTether)
{
    if (IsFake() && gClothFailFabrics)
        return nullptr;
    if (!desc.isValid())
    {
        PX_INVALID("PxClothFabricCreate: invalid mesh description (points, inverse masses, triangles within range, no quads)");
        return nullptr;
    }
    const PxU32 count = desc.points.count;
    std::vector<PxVec3> points(count);
    // Without inverse masses every particle counts as free, so no anchors are found and the fabric
    // gets no tethers.
    std::vector<float> inverse(count, 1.0f);
    for (PxU32 i = 0; i < count; ++i)
    {
        points[i] = ClothAt<PxVec3>(desc.points, i);
        if (desc.invMasses.data)
            inverse[i] = ClothAt<float>(desc.invMasses, i);
        if (!points[i].isFinite() || !std::isfinite(inverse[i]))
        {
            PX_INVALID("PxClothFabricCreate: the points and inverse masses must be finite");
            return nullptr;
        }
    }
    // Allocated only after all checks have passed, so the early returns above have nothing to
    // free.
    FabricImpl* fabric = new FabricImpl;
    fabric->m_NbParticles = count;
    fabric->m_PhaseTypes = {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL, PxClothFabricPhaseType::eBENDING};
    fabric->m_Phases.resize(3);

    // Edges with the corners opposite them in each triangle.
    struct EdgeInfo { PxU32 a, b; PxU32 opposite[2]; int uses; };
    std::unordered_map<uint64_t, size_t> edgeIndex;
    std::vector<EdgeInfo> edges;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        const PxU32 v[3] = {ClothIndex(desc, t, 0), ClothIndex(desc, t, 1), ClothIndex(desc, t, 2)};
        fabric->m_Triangles.insert(fabric->m_Triangles.end(), v, v + 3);
        for (int c = 0; c < 3; ++c)
        {
            PxU32 a = v[c], b = v[(c + 1) % 3];
            // A triangle that repeats a corner has an edge with no length, which could not be
            // solved as a constraint.
            if (a == b)
                continue;
            // Neighbouring triangles usually run along a shared edge in opposite directions.
            // Ordering the ends gives both the same key: the edges 2 to 1 and 1 to 2 both become
            // 0x0000000100000002.
            if (a > b)
                std::swap(a, b);
            const uint64_t key = (uint64_t(a) << 32) | b;
            auto found = edgeIndex.find(key);
            if (found == edgeIndex.end())
            {
                found = edgeIndex.emplace(key, edges.size()).first;
                edges.push_back(EdgeInfo{a, b, {0, 0}, 0});
            }
            // Taken after the push_back, which may reallocate the vector and would leave an
            // earlier reference dangling.
            EdgeInfo& e = edges[found->second];
            if (e.uses < 2)
                e.opposite[e.uses] = v[(c + 2) % 3];
            ++e.uses;
        }
    }
    const float g = gravityDir.magnitude();
    // A zero or non-finite gravity direction falls back to -Y. The direction is used only to sort
    // edges into phases and adds no force.
    const PxVec3 down = g > 0 && std::isfinite(g) ? gravityDir * (1.0f / g) : PxVec3(0, -1, 0);
    std::vector<std::vector<std::pair<PxU32, float>>> neighbours(count);
    for (const EdgeInfo& e : edges)
    {
        const PxVec3 d = points[e.b] - points[e.a];
        const float rest = d.magnitude();
        // 0.7071 is about the cosine of 45 degrees, so an edge is vertical when it runs closer to
        // gravity than to the plane across it, either up or down. The edge (1, 0.9, 0) has length
        // 1.345 and a limit of 0.951, so with gravity along Y it counts as horizontal.
        const bool vertical = rest > 0 && std::fabs(d.dot(down)) > 0.7071f * rest;
        fabric->m_Phases[vertical ? 0 : 1].push_back(ClothEdge{e.a, e.b, rest});
        neighbours[e.a].push_back(std::make_pair(e.b, rest));
        neighbours[e.b].push_back(std::make_pair(e.a, rest));
        // Joins the two corners across a shared edge, whose distance shrinks when the cloth folds
        // there. Border edges and those with three or more triangles get none. The second test
        // skips a triangle listed twice, which would join a corner to itself.
        if (e.uses == 2 && e.opposite[0] != e.opposite[1])
            fabric->m_Phases[2].push_back(ClothEdge{e.opposite[0], e.opposite[1], (points[e.opposite[1]] - points[e.opposite[0]]).magnitude()});
    }

    // Tethers: each free particle to its nearest fixed one.
    fabric->m_TetherAnchor.assign(count, kClothNoAnchor);
    fabric->m_TetherLength.assign(count, 0.0f);
    std::vector<PxU32> fixed;
    for (PxU32 i = 0; i < count; ++i)
        if (!(inverse[i] > 0))
            fixed.push_back(i);
    if (!fixed.empty())
    {
        // Shortest paths along the mesh edges, started from all fixed particles at once, so each
        // particle gets the anchor nearest along the cloth. On a folded mesh this length can be
        // much greater than the straight distance used in the other branch.
        if (useGeodesicTether)
        {
            typedef std::pair<float, PxU32> Item;
            std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
            std::vector<float> distance(count, FLT_MAX);
            for (PxU32 f : fixed)
            {
                distance[f] = 0;
                // Fixed particles are their own anchors for now, so that the search can hand the
                // anchor on from particle to particle. The loop at the end takes these entries out
                // again.
                fabric->m_TetherAnchor[f] = f;
                open.push(Item(0.0f, f));
            }
            while (!open.empty())
            {
                const Item item = open.top();
                open.pop();
                // The queue cannot update an entry, so a shorter path simply pushes a new one. An
                // older entry with a longer distance is recognised here and dropped.
                if (item.first > distance[item.second])
                    continue;
                for (const std::pair<PxU32, float>& next : neighbours[item.second])
                {
                    const float d = item.first + next.second;
                    if (d < distance[next.first])
                    {
                        distance[next.first] = d;
                        fabric->m_TetherAnchor[next.first] = fabric->m_TetherAnchor[item.second];
                        open.push(Item(d, next.first));
                    }
                }
            }
            // Particles with no path to a fixed one still have no anchor; they get length 0
            // instead of FLT_MAX.
            for (PxU32 i = 0; i < count; ++i)
                fabric->m_TetherLength[i] = distance[i] < FLT_MAX ? distance[i] : 0.0f;
        }
        else
        {
            for (PxU32 i = 0; i < count; ++i)
            {
                float best = FLT_MAX;
                for (PxU32 f : fixed)
                {
                    const float d = (points[i] - points[f]).magnitude();
                    if (d < best)
                        best = d, fabric->m_TetherAnchor[i] = f;
                }
                fabric->m_TetherLength[i] = best;
            }
        }
        // A fixed particle needs no tether. In both branches it has found itself, or another fixed
        // one in the same place, at distance 0.
        for (PxU32 f : fixed)
            fabric->m_TetherAnchor[f] = kClothNoAnchor;
    }
    return fabric;
}

// Checks the input and builds a cloth that copies the particles and takes its own reference to the
// fabric. The array must hold as many particles as the fabric. The cloth belongs to no scene until
// it is added to one.
PxCloth* PxPhysics::createCloth(const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles, PxU32 flags)
{
    if (IsFake() && gClothFailCloths)
        return nullptr;
    if (!pose.isValid())
    {
        PX_INVALID("PxPhysics::createCloth: invalid pose");
        return nullptr;
    }
    FabricImpl& f = static_cast<FabricImpl&>(fabric);
    if (f.m_NbParticles && !particles)
    {
        PX_INVALID("PxPhysics::createCloth: no particles");
        return nullptr;
    }
    for (PxU32 i = 0; i < f.m_NbParticles; ++i)
        if (!particles[i].pos.isFinite() || !std::isfinite(particles[i].invWeight))
        {
            PX_INVALID("PxPhysics::createCloth: the particles must be finite");
            return nullptr;
        }
    return new ClothImpl(f, pose, particles, flags);
}

namespace internal
{
void SceneImpl::AddCloth(PxCloth& cloth)
{
    ClothImpl& c = static_cast<ClothImpl&>(cloth);
    // Tests for any scene, this one included, so a cloth is listed at most once and is not stepped
    // twice. Unlike in the cloth's setters, the call is recorded only once the check has passed.
    if (c.m_Scene)
        return PX_INVALID("PxScene::addActor: the actor is already in a scene");
    RecordCall("addActor", &cloth);
    c.m_Scene = this;
    m_Cloths.push_back(&cloth);
}

void SceneImpl::RemoveCloth(PxCloth& cloth)
{
    ClothImpl& c = static_cast<ClothImpl&>(cloth);
    if (c.m_Scene != this)
        return PX_INVALID("PxScene::removeActor: the actor is not in this scene");
    RecordCall("removeActor", &cloth);
    c.m_Scene = nullptr;
    // The result of find goes to erase untested. That holds because m_Scene equals this scene only
    // for cloths that AddCloth() has put in the list.
    m_Cloths.erase(std::find(m_Cloths.begin(), m_Cloths.end(), &cloth));
}

// Steps the cloths in the order they were added, all with the same gravity. Adding or removing a
// cloth during the loop would invalidate its iterators.
void SceneImpl::StepCloths(float dt)
{
    for (PxCloth* c : m_Cloths)
        static_cast<ClothImpl*>(c)->Step(dt, m_Gravity);
}
} // namespace internal

namespace fake
{
void FailClothFabricCreation(bool on) { internal::gClothFailFabrics = on; }
void FailClothCreation(bool on) { internal::gClothFailCloths = on; }
void FailClothParticleLock(bool on) { internal::gClothFailLocks = on; }
} // namespace fake
} // namespace physx
