#pragma once

// The base of the 3D joint components (class 57, abstract): the connected body
// (or the world), anchor, connected anchor, axis, break force and torque, the
// collision and preprocessing switches, and the physics layer joint each
// subclass creates. It builds the two local joint frames from anchor and axis,
// finishes every creation in one common step, releases the layer joint on
// clean-up and reports the joint's forces when it breaks.

#include <limits>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/JointRecords.h"

class Rigidbody;
class Transform;

namespace Orvel
{
/// Frame flags of SetupAxes: rotations, positions, both.
enum JointFrameFlags
{
    kJointFrameRotations = 1,
    kJointFramePositions = 2,
    kJointFrameBoth = 3
};

class Joint : public Component
{
    DECLARE_OBJECT_CLASS(Joint, Orvel::Component)
public:
    Joint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Joint() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool value);
    virtual void SetEnableCollision(bool value);
    /// The world anchor, axis and second axis (the normal) the frames are built from.
    virtual void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    /// Creates or updates the layer joint.
    virtual void Create() = 0;
    /// Rebuilds the frames named by the flags when the game object is active
    /// and the layer joint exists.
    virtual void ApplySetupAxesToDesc(int frameFlags) = 0;

    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetEnablePreprocessing(bool value);
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    /// Stores the body (not the own one: that is an error) and runs Create when active.
    void SetConnectedBody(PPtr<Rigidbody> body);
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }

    /// The layer joint's current force and torque; zero without one.
    virtual void GetCurrentForces(Vector3f& force, Vector3f& torque) const;
    /// Builds and writes the frames the flags name (the layer joint must exist).
    void SetupAxes(int frameFlags);
    /// The connected anchor in world space, refreshing it first with auto-configure.
    Vector3f CalculateGlobalConnectedAnchor(bool autoConfigure);
    /// The step every Create ends with.
    void FinalizeCreate(bool swapBodies);
    /// Releases the layer joint and wakes the bodies.
    void Cleanup();
    /// Puts every layer joint that names old onto replacement instead, its
    /// frames kept: a Rigidbody that re-creates its actor (same pose) calls it,
    /// so that its joints do not stay on the released actor.
    static void MoveJointsToReplacedActor(physx::PxRigidActor* old, physx::PxRigidActor* replacement);

    physx::PxJoint* GetPxJoint() const { return m_Joint; }
    /// The game object's own body (exact class), or null.
    Rigidbody* GetOwnRigidbody() const;
    /// The connected body when it resolves, else null (the world).
    Rigidbody* GetConnectedRigidbody() const;
    /// Wakes both actors of the layer joint.
    void WakeBothActors() const;
    /// True when the game object exists and is active.
    bool IsGameObjectActive() const;

    // The stored pieces the subclasses compose their Transfer from.
    template<class TransferFunction>
    void JointTransferPre(TransferFunction& transfer);
    template<class TransferFunction>
    void JointTransferPreNoAxis(TransferFunction& transfer);
    template<class TransferFunction>
    void JointTransferPost(TransferFunction& transfer);

    physx::PxJoint* m_Joint;
    bool m_AutoConfigureConnectedAnchor;
    Vector3f m_Anchor;
    Vector3f m_ConnectedAnchor;
    Vector3f m_Axis;
    bool m_NeedsSetupAxes;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision;
    bool m_EnablePreprocessing;
    PPtr<Rigidbody> m_ConnectedBody;

private:
    /// In the list of joints that hold a layer joint while m_Joint exists.
    ListNode<Joint> m_LayerJointNode;
};

/// Degrees to radians as the joints convert them: d / 360 * 2 * pi.
inline float JointDegreesToRadians(float degrees)
{
    return degrees / 360.0f * 2.0f * 3.1415927f;
}

/// +infinity as the layer takes it: the largest finite float; anything else unchanged.
inline float ToNovodexInfinity(float value)
{
    return value >= std::numeric_limits<float>::infinity() ? 3.4028235e38f : value;
}

/// Clamps to [low, high]; a NaN stays NaN.
inline float JointClamp(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

/// The rotation whose matrix has the columns x, y and x cross y, normalised.
physx::PxQuat JointFrameRotation(const Vector3f& x, const Vector3f& y);

/// The largest float below the largest finite one: the upper bound of the joints' clamps.
const float kJointClampMaximum = 3.4028233e38f;
} // namespace Orvel
