#pragma once

// The avatar asset (class 90): one compiled Kinetra avatar constant, kept as
// one relocatable image in the avatar's own chained allocator and shared
// read-only by every Animator that uses it, and the table from skeleton node
// identifiers back to transform paths. It answers the per-bone questions of
// authoring scripts (axis length, rotations, limit signs, the two
// muscle-space conversions) and lets scripts change limits and humanoid
// parameters in place. Users are told of every change with kDidModifyAvatar.

#include <cstdint>
#include <map>

#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"

class MessageIdentifier;

namespace kinetra
{
namespace animation
{
struct AvatarConstant;
}
}
namespace math
{
struct Axes;
}

class Avatar : public NamedObject
{
    DECLARE_OBJECT_CLASS(Avatar, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::map<unsigned int, OrvelStr> TOSMap;

    Avatar(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Avatar() override;

    /// Tells the users the avatar is going away.
    void MainThreadCleanup() override;
    /// Tells the users the avatar changed.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Rebuilds a human node map whose length does not match the human's skeleton.
    void CheckConsistency() override;

    kinetra::animation::AvatarConstant* GetAsset() { return m_Avatar; }
    const kinetra::animation::AvatarConstant* GetAsset() const { return m_Avatar; }
    const TOSMap& GetTOS() const { return m_TOS; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    const kinetra::memory::ChainedAllocator& GetAllocator() const { return m_Allocator; }
    UserList& GetObjectUsers() { return m_ObjectUsers; }

    bool IsValid() const { return m_Avatar != nullptr; }
    bool IsHuman() const;
    bool HasRootMotion() const;
    /// The human's scale for a human avatar, else 1.
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;

    /// Replaces the constant by a copy of the given one (one image in this
    /// avatar's memory) and the table by tos, then tells the users. The caller
    /// keeps the constant it passed.
    void SetAsset(const kinetra::animation::AvatarConstant* constant, const TOSMap& tos);
    void NotifyObjectUsers(const MessageIdentifier& message);
    /// Grows with every change of the constant or the table (a load, SetAsset, a parameter or limit set, a
    /// repair): whatever is built from the avatar is still valid while it stays.
    uint32_t GetChangeCount() const { return m_ChangeCount; }

    /// One humanoid parameter (0 arm twist … 6 feet spacing); nothing for others.
    void SetParameter(int id, float value);
    /// One muscle's limits, in degrees; nothing for a muscle that does not resolve.
    void SetMuscleMinMax(int muscle, float min, float max);
    float GetAxisLength(int bone) const;
    Quaternionf GetPreRotation(int bone) const;
    Quaternionf GetPostRotation(int bone) const;
    /// The swing of a bone rotation relative to its parent, without its roll.
    Quaternionf GetZYPostQ(int bone, const Quaternionf& parentQ, const Quaternionf& q) const;
    /// Muscle values to a rotation in the bone's frame.
    Quaternionf GetZYRoll(int bone, const Vector3f& uvw) const;
    Vector3f GetLimitSign(int bone) const;

private:
    /// The axes record of a human bone, or null when it does not resolve.
    const math::Axes* GetAxes(int bone) const;
    math::Axes* GetAxes(int bone);
    /// Frees the constant; the table stays.
    void ReleaseConstant();
    /// Drops a constant that evaluation could not trust, with one error.
    void DropDamagedConstant();

    kinetra::memory::ChainedAllocator m_Allocator;
    kinetra::animation::AvatarConstant* m_Avatar;
    TOSMap m_TOS;
    uint32_t m_AvatarSize;
    UserList m_ObjectUsers;
    uint32_t m_ChangeCount = 0;
};
