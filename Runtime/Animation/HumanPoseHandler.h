#pragma once

// Reading and writing the humanoid pose of a transform hierarchy without an
// Animator: GetHumanPose measures the transforms as a body position, a body
// rotation and muscle values of a humanoid avatar; SetHumanPose turns such
// values back into the transforms' local positions and rotations.

#include <cstdint>

#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/UserList.h"

class Avatar;
class Transform;
namespace math
{
struct trsX;
}
namespace kinetra
{
namespace animation
{
struct AvatarConstant;
}
namespace skeleton
{
template<class T>
struct SkeletonPoseT;
}
}
namespace OrvelEngine
{
namespace Animation
{
struct AvatarBindingConstant;
}
}

class HumanPoseHandler
{
public:
    /// Muscle values exchanged: the 52 body degrees of freedom, then the first
    /// four of the left and of the right hand.
    static const int kMuscleCount = 60;

    /// A handler of a humanoid avatar with a constant and a root; with
    /// anything else it answers false to both operations.
    HumanPoseHandler(Avatar* avatar, Transform* root);
    virtual ~HumanPoseHandler();
    HumanPoseHandler(const HumanPoseHandler&) = delete;
    HumanPoseHandler& operator=(const HumanPoseHandler&) = delete;

    /// The pose of the hierarchy; false (outputs untouched) when the handler
    /// has no usable avatar (never had one, or it was changed or destroyed).
    bool GetHumanPose(Vector3f& bodyPosition, Quaternionf& bodyRotation, float* muscles);
    /// Poses the hierarchy below the root (never the root itself); false as above.
    bool SetHumanPose(const Vector3f& bodyPosition, const Quaternionf& bodyRotation, const float* muscles);

    bool IsBound() const { return m_AvatarConstant != nullptr; }

private:
    /// Whether the avatar still holds the constant the bindings were made for;
    /// when it does not, the bindings and the constant are dropped.
    bool CheckAvatar();
    void Release();

    kinetra::memory::KinetraAllocator m_Allocator;
    const kinetra::animation::AvatarConstant* m_AvatarConstant;
    Transform* m_Root;
    OrvelEngine::Animation::AvatarBindingConstant* m_AvatarBindingConstant;
    kinetra::skeleton::SkeletonPoseT<math::trsX>* m_SkeletonPose;
    kinetra::skeleton::SkeletonPoseT<math::trsX>* m_GlobalPose;
    kinetra::skeleton::SkeletonPoseT<math::trsX>* m_HumanPoses[5];
    /// Joined to the avatar's users: an avatar being destroyed takes it out.
    UserListNode m_AvatarUser;
    int m_AvatarInstanceID;
    uint32_t m_AvatarNodeCount;
    uint32_t m_HumanNodeCount;
};
