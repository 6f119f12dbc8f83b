// Joints of the physics interface: the joint base with its constraint, and the
// revolute, D6, fixed and distance joints with their limit records. Included
// by PxPhysicsAPI.h; implemented over Bullet constraints (see README.md,
// "Joints"). Every getter answers exactly the last value set.
#pragma once

namespace physx
{
class PxPhysics;
class PxRigidActor;

struct PxJointActorIndex { enum Enum { eACTOR0 = 0, eACTOR1 = 1, COUNT = 2 }; };

/// Joint kinds as getConcreteType answers them.
struct PxJointConcreteType { enum Enum { eSPHERICAL = 256, eREVOLUTE = 257, ePRISMATIC = 258, eFIXED = 259, eDISTANCE = 260, eD6 = 261 }; };

struct PxConstraintFlag
{
    enum Enum
    {
        eBROKEN = 1,
        ePROJECT_TO_ACTOR0 = 2,
        ePROJECT_TO_ACTOR1 = 4,
        ePROJECTION = 6,
        eCOLLISION_ENABLED = 8,
        eVISUALIZATION = 32,
        eDISABLE_PREPROCESSING = 128,
    };
};
typedef PxU32 PxConstraintFlags;

/// The solver side of a joint: the force and torque it applied in the last
/// step (world space, on actor 0), and the response threshold.
class PxConstraint
{
public:
    virtual void getForce(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setMinResponseThreshold(float threshold) = 0;
    virtual float getMinResponseThreshold() const = 0;
protected:
    virtual ~PxConstraint() {}
};

/// What every joint limit has: restitution, the speed below which it does not
/// bounce, a spring (stiffness 0: a hard limit) and the distance inside the
/// limit at which it starts to act.
struct PxJointLimitParameters
{
    float restitution = 0.0f;
    float bounceThreshold = 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float contactDistance = 0.0f;
};

/// A distance limit (the D6 joint's linear limit).
struct PxJointLinearLimit : PxJointLimitParameters
{
    float value = PX_MAX_F32;
    PxJointLinearLimit() = default;
    PxJointLinearLimit(float extent, float contactDist) : value(extent) { contactDistance = contactDist; }
};

/// An angle range about one axis, lower below upper (radians).
struct PxJointAngularLimitPair : PxJointLimitParameters
{
    float upper = 1.5707964f;
    float lower = -1.5707964f;
    PxJointAngularLimitPair() = default;
    PxJointAngularLimitPair(float lowerLimit, float upperLimit, float contactDist = 0.0f) : upper(upperLimit), lower(lowerLimit)
    {
        contactDistance = contactDist;
    }
};

/// The swing cone of a D6 joint: half angles about y and z (radians).
struct PxJointLimitCone : PxJointLimitParameters
{
    float yAngle = 1.5707964f;
    float zAngle = 1.5707964f;
    PxJointLimitCone() = default;
    PxJointLimitCone(float y, float z, float contactDist = 0.0f) : yAngle(y), zAngle(z) { contactDistance = contactDist; }
};

/// A constraint between two actors (actor 1 null: the world), each with a
/// local frame. Released by release(); a broken joint stays until released.
class PxJoint
{
public:
    virtual void release() = 0;
    virtual PxU16 getConcreteType() const = 0;
    virtual void setActors(PxRigidActor* actor0, PxRigidActor* actor1) = 0;
    virtual void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const = 0;
    /// A pose that is not finite (or whose rotation is not of unit length) is
    /// refused with an invalid-parameter error.
    virtual void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& localPose) = 0;
    virtual PxTransform getLocalPose(PxJointActorIndex::Enum actor) const = 0;
    virtual void setBreakForce(float force, float torque) = 0;
    virtual void getBreakForce(float& force, float& torque) const = 0;
    virtual void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) = 0;
    virtual void setConstraintFlags(PxConstraintFlags flags) = 0;
    virtual PxConstraintFlags getConstraintFlags() const = 0;
    virtual PxConstraint* getConstraint() const = 0;
    void* userData = nullptr;
protected:
    virtual ~PxJoint() {}
};

struct PxRevoluteJointFlag { enum Enum { eLIMIT_ENABLED = 1, eDRIVE_ENABLED = 2, eDRIVE_FREESPIN = 4 }; };
typedef PxU32 PxRevoluteJointFlags;

/// Turns about the x axis of the two frames.
class PxRevoluteJoint : public PxJoint
{
public:
    virtual void setLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getLimit() const = 0;
    virtual void setDriveVelocity(float velocity) = 0;
    virtual float getDriveVelocity() const = 0;
    virtual void setDriveForceLimit(float limit) = 0;
    virtual float getDriveForceLimit() const = 0;
    virtual void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) = 0;
    virtual void setRevoluteJointFlags(PxRevoluteJointFlags flags) = 0;
    virtual PxRevoluteJointFlags getRevoluteJointFlags() const = 0;
};

struct PxD6Axis { enum Enum { eX = 0, eY = 1, eZ = 2, eTWIST = 3, eSWING1 = 4, eSWING2 = 5, eCOUNT = 6 }; };
struct PxD6Motion { enum Enum { eLOCKED = 0, eLIMITED = 1, eFREE = 2 }; };
struct PxD6Drive { enum Enum { eX = 0, eY = 1, eZ = 2, eSWING = 3, eTWIST = 4, eSLERP = 5, eCOUNT = 6 }; };
struct PxD6JointDriveFlag { enum Enum { eACCELERATION = 1 }; };
typedef PxU32 PxD6JointDriveFlags;

/// A spring-damper drive towards the drive pose and velocity, its force capped.
struct PxD6JointDrive
{
    float stiffness = 0.0f;
    float damping = 0.0f;
    float forceLimit = PX_MAX_F32;
    PxD6JointDriveFlags flags = 0;
    PxD6JointDrive() = default;
    PxD6JointDrive(float driveStiffness, float driveDamping, float driveForceLimit, bool isAcceleration = false)
        : stiffness(driveStiffness), damping(driveDamping), forceLimit(driveForceLimit),
          flags(isAcceleration ? static_cast<PxU32>(PxD6JointDriveFlag::eACCELERATION) : 0u)
    {
    }
};

/// Six axes, each locked, limited or free; twist about x, swing 1 about y and
/// swing 2 about z of the frames.
class PxD6Joint : public PxJoint
{
public:
    virtual void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) = 0;
    virtual PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const = 0;
    virtual void setLinearLimit(const PxJointLinearLimit& limit) = 0;
    virtual PxJointLinearLimit getLinearLimit() const = 0;
    virtual void setTwistLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getTwistLimit() const = 0;
    virtual void setSwingLimit(const PxJointLimitCone& limit) = 0;
    virtual PxJointLimitCone getSwingLimit() const = 0;
    virtual void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) = 0;
    virtual PxD6JointDrive getDrive(PxD6Drive::Enum index) const = 0;
    virtual void setDrivePosition(const PxTransform& pose) = 0;
    virtual PxTransform getDrivePosition() const = 0;
    virtual void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) = 0;
    virtual void getDriveVelocity(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setProjectionLinearTolerance(float tolerance) = 0;
    virtual float getProjectionLinearTolerance() const = 0;
    virtual void setProjectionAngularTolerance(float tolerance) = 0;
    virtual float getProjectionAngularTolerance() const = 0;
};

/// Holds the two frames together.
class PxFixedJoint : public PxJoint
{
};

struct PxDistanceJointFlag { enum Enum { eMAX_DISTANCE_ENABLED = 2, eMIN_DISTANCE_ENABLED = 4, eSPRING_ENABLED = 8 }; };
typedef PxU32 PxDistanceJointFlags;

/// Keeps the distance between the two frame origins between a minimum and a
/// maximum; with the spring, those bounds are soft.
class PxDistanceJoint : public PxJoint
{
public:
    virtual void setMinDistance(float distance) = 0;
    virtual float getMinDistance() const = 0;
    virtual void setMaxDistance(float distance) = 0;
    virtual float getMaxDistance() const = 0;
    virtual void setTolerance(float tolerance) = 0;
    virtual float getTolerance() const = 0;
    virtual void setStiffness(float stiffness) = 0;
    virtual float getStiffness() const = 0;
    virtual void setDamping(float damping) = 0;
    virtual float getDamping() const = 0;
    virtual void setDistanceJointFlags(PxDistanceJointFlags flags) = 0;
    virtual void setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value) = 0;
    virtual PxDistanceJointFlags getDistanceJointFlags() const = 0;
};

/// Each makes a joint between actor0 and actor1 (either may be null, the
/// world, but not both) with the two local frames; null and an
/// invalid-parameter error for two null actors, the same actor twice, or a
/// pose that is not valid.
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0, PxRigidActor* actor1,
                           const PxTransform& localFrame1);
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                 PxRigidActor* actor1, const PxTransform& localFrame1);
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
} // namespace physx
