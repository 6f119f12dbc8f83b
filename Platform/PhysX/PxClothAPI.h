// Cloth on the physics layer: fabrics cooked from a particle mesh, and cloth
// actors that a scene steps with its rigid actors (see README.md, "Cloth").
// Included by PxPhysicsAPI.h; not to be included on its own.
#pragma once

namespace physx
{
/// The constraint phases a fabric is made of: stretch edges along gravity
/// (vertical), across it (horizontal), and bending edges over two triangles.
struct PxClothFabricPhaseType { enum Enum { eINVALID = 0, eVERTICAL = 1, eHORIZONTAL = 2, eBENDING = 3, eSHEARING = 4, eCOUNT = 5 }; };

/// How a phase's edges are solved: the stiffness (0 to 1) moves a stretched
/// or compressed edge that part of the way back to its rest length each
/// iteration; edges within [compressionLimit, stretchLimit] times their rest
/// length are left alone. The multiplier is kept and not used.
struct PxClothStretchConfig
{
    float stiffness = 1.0f;
    float stiffnessMultiplier = 1.0f;
    float compressionLimit = 1.0f;
    float stretchLimit = 1.0f;
    PxClothStretchConfig() = default;
    explicit PxClothStretchConfig(float s) : stiffness(s) {}
};

/// Tethers pull a free particle back towards its anchor (the nearest fixed
/// particle) once it is farther than stretchLimit times the rest distance.
struct PxClothTetherConfig
{
    float stiffness = 1.0f;
    float stretchLimit = 1.0f;
    PxClothTetherConfig() = default;
    PxClothTetherConfig(float s, float limit) : stiffness(s), stretchLimit(limit) {}
};

struct PxClothFlag { enum Enum { eGPU = 1, eSWEPT_CONTACT = 2, eSCENE_COLLISION = 4 }; };

// The 16-byte records handed to and read from a cloth.
struct PxClothParticle
{
    PxVec3 pos;
    float invWeight = 0;
    PxClothParticle() = default;
    PxClothParticle(const PxVec3& p, float w) : pos(p), invWeight(w) {}
};
struct PxClothCollisionSphere
{
    PxVec3 pos;
    float radius = 0;
    PxClothCollisionSphere() = default;
    PxClothCollisionSphere(const PxVec3& p, float r) : pos(p), radius(r) {}
};
struct PxClothParticleMotionConstraint
{
    PxVec3 pos;
    float radius = 0;
    PxClothParticleMotionConstraint() = default;
    PxClothParticleMotionConstraint(const PxVec3& p, float r) : pos(p), radius(r) {}
};
struct PxClothParticleSeparationConstraint
{
    PxVec3 pos;
    float radius = 0;
    PxClothParticleSeparationConstraint() = default;
    PxClothParticleSeparationConstraint(const PxVec3& p, float r) : pos(p), radius(r) {}
};

/// The particle mesh a fabric is cooked from: points and inverse masses with
/// their strides, triangles (three indices each, 16-bit with the flag).
/// Quads are not supported.
struct PxClothMeshDesc
{
    PxBoundedData points;
    PxBoundedData invMasses;
    PxBoundedData triangles;
    PxBoundedData quads;
    PxMeshFlags flags = 0;
    bool isValid() const;
};

/// The constraints of a cloth, cooked from its mesh; shared by the cloths made from it.
class PxClothFabric
{
public:
    virtual void release() = 0;
    virtual PxU32 getNbParticles() const = 0;
    virtual PxU32 getNbPhases() const = 0;
    virtual PxClothFabricPhaseType::Enum getPhaseType(PxU32 phaseIndex) const = 0;
    /// The number of edges (distance constraints) of all phases.
    virtual PxU32 getNbSets() const = 0;
    virtual PxU32 getNbTethers() const = 0;
    virtual PxU32 getReferenceCount() const = 0;
protected:
    virtual ~PxClothFabric() {}
};

/// A fabric from the mesh: stretch phases from the triangle edges (vertical
/// for edges closer to gravity's direction, else horizontal), a bending phase
/// from the far corners of each two triangles sharing an edge, and one tether
/// per free particle to its nearest fixed particle (along the mesh edges when
/// useGeodesicTether, else in a straight line). Null, with an invalid-parameter
/// error, for a description that is not valid.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether = true);

struct PxDataAccessFlag { enum Enum { eREADABLE = 1, eWRITABLE = 2, eDEVICE = 4 }; };
typedef PxU32 PxDataAccessFlags;

/// Locked particle data: the current and the previous positions (with inverse weights).
class PxClothParticleData
{
public:
    PxClothParticle* particles = nullptr;
    PxClothParticle* previousParticles = nullptr;
    virtual void unlock() = 0;
protected:
    virtual ~PxClothParticleData() {}
};

/// A cloth actor: particles in the frame of its global pose, solved by the
/// scene it is in, colliding only with its own spheres and capsules.
class PxCloth : public PxActor
{
public:
    virtual PxClothFabric* getFabric() const = 0;
    virtual PxU32 getNbParticles() const = 0;

    virtual void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) = 0;
    virtual PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const = 0;
    virtual void setTetherConfig(const PxClothTetherConfig& config) = 0;
    virtual PxClothTetherConfig getTetherConfig() const = 0;
    virtual void setDampingCoefficient(const PxVec3& damping) = 0;
    virtual PxVec3 getDampingCoefficient() const = 0;
    /// How much of the frame's motion the particles resist (1: all, 0: they move with it).
    virtual void setInertiaScale(float scale) = 0;
    virtual float getInertiaScale() const = 0;
    virtual void setFrictionCoefficient(float friction) = 0;
    virtual float getFrictionCoefficient() const = 0;
    virtual void setCollisionMassScale(float scale) = 0;
    virtual float getCollisionMassScale() const = 0;
    virtual void setClothFlag(PxClothFlag::Enum flag, bool value) = 0;
    virtual void setClothFlags(PxU32 flags) = 0;
    virtual PxU32 getClothFlags() const = 0;
    /// Solver iterations per second (at least one per step).
    virtual void setSolverFrequency(float frequency) = 0;
    virtual float getSolverFrequency() const = 0;
    virtual void setSleepLinearVelocity(float threshold) = 0;
    virtual float getSleepLinearVelocity() const = 0;
    /// Virtual particles: count index quadruples (three particles and a
    /// weight-table entry) and the table of barycentric weights.
    virtual void setVirtualParticles(PxU32 numVirtualParticles, const PxU32* indices, PxU32 numWeights, const PxVec3* weights) = 0;
    virtual PxU32 getNbVirtualParticles() const = 0;
    virtual void getVirtualParticles(PxU32* indices) const = 0;
    virtual PxU32 getNbVirtualParticleWeights() const = 0;
    virtual void getVirtualParticleWeights(PxVec3* weights) const = 0;
    /// World-space acceleration added to every free particle, besides gravity.
    virtual void setExternalAcceleration(const PxVec3& acceleration) = 0;
    virtual PxVec3 getExternalAcceleration() const = 0;

    /// The pose the cloth's frame moves to during the next step.
    virtual void setTargetPose(const PxTransform& pose) = 0;
    /// Moves the frame at once (the particles move with it).
    virtual void setGlobalPose(const PxTransform& pose) = 0;
    virtual PxTransform getGlobalPose() const = 0;
    /// The next step starts from the target pose: no motion of the frame.
    virtual void clearInterpolation() = 0;

    /// Null when the data cannot be locked (already locked, or while the scene steps).
    virtual PxClothParticleData* lockParticleData(PxDataAccessFlags flags = PxDataAccessFlag::eREADABLE) = 0;
    /// Sets the particles (positions and inverse weights), and the previous
    /// positions when given (else the velocities stay).
    virtual void setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles) = 0;

    /// One per particle, or null to remove them.
    virtual void setMotionConstraints(const PxClothParticleMotionConstraint* motionConstraints) = 0;
    virtual bool getMotionConstraints(PxClothParticleMotionConstraint* motionConstraintsBuffer) const = 0;
    virtual PxU32 getNbMotionConstraints() const = 0;
    virtual void setSeparationConstraints(const PxClothParticleSeparationConstraint* separationConstraints) = 0;
    virtual bool getSeparationConstraints(PxClothParticleSeparationConstraint* separationConstraintsBuffer) const = 0;
    virtual PxU32 getNbSeparationConstraints() const = 0;

    /// The collision spheres, in the cloth's frame (at most 32).
    virtual void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) = 0;
    virtual PxU32 getNbCollisionSpheres() const = 0;
    /// A tapered capsule between two of the spheres (at most 32).
    virtual void addCollisionCapsule(PxU32 first, PxU32 second) = 0;
    virtual void removeCollisionCapsule(PxU32 index) = 0;
    virtual PxU32 getNbCollisionCapsules() const = 0;
    /// Copies the spheres and the capsules' sphere index pairs (either may be null).
    virtual void getCollisionData(PxClothCollisionSphere* spheres, PxU32* capsules) const = 0;

    /// The particles' world box, its extent scaled by inflation about its centre.
    virtual PxBounds3 getWorldBounds(float inflation = 1.01f) const = 0;
    virtual bool isSleeping() const = 0;
    virtual void putToSleep() = 0;
    virtual void wakeUp() = 0;
protected:
    ~PxCloth() override {}
};
} // namespace physx
