#pragma once

// Building an Avatar at run time from a live transform hierarchy: a generic
// avatar is a skeleton of the transforms under a game object with an optional
// root-motion node; a humanoid avatar adds the human, mapped from the bones a
// HumanDescription names. The description is checked against the hierarchy
// first; the first problem found is the one message returned.

#include <vector>

#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Core/Strings/OrvelString.h"

class Avatar;
class Transform;
namespace Orvel
{
class GameObject;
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
namespace math
{
struct trsX;
}

enum AvatarType
{
    kGeneric = 2,
    kHumanoid = 3
};

class AvatarBuilder
{
public:
    struct Options
    {
        /// kGeneric or kHumanoid; any other value builds like a generic avatar
        /// without the root-motion check.
        AvatarType avatarType;
        /// Start the skeleton pose from the transforms' current local values.
        bool readTransform;
        /// Keep only the transforms whose names the description's skeleton lists.
        bool useSkeletonFilter;

        Options() : avatarType(kGeneric), readTransform(false), useSkeletonFilter(false) {}
    };

    /// One transform of the hierarchy: its name, its path from the top of its
    /// hierarchy ("" for that top) and the transform.
    struct NamedTransform
    {
        OrvelStr name;
        OrvelStr path;
        Transform* transform;
    };
    typedef std::vector<NamedTransform> NamedTransforms;
    typedef std::vector<OrvelStr> Names;

    /// Builds into avatar: empty on success, else "AvatarBuilder '<root name>':
    /// <message>" with the avatar untouched. The flag is carried for the
    /// script entry points and has no effect.
    static OrvelStr BuildAvatar(Avatar& avatar, const Orvel::GameObject& root, bool unused, const HumanDescription& description,
                                Options options);

    /// The transform list of the build; the first message of a failed check.
    static OrvelStr GenerateAvatarMap(const Orvel::GameObject& root, NamedTransforms& transforms,
                                      const HumanDescription& description, AvatarType type, bool useSkeletonFilter);
    static bool IsValidHumanDescription(const HumanDescription& description, OrvelStr& message);
    static bool IsValidHuman(const HumanDescription& description, const NamedTransforms& transforms,
                             const Transform& root, OrvelStr& message);

    /// Appends the transform and its descendants in depth-first pre-order,
    /// keeping those whose names are listed (all when names is empty).
    static void GetAllChildren(Transform& transform, NamedTransforms& transforms, const Names& names);
    static void GetAllChildren(Transform& transform, OrvelStr& path, NamedTransforms& transforms, const Names& names);
    /// Appends the ancestors of the transform from the top down, and the
    /// transform itself with includeSelf, keeping listed names only.
    static void GetAllParent(Transform& transform, NamedTransforms& transforms, const Names& names, bool includeSelf);

    static Transform* GetHipsNode(const HumanDescription& description, const NamedTransforms& transforms);
    static Transform* GetRootMotionNode(const HumanDescription& description, const NamedTransforms& transforms);
    /// The transform mapped to trait bone index bone (of the 54 names), or null.
    static Transform* GetTransform(int bone, const HumanDescription& description, const NamedTransforms& transforms,
                                   const Names& boneNames);
    /// The index, from first, of the first entry named name in [first, last); -1 when none.
    static int GetIndexFromBoneName(NamedTransforms::const_iterator first, NamedTransforms::const_iterator last,
                                    const OrvelStr& name);

    /// One pass erasing leaves that play no human bone; whether anything was erased.
    static bool RemoveAllNoneHumanLeaf(NamedTransforms& transforms, const HumanDescription& description);
    /// Whether the transforms match the human's stored pose; the report lines
    /// of the bones that do not are appended.
    static bool TPoseMatch(const kinetra::animation::AvatarConstant& constant, const NamedTransforms& transforms,
                           OrvelStr& positionReport, OrvelStr& rotationReport);
    static void ReadFromLocalTransformToSkeletonPose(kinetra::skeleton::SkeletonPoseT<math::trsX>& pose,
                                                     const NamedTransforms& transforms);
};
