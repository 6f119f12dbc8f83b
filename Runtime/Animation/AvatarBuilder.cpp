/*
 * Turns a GameObject hierarchy and a HumanDescription into the constant an Avatar holds, and
 * compares a built avatar's stored pose with live transforms. The hierarchy is first flattened
 * into a list of named transforms, parents before children. That list is the shared index space:
 * position i in it is node i of the avatar skeleton, its poses and its name identifiers.
 * GenerateAvatarMap fills and validates the list, then BuildAvatar derives skeleton, poses and
 * either a root motion chain or a human from it, and hands the result to Avatar::SetAsset. Errors
 * travel as text, with an empty string meaning success. Description entries are tied to transforms
 * by plain name, while parent links are resolved by pointer.
 */
#include "Runtime/Animation/AvatarBuilder.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Hand.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformPath.h"

using namespace kinetra;
using Orvel::GameObject;

namespace
{
typedef AvatarBuilder::NamedTransforms BuilderTransforms;

// Linear search by exact name, where the first match wins. The pointer aims into
// description.m_HumanBones, so it lasts only while that vector is left unchanged.
const HumanBone* FindHumanBone(const HumanDescription& description, const OrvelStr& humanName)
{
    for (const HumanBone& bone : description.m_HumanBones)
    {
        if (bone.m_HumanName == humanName)
            return &bone;
    }
    return nullptr;
}

/// The first listed entry of that name; -1 when none.
int FindBone(const BuilderTransforms& transforms, const OrvelStr& name)
{
    for (size_t i = 0; i < transforms.size(); ++i)
    {
        if (transforms[i].name == name)
            return (int)i;
    }
    return -1;
}

// Compares pointers, so transforms that share a name stay distinct. Looking up the null parent of
// a top transform gives -1, which BuildAvatar stores directly as "no parent".
int FindListedTransform(const BuilderTransforms& transforms, const Transform* transform)
{
    for (size_t i = 0; i < transforms.size(); ++i)
    {
        if (transforms[i].transform == transform)
            return (int)i;
    }
    return -1;
}

// An empty list means no filter, so each name passes. Callers that want everything hand over
// Names().
bool NameIsListed(const AvatarBuilder::Names& names, const OrvelStr& name)
{
    if (names.empty())
        return true;
    for (const OrvelStr& listed : names)
    {
        if (listed == name)
            return true;
    }
    return false;
}

// The format must hold exactly as many %s as there are strings passed, here one; the overloads
// below take two and three.
OrvelStr BuilderMessage(const char* format, const OrvelStr& a)
{
    return OrvelStr(Format(format, a.c_str()).c_str());
}

OrvelStr BuilderMessage(const char* format, const OrvelStr& a, const OrvelStr& b)
{
    return OrvelStr(Format(format, a.c_str(), b.c_str()).c_str());
}

OrvelStr BuilderMessage(const char* format, const OrvelStr& a, const OrvelStr& b, const OrvelStr& c)
{
    return OrvelStr(Format(format, a.c_str(), b.c_str(), c.c_str()).c_str());
}

// Null gives an empty name, so messages can be put together without a check at the call.
OrvelStr TransformName(const Transform* transform)
{
    return transform != nullptr ? OrvelStr(transform->GetName()) : OrvelStr();
}

// The fourth component is padding: 0 for the translation and 1 for the scale. SkeletonBoneTrsX
// fills it the same way, so poses from both sources can be mixed in one array.
math::trsX LocalTrsX(const Transform& transform)
{
    const Vector3f& t = transform.GetLocalPosition();
    const Quaternionf& q = transform.GetLocalRotation();
    const Vector3f& s = transform.GetLocalScale();
    return math::trsX(math::_float4(t.x, t.y, t.z, 0), math::_float4(q.x, q.y, q.z, q.w),
                      math::_float4(s.x, s.y, s.z, 1));
}

math::trsX SkeletonBoneTrsX(const SkeletonBone& bone)
{
    return math::trsX(math::_float4(bone.m_Position.x, bone.m_Position.y, bone.m_Position.z, 0),
                      math::_float4(bone.m_Rotation.x, bone.m_Rotation.y, bone.m_Rotation.z, bone.m_Rotation.w),
                      math::_float4(bone.m_Scale.x, bone.m_Scale.y, bone.m_Scale.z, 1));
}

// "Root/Spine/Head" gives "Head"; a path without a slash is returned whole.
OrvelStr LastPathComponent(const OrvelStr& path)
{
    const size_t slash = path.rfind('/');
    return slash == OrvelStr::npos ? path : path.substr(slash + 1);
}

/// Maps every entry named like the human bone of each of count trait bones.
template<class GetName>
int MapTraitBones(const HumanDescription& description, const BuilderTransforms& transforms, int count, GetName name,
                  std::vector<int>& table)
{
    // The table needs one slot per transform, set to -1 beforehand. The result counts transforms,
    // not trait bones: two transforms sharing the mapped name give 2, while a transform claimed by
    // two trait bones counts once and keeps the later one.
    int mapped = 0;
    for (int bone = 0; bone < count; ++bone)
    {
        const HumanBone* human = FindHumanBone(description, name(bone));
        if (human == nullptr)
            continue;
        for (size_t i = 0; i < transforms.size(); ++i)
        {
            if (transforms[i].name == human->m_BoneName)
            {
                if (table[i] == -1)
                    ++mapped;
                table[i] = bone;
            }
        }
    }
    return mapped;
}

// Writes a limit in degrees over the one in the node's axes record, in radians: 90 becomes about
// 1.5708. An unmodified limit, a node outside the skeleton or a node without axes leaves the
// record as it is, so callers may pass an unresolved bone index of -1.
void ApplyBuilderLimit(const SkeletonBoneLimit& limit, skeleton::Skeleton* skeleton, int32_t node)
{
    if (!limit.m_Modified || node < 0 || (uint32_t)node >= skeleton->m_Count)
        return;
    const int32_t axes = skeleton->m_Node[node].m_AxesId;
    if (axes < 0 || (uint32_t)axes >= skeleton->m_AxesCount)
        return;
    const float toRadians = 0.017453292f;
    math::Limit& target = skeleton->m_AxesArray[axes].m_Limit;
    target.m_Min = math::_float4(limit.m_Min.x * toRadians, limit.m_Min.y * toRadians, limit.m_Min.z * toRadians, 0);
    target.m_Max = math::_float4(limit.m_Max.x * toRadians, limit.m_Max.y * toRadians, limit.m_Max.z * toRadians, 0);
}

/// The arcsine approximation of the pose comparison, odd in x.
float TPoseArcSin(float x)
{
    // The formula works on the magnitude and the sign is put back at the end. The clamp under the
    // root keeps an input slightly above 1 from giving NaN.
    const float a = std::fabs(x);
    // At 1 the root vanishes and the result is a quarter turn. At 0 it is not quite zero but
    // 1.5707964 - 1.57046 = 0.0003364, which matters for the rotation tolerance in TPoseMatch.
    const float r = 1.5707964f - std::sqrt(std::max(0.0f, 1.0f - a)) * (1.57046f - 0.202755f * a + 0.0472596f * a * a);
    return x < 0.0f ? -r : r;
}
}

// Starts the recursion with the path of transform calculated against its topmost ancestor. Entries
// are appended, so a caller that wants a fresh list must clear it first.
void AvatarBuilder::GetAllChildren(Transform& transform, NamedTransforms& transforms, const Names& names)
{
    OrvelStr path(CalculateTransformPath(transform, transform.GetRoot()).c_str());
    GetAllChildren(transform, path, transforms, names);
}

// Visits depth first and adds a transform before its children. BuildAvatar depends on this order:
// a parent's index is lower than its child's, and the starting transform, when listed, comes
// first.
void AvatarBuilder::GetAllChildren(Transform& transform, OrvelStr& path, NamedTransforms& transforms,
                                   const Names& names)
{
    const OrvelStr name(transform.GetName());
    if (NameIsListed(names, name))
        transforms.push_back(NamedTransform{name, path, &transform});
    // The children are visited even when this transform was filtered out, so a listed bone below
    // an unlisted one is still found. Validation later decides whether such a gap is acceptable.
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        // One path string serves the whole recursion. With path "A", the child B sees "A/B", and
        // cutting back to length 1 restores "A" for the next sibling.
        const size_t length = path.size();
        AppendTransformPath(path, child.GetName());
        GetAllChildren(child, path, transforms, names);
        path.resize(length);
    }
}

// Appends the ancestors from the topmost down, then transform itself on request. Paths are
// calculated against the topmost ancestor, or against transform when it has no parent.
void AvatarBuilder::GetAllParent(Transform& transform, NamedTransforms& transforms, const Names& names,
                                 bool includeSelf)
{
    std::vector<Transform*> chain;
    for (Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
        chain.push_back(parent);
    const Transform* top = chain.empty() ? &transform : chain.back();
    // The chain was gathered nearest parent first, so it is read backwards to put parents before
    // children. The decrement sits in the condition because i is unsigned and could not drop below
    // zero.
    for (size_t i = chain.size(); i-- > 0;)
    {
        const OrvelStr name(chain[i]->GetName());
        if (NameIsListed(names, name))
            transforms.push_back(NamedTransform{name, OrvelStr(CalculateTransformPath(*chain[i], top).c_str()), chain[i]});
    }
    const OrvelStr name(transform.GetName());
    if (includeSelf && NameIsListed(names, name))
        transforms.push_back(NamedTransform{name, OrvelStr(CalculateTransformPath(transform, top).c_str()), &transform});
}

// Resolves trait bone 0 through the description to a listed transform. Null means either that the
// description does not name the bone or that no listed transform carries the name.
Transform* AvatarBuilder::GetHipsNode(const HumanDescription& description, const NamedTransforms& transforms)
{
    const HumanBone* hips = FindHumanBone(description, HumanTrait::Body::GetBoneName(0));
    if (hips == nullptr)
        return nullptr;
    const int index = FindBone(transforms, hips->m_BoneName);
    return index >= 0 ? transforms[(size_t)index].transform : nullptr;
}

Transform* AvatarBuilder::GetRootMotionNode(const HumanDescription& description, const NamedTransforms& transforms)
{
    const int index = FindBone(transforms, description.m_RootMotionBoneName);
    return index >= 0 ? transforms[(size_t)index].transform : nullptr;
}

// Goes from bone index to trait name, to description entry, to transform name, to list entry. A
// miss at any step gives null, which callers read as "bone not mapped". When transforms share a
// name, the first listed one is taken.
Transform* AvatarBuilder::GetTransform(int bone, const HumanDescription& description,
                                       const NamedTransforms& transforms, const Names& boneNames)
{
    if (bone < 0 || (size_t)bone >= boneNames.size())
        return nullptr;
    const HumanBone* human = FindHumanBone(description, boneNames[(size_t)bone]);
    if (human == nullptr)
        return nullptr;
    const int index = FindBone(transforms, human->m_BoneName);
    return index >= 0 ? transforms[(size_t)index].transform : nullptr;
}

// The result counts from first, not from the start of the list. A search begun at the second entry
// needs 1 added to get back to a list index.
int AvatarBuilder::GetIndexFromBoneName(NamedTransforms::const_iterator first, NamedTransforms::const_iterator last,
                                        const OrvelStr& name)
{
    for (NamedTransforms::const_iterator it = first; it != last; ++it)
    {
        if (it->name == name)
            return (int)(it - first);
    }
    return -1;
}

// Checks the description alone, before any hierarchy is read: required bones present, then no
// human bone given twice, then no transform used twice. The message is written only on failure and
// names the first problem found.
bool AvatarBuilder::IsValidHumanDescription(const HumanDescription& description, OrvelStr& message)
{
    for (int bone = 0; bone < HumanTrait::Body::GetBoneCount(); ++bone)
    {
        if (!HumanTrait::RequiredBone(bone))
            continue;
        const OrvelStr name = HumanTrait::Body::GetBoneName(bone);
        if (FindHumanBone(description, name) == nullptr)
        {
            message = BuilderMessage("Required human bone '%s' not found", name);
            return false;
        }
    }
    const std::vector<HumanBone>& bones = description.m_HumanBones;
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].m_BoneName.empty())
            continue;
        // Starting at i + 1 tests each pair once and never an entry against itself.
        for (size_t j = i + 1; j < bones.size(); ++j)
        {
            if (bones[j].m_HumanName == bones[i].m_HumanName)
            {
                message = BuilderMessage("Found duplicate human bone '%s' with transform '%s' and '%s'",
                                         bones[i].m_HumanName, bones[j].m_BoneName, bones[i].m_BoneName);
                return false;
            }
        }
    }
    for (size_t i = 0; i < bones.size(); ++i)
    {
        // Unassigned entries have an empty transform name; without this skip two of them would be
        // reported as sharing a transform.
        if (bones[i].m_BoneName.empty())
            continue;
        for (size_t j = i + 1; j < bones.size(); ++j)
        {
            if (bones[j].m_BoneName == bones[i].m_BoneName)
            {
                message = BuilderMessage("Found duplicate transform '%s' for human bone '%s' and '%s'",
                                         bones[i].m_BoneName, bones[j].m_HumanName, bones[i].m_HumanName);
                return false;
            }
        }
    }
    return true;
}

// Checks the description against the listed transforms: required bones exist, the hips have a
// listed parent, mapped bones follow the trait hierarchy, and the list has no gaps. The order
// matters for the message, since the first failure ends the check.
bool AvatarBuilder::IsValidHuman(const HumanDescription& description, const NamedTransforms& transforms,
                                 const Transform& root, OrvelStr& message)
{
    for (int bone = 0; bone < HumanTrait::Body::GetBoneCount(); ++bone)
    {
        if (!HumanTrait::RequiredBone(bone))
            continue;
        const OrvelStr name = HumanTrait::Body::GetBoneName(bone);
        const HumanBone* human = FindHumanBone(description, name);
        if (human == nullptr)
        {
            message = BuilderMessage("Required human bone '%s' not found", name);
            return false;
        }
        if (FindBone(transforms, human->m_BoneName) < 0)
        {
            message = BuilderMessage("Transform '%s' for human bone '%s' not found", human->m_BoneName, name);
            return false;
        }
    }

    const Names boneNames = HumanTrait::GetBoneName();
    // BuildAvatar makes the hips' parent node 0 of the human skeleton, so that parent has to exist
    // and be in the list.
    if (Transform* hips = GetTransform(0, description, transforms, boneNames))
    {
        const Transform* parent = hips->GetParent();
        if (parent == nullptr)
        {
            message = BuilderMessage("Hips bone '%s' must have a parent", TransformName(hips));
            return false;
        }
        if (FindBone(transforms, TransformName(parent)) < 0)
        {
            message = BuilderMessage("Hips bone parent '%s' must be included in the HumanDescription Skeleton",
                                     TransformName(parent));
            return false;
        }
    }

    for (int bone = 0; bone < (int)boneNames.size(); ++bone)
    {
        Transform* transform = GetTransform(bone, description, transforms, boneNames);
        if (transform == nullptr)
            continue;
        // Optional bones may be unmapped, so the walk climbs past them to the nearest required
        // trait parent. If bone 9 has optional parent 8, whose parent 7 is required, the transform
        // of 9 is tested against that of 7. A bone with no required parent above it is not tested.
        int required = HumanTrait::GetParent(bone);
        while (required != -1 && !HumanTrait::RequiredBone(required))
            required = HumanTrait::GetParent(required);
        if (required == -1)
            continue;
        Transform* ancestor = GetTransform(required, description, transforms, boneNames);
        // The same transform is accepted too; what fails is a bone whose transform lies outside
        // the branch of its required parent.
        if (ancestor != nullptr && !IsChildOrSameTransform(transform, ancestor))
        {
            message = BuilderMessage("Transform '%s' is not an ancestor of '%s'", TransformName(ancestor),
                                     TransformName(transform));
            return false;
        }
    }

    // Parent indices come from this list, so an entry whose parent was filtered out would become a
    // second root with parent -1. The root and its direct children are exempt here because
    // GenerateAvatarMap has already required the root as first entry when a filter is in use.
    for (const NamedTransform& entry : transforms)
    {
        const Transform* parent = entry.transform->GetParent();
        if (entry.transform == &root || parent == nullptr || parent == &root)
            continue;
        if (FindListedTransform(transforms, parent) < 0)
        {
            message = BuilderMessage("Transform '%s' parent '%s' must be included in the HumanDescription Skeleton",
                                     entry.name, TransformName(parent));
            return false;
        }
    }
    return true;
}

// Fills transforms with the nodes that will form the skeleton and returns an empty string, or
// returns the first error. The list is cleared only after the description and lookup checks, so an
// early error leaves the caller's list as it was.
OrvelStr AvatarBuilder::GenerateAvatarMap(const GameObject& root, NamedTransforms& transforms,
                                          const HumanDescription& description, AvatarType type,
                                          bool useSkeletonFilter)
{
    OrvelStr message;
    if (type == kHumanoid && !IsValidHumanDescription(description, message))
        return message;
    Transform& rootTransform = root.GetComponentTransform();

    // An unfiltered list is built first, so a hips or root motion transform that is absent from
    // the hierarchy is reported as such, and not confused with one that the skeleton filter leaves
    // out.
    NamedTransforms all;
    GetAllChildren(rootTransform, all, Names());
    if (type == kHumanoid && GetHipsNode(description, all) == nullptr)
    {
        const OrvelStr hipsName = HumanTrait::Body::GetBoneName(0);
        const HumanBone* hips = FindHumanBone(description, hipsName);
        return BuilderMessage("Transform '%s' for human bone '%s' not found",
                              hips != nullptr ? hips->m_BoneName : OrvelStr(), hipsName);
    }
    if (type == kGeneric && !description.m_RootMotionBoneName.empty() && GetRootMotionNode(description, all) == nullptr)
        return BuilderMessage("Cannot find root motion transform '%s'", description.m_RootMotionBoneName);

    // If filtering is asked for but the description lists no skeleton bones, the filter stays
    // empty and therefore lets all transforms through.
    Names filter;
    if (useSkeletonFilter)
    {
        for (const SkeletonBone& bone : description.m_SkeletonBones)
            filter.push_back(bone.m_Name);
    }
    transforms.clear();
    GetAllChildren(rootTransform, transforms, filter);
    // A filtered skeleton must keep the root as its first node, else it would
    // have several roots.
    if (type == kHumanoid && !filter.empty() && (transforms.empty() || transforms[0].transform != &rootTransform))
        return BuilderMessage("Root transform '%s' must be included in the HumanDescription Skeleton",
                              OrvelStr(root.GetName()));
    // Runs on the filtered list, since that is what becomes the skeleton; a required bone dropped
    // by the filter fails here.
    if (type == kHumanoid && !IsValidHuman(description, transforms, rootTransform, message))
        return message;
    return OrvelStr();
}

// Builds everything in a local allocator and touches the avatar only in the final SetAsset, so a
// failed mapping leaves the avatar unchanged. The unnamed bool has no effect. The returned text is
// empty on success, otherwise it carries the root's name and the mapping error.
OrvelStr AvatarBuilder::BuildAvatar(Avatar& avatar, const GameObject& root, bool, const HumanDescription& description,
                                    Options options)
{
    NamedTransforms transforms;
    const OrvelStr mapMessage =
        GenerateAvatarMap(root, transforms, description, options.avatarType, options.useSkeletonFilter);
    if (!mapMessage.empty())
        return BuilderMessage("AvatarBuilder '%s': %s", OrvelStr(root.GetName()), mapMessage);

    // Scratch memory for the skeletons, poses, human and constant below. None of these pointers
    // may be used after the Reset at the end.
    memory::ChainedAllocator alloc(30720);
    Avatar::TOSMap tos;
    const int32_t count = (int32_t)transforms.size();

    skeleton::Skeleton* skel = skeleton::CreateSkeleton(count, 0, alloc);
    for (int32_t i = 0; i < count; ++i)
    {
        // The starting transform's parent is not in the list, so its node gets -1. The other
        // parents stand earlier in the list than their children.
        skel->m_Node[i].m_ParentId = FindListedTransform(transforms, transforms[(size_t)i].transform->GetParent());
        skel->m_Node[i].m_AxesId = -1;
        skel->m_ID[i] = ProccessString(tos, transforms[(size_t)i].path);
    }

    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose<math::trsX>(skel, alloc);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose<math::trsX>(skel, alloc);
    uint32_t* nameIDs = alloc.AllocateArray<uint32_t>((uint32_t)count);
    for (int32_t i = 0; i < count; ++i)
    {
        const OrvelStr& path = transforms[(size_t)i].path;
        // Hashes the bare name, unlike m_ID, which comes from the whole path. Two nodes with the
        // same name in different branches therefore share a name identifier. An empty path gets 0.
        nameIDs[i] = path.empty() ? 0u : processCRC32(LastPathComponent(path).c_str());
        // This is the base pose. Without readTransform it starts from default transforms, and the
        // description's skeleton bones then overwrite the nodes they name.
        pose->m_X[i] = options.readTransform ? LocalTrsX(*transforms[(size_t)i].transform) : math::trsX();
    }
    const std::vector<SkeletonBone>& bones = description.m_SkeletonBones;
    for (size_t k = 0; k < bones.size() && count > 0; ++k)
    {
        // The first skeleton bone is matched against node 0 alone and the rest against the nodes
        // after it. A deeper transform that shares the root's name thus cannot take the root's
        // pose, nor the reverse.
        if (k == 0)
        {
            if (bones[0].m_Name == transforms[0].name)
                pose->m_X[0] = SkeletonBoneTrsX(bones[0]);
            continue;
        }
        const int found = GetIndexFromBoneName(transforms.begin() + 1, transforms.end(), bones[k].m_Name);
        // The search began at the second transform, so a result of 0 means node 1.
        if (found >= 0)
            pose->m_X[found + 1] = SkeletonBoneTrsX(bones[k]);
    }
    // Has to follow the overrides above: the root motion transform and the human's axes are taken
    // from this global pose.
    skeleton::SkeletonPoseComputeGlobal(skel, pose, global);
    // Read from the live transforms whatever readTransform says, and without the description's
    // overrides, so it can differ from pose.
    skeleton::SkeletonPose* defaultPose = skeleton::CreateSkeletonPose<math::trsX>(skel, alloc);
    for (int32_t i = 0; i < count; ++i)
        defaultPose->m_X[i] = LocalTrsX(*transforms[(size_t)i].transform);

    math::trsX rootMotionX;
    skeleton::Skeleton* rootMotionSkeleton = nullptr;
    int32_t rootMotionIndex = -1;
    human::Human* human = nullptr;

    if (options.avatarType != kHumanoid)
    {
        // An unresolved name leaves the index at -1 and the skeleton null, and the avatar is built
        // without root motion data.
        const int r = FindBone(transforms, description.m_RootMotionBoneName);
        if (r >= 0)
        {
            rootMotionIndex = r;
            rootMotionX = global->m_X[r];
            std::vector<int32_t> chain;
            for (int32_t node = r; node != -1; node = skel->m_Node[node].m_ParentId)
            {
                chain.push_back(node);
                if (node == 0)
                    break;
            }
            rootMotionSkeleton = skeleton::CreateSkeleton((int32_t)chain.size(), 0, alloc);
            // The chain was collected from the motion node upwards and is stored reversed. For
            // node 5 with parents 2 and 0, chain is {5, 2, 0}; the skeleton holds 0, 2, 5 with
            // parents -1, 0, 1.
            for (size_t k = 0; k < chain.size(); ++k)
            {
                const int32_t node = chain[chain.size() - 1 - k];
                rootMotionSkeleton->m_ID[k] = skel->m_ID[node];
                rootMotionSkeleton->m_Node[k].m_ParentId = (int32_t)k - 1;
                rootMotionSkeleton->m_Node[k].m_AxesId = -1;
            }
        }
    }
    else
    {
        // One slot per transform, holding the trait bone it stands for in that group or -1. The
        // three tables are separate because body and finger bones are numbered independently, each
        // from 0.
        std::vector<int> body((size_t)count, -1), left((size_t)count, -1), right((size_t)count, -1);
        MapTraitBones(description, transforms, HumanTrait::Body::GetBoneCount(), HumanTrait::Body::GetBoneName, body);
        const int leftMapped =
            MapTraitBones(description, transforms, HumanTrait::LeftFinger::GetBoneCount(),
                          HumanTrait::LeftFinger::GetBoneName, left);
        const int rightMapped =
            MapTraitBones(description, transforms, HumanTrait::RightFinger::GetBoneCount(),
                          HumanTrait::RightFinger::GetBoneName, right);
        int hipsNode = -1;
        std::vector<bool> mapped((size_t)count, false), selected((size_t)count, false);
        int mappedCount = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            if (body[(size_t)i] == 0)
                hipsNode = i;
            mapped[(size_t)i] = body[(size_t)i] != -1 || left[(size_t)i] != -1 || right[(size_t)i] != -1;
            mappedCount += mapped[(size_t)i] ? 1 : 0;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (!mapped[(size_t)i])
                continue;
            // A mapped transform joins the human along with the unmapped ones between it and the
            // hips, which keeps the parent chain unbroken. With hips at 3 and a mapped node 7
            // whose parents run 6, 5, 3, nodes 6 and 5 are selected as well. The walk stops before
            // node 0.
            selected[(size_t)i] = true;
            // The chain ends at the hips: nothing above the hips joins the human.
            if (i == hipsNode)
                continue;
            for (int32_t p = skel->m_Node[i].m_ParentId; p > 0 && p != hipsNode; p = skel->m_Node[p].m_ParentId)
                selected[(size_t)p] = true;
        }
        int selectedCount = 0;
        for (bool s : selected)
            selectedCount += s ? 1 : 0;

        // One extra node is reserved in front for the hips' parent. Axes records are counted by
        // mapped transforms, since in-between nodes get none.
        skeleton::Skeleton* humanSkeleton = skeleton::CreateSkeleton(1 + selectedCount, mappedCount, alloc);
        const int32_t hipsParent = hipsNode >= 0 ? skel->m_Node[hipsNode].m_ParentId : -1;
        // Has to be set before the loop below, because the hips find their parent by searching for
        // this identifier.
        humanSkeleton->m_ID[0] = hipsParent >= 0 ? skel->m_ID[hipsParent] : 0u;
        humanSkeleton->m_Node[0].m_ParentId = -1;
        humanSkeleton->m_Node[0].m_AxesId = -1;
        int32_t next = 1, axes = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            if (!selected[(size_t)i])
                continue;
            humanSkeleton->m_ID[next] = skel->m_ID[i];
            const int32_t parent = skel->m_Node[i].m_ParentId;
            // Searches a skeleton that is still being filled. It works because transforms are
            // taken in list order, so a selected parent already has its identifier in place.
            humanSkeleton->m_Node[next].m_ParentId =
                parent >= 0 ? skeleton::SkeletonFindNode(humanSkeleton, skel->m_ID[parent]) : -1;
            // Axes records are handed out in node order. With nodes 1 and 3 mapped and 2 in
            // between, they get 0, 1 and -1 respectively, and the last number used matches the
            // mappedCount passed to CreateSkeleton.
            humanSkeleton->m_Node[next].m_AxesId = mapped[(size_t)i] ? axes++ : -1;
            ++next;
        }

        skeleton::SkeletonPose* humanPose = skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, alloc);
        skeleton::SkeletonPose* humanGlobal = skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, alloc);
        human = human::CreateHuman(humanSkeleton, humanPose, 0, (uint32_t)mappedCount, alloc);
        hand::Hand* leftHand = nullptr;
        hand::Hand* rightHand = nullptr;
        // A hand exists only if at least one of its fingers is mapped; otherwise the pointer stays
        // null and the later hand steps are skipped.
        if (leftMapped > 0)
        {
            leftHand = hand::CreateHand(alloc);
            human->m_LeftHand = leftHand;
            human->m_HasLeftHand = true;
        }
        if (rightMapped > 0)
        {
            rightHand = hand::CreateHand(alloc);
            human->m_RightHand = rightHand;
            human->m_HasRightHand = true;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (!mapped[(size_t)i])
                continue;
            // Trait tables index the transform list, while the human stores indices into its own
            // smaller skeleton. The shared path identifier translates between the two.
            const int32_t node = skeleton::SkeletonFindNode(humanSkeleton, skel->m_ID[i]);
            if (body[(size_t)i] != -1)
                human->m_HumanBoneIndex[body[(size_t)i]] = node;
            if (left[(size_t)i] != -1 && leftHand != nullptr)
                leftHand->m_HandBoneIndex[left[(size_t)i]] = node;
            if (right[(size_t)i] != -1 && rightHand != nullptr)
                rightHand->m_HandBoneIndex[right[(size_t)i]] = node;
        }

        human->m_ArmTwist = description.m_ArmTwist;
        human->m_ForeArmTwist = description.m_ForeArmTwist;
        human->m_UpperLegTwist = description.m_UpperLegTwist;
        human->m_LegTwist = description.m_LegTwist;
        human->m_ArmStretch = description.m_ArmStretch;
        human->m_LegStretch = description.m_LegStretch;
        human->m_FeetSpacing = description.m_FeetSpacing;
        human->m_HasTDoF = description.m_HasTDoF;

        skeleton::SkeletonPoseCopy(skel, global, humanSkeleton, humanGlobal);
        // Replaces the hips' parent with a default transform after the copy, which would overwrite
        // it, and before the setup calls that read this pose. The parent's own placement in the
        // hierarchy therefore does not enter them.
        humanGlobal->m_X[0] = math::trsX();
        human::HumanAdjustMass(human);
        human::HumanSetupAxes(human, humanGlobal);
        human::HumanSetupCollider(human, humanGlobal);
        if (leftHand != nullptr)
            hand::HandSetupAxes(leftHand, humanGlobal, humanSkeleton, true);
        if (rightHand != nullptr)
            hand::HandSetupAxes(rightHand, humanGlobal, humanSkeleton, false);

        // Limits are applied after the axes setup, so a modified limit from the description is the
        // last value this method writes to the record.
        for (int bone = 0; bone < HumanTrait::Body::GetBoneCount(); ++bone)
        {
            if (const HumanBone* humanBone = FindHumanBone(description, HumanTrait::Body::GetBoneName(bone)))
                ApplyBuilderLimit(humanBone->m_Limit, humanSkeleton, human->m_HumanBoneIndex[bone]);
        }
        // One loop serves both hands with the left hand's bone count as bound, so the two finger
        // lists must stay equal in length.
        for (int finger = 0; finger < HumanTrait::LeftFinger::GetBoneCount(); ++finger)
        {
            if (leftHand != nullptr)
            {
                if (const HumanBone* humanBone =
                        FindHumanBone(description, HumanTrait::LeftFinger::GetBoneName(finger)))
                    ApplyBuilderLimit(humanBone->m_Limit, humanSkeleton, leftHand->m_HandBoneIndex[finger]);
            }
            if (rightHand != nullptr)
            {
                if (const HumanBone* humanBone =
                        FindHumanBone(description, HumanTrait::RightFinger::GetBoneName(finger)))
                    ApplyBuilderLimit(humanBone->m_Limit, humanSkeleton, rightHand->m_HandBoneIndex[finger]);
            }
        }
    }

    // For a humanoid the root motion skeleton is null and the index -1; for other types human is
    // null.
    animation::AvatarConstant* constant = animation::CreateAvatarConstant(
        skel, pose, defaultPose, human, rootMotionSkeleton, rootMotionIndex, rootMotionX, alloc);
    constant->m_SkeletonNameIDCount = (uint32_t)count;
    constant->m_SkeletonNameIDArray = nameIDs;
    // SetAsset copies the constant into the avatar's own memory, which is why the scratch
    // allocator can be reset right after it and not before.
    avatar.SetAsset(constant, tos);
    alloc.Reset();
    return OrvelStr();
}

// Makes one pass and drops entries that have no listed child and are not named by a human bone.
// Parents come before children, so in a list from GetAllChildren with unmapped A above unmapped B,
// A is kept because B is still listed, then B goes. A second call removes A; the result tells
// whether anything changed.
bool AvatarBuilder::RemoveAllNoneHumanLeaf(NamedTransforms& transforms, const HumanDescription& description)
{
    bool removed = false;
    for (size_t i = 0; i < transforms.size();)
    {
        const Transform* transform = transforms[i].transform;
        bool leaf = true;
        // Children are looked up by name, so a child counts as listed when any entry carries its
        // name.
        for (size_t c = 0; c < transform->GetChildrenCount() && leaf; ++c)
            leaf = FindBone(transforms, OrvelStr(transform->GetChild(c).GetName())) < 0;
        bool human = false;
        for (const HumanBone& bone : description.m_HumanBones)
            human = human || bone.m_BoneName == transforms[i].name;
        if (leaf && !human)
        {
            transforms.erase(transforms.begin() + (ptrdiff_t)i);
            removed = true;
            // The erase moved the next entry into slot i, so the index must not advance.
            continue;
        }
        ++i;
    }
    return removed;
}

// Pairs transforms and pose nodes by position, so the list must be in the skeleton's node order.
// The shorter of the two sets the end, and remaining nodes keep their values.
void AvatarBuilder::ReadFromLocalTransformToSkeletonPose(skeleton::SkeletonPoseT<math::trsX>& pose,
                                                         const NamedTransforms& transforms)
{
    for (size_t i = 0; i < transforms.size() && i < pose.m_Count; ++i)
        pose.m_X[i] = LocalTrsX(*transforms[i].transform);
}

// Compares the human's stored pose with the current local transforms, returning true when both
// agree or there is no human skeleton to compare. The transforms must be in avatar skeleton order.
// Each difference is appended to its report, so existing text in the reports is kept.
bool AvatarBuilder::TPoseMatch(const animation::AvatarConstant& constant, const NamedTransforms& transforms,
                               OrvelStr& positionReport, OrvelStr& rotationReport)
{
    if (constant.m_Human.IsNull())
        return true;
    const human::Human& human = *constant.m_Human;
    if (human.m_Skeleton.IsNull() || human.m_Skeleton->m_Count == 0 || constant.m_AvatarSkeleton.IsNull())
        return true;
    const skeleton::Skeleton* humanSkeleton = human.m_Skeleton.Get();
    const skeleton::Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();

    memory::KinetraAllocator alloc(kMemTempAlloc);
    skeleton::SkeletonPose* avatarPose = skeleton::CreateSkeletonPose<math::trsX>(avatarSkeleton, alloc);
    skeleton::SkeletonPose* humanPose = skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, alloc);
    ReadFromLocalTransformToSkeletonPose(*avatarPose, transforms);
    skeleton::SkeletonPoseCopy(avatarSkeleton, avatarPose, humanSkeleton, humanPose);

    // Marks the human skeleton nodes that stand for a body or finger bone. Those are compared by
    // position alone; unmarked in-between nodes must also keep their rotation.
    std::vector<bool> isBone(humanSkeleton->m_Count, false);
    for (int bone = 0; bone < human::kLastBone; ++bone)
    {
        if (human.m_HumanBoneIndex[bone] >= 0 && (uint32_t)human.m_HumanBoneIndex[bone] < humanSkeleton->m_Count)
            isBone[(size_t)human.m_HumanBoneIndex[bone]] = true;
    }
    for (const hand::Hand* handPointer : {human.m_HasLeftHand ? human.m_LeftHand.GetOrNull() : nullptr,
                                          human.m_HasRightHand ? human.m_RightHand.GetOrNull() : nullptr})
    {
        if (handPointer == nullptr)
            continue;
        for (int32_t index : handPointer->m_HandBoneIndex)
        {
            if (index >= 0 && (uint32_t)index < humanSkeleton->m_Count)
                isBone[(size_t)index] = true;
        }
    }

    const skeleton::SkeletonPose* stored = human.m_SkeletonPose.GetOrNull();
    bool matched = true;
    const int32_t first = human.m_HumanBoneIndex[1];
    // Starts at the node of human bone 1, or at node 1 when that bone is unmapped, so node 0 is
    // never compared. A missing stored pose ends the loop at once and counts as a match.
    for (int32_t node = first >= 0 ? first : 1; stored != nullptr && (uint32_t)node < humanSkeleton->m_Count &&
                                                (uint32_t)node < stored->m_Count;
         ++node)
    {
        const math::trsX& a = stored->m_X[node];
        const math::trsX& b = humanPose->m_X[node];
        // Translates the human node to its transform, purely to name it in the reports. An index
        // that does not resolve leaves the name empty but the comparison still runs.
        int32_t avatarNode = -1;
        if (!constant.m_HumanSkeletonIndexArray.IsNull() && (uint32_t)node < constant.m_HumanSkeletonIndexCount)
            avatarNode = constant.m_HumanSkeletonIndexArray[node];
        const OrvelStr name = avatarNode >= 0 && (size_t)avatarNode < transforms.size()
                                  ? transforms[(size_t)avatarNode].name
                                  : OrvelStr();
        const float dx = a.t.x - b.t.x, dy = a.t.y - b.t.y, dz = a.t.z - b.t.z;
        // Dividing by the human's scale makes the tolerance relative to body size. An offset of
        // 0.002 is 2 mm at scale 1 and fails, but 0.8 mm at scale 2.5 and passes.
        const float position = std::sqrt(dx * dx + dy * dy + dz * dz) / human.m_Scale * 1000.0f;
        if (position > 1.0f)
        {
            positionReport += Format("\t'%s' : position error = %f mm\n", name.c_str(), position).c_str();
            matched = false;
        }
        if (!isBone[(size_t)node])
        {
            // The relative rotation conj(a)·b, normalised; its vector part's
            // length is the sine of half the angle.
            const float ax = -a.q.x, ay = -a.q.y, az = -a.q.z, aw = a.q.w;
            const float rx = aw * b.q.x + ax * b.q.w + ay * b.q.z - az * b.q.y;
            const float ry = aw * b.q.y - ax * b.q.z + ay * b.q.w + az * b.q.x;
            const float rz = aw * b.q.z + ax * b.q.y - ay * b.q.x + az * b.q.w;
            const float rw = aw * b.q.w - ax * b.q.x - ay * b.q.y - az * b.q.z;
            const float length = std::sqrt(rx * rx + ry * ry + rz * rz + rw * rw);
            // Using the length of the vector part drops its sign, so q and -q, which are the same
            // rotation, compare equal. A zero quaternion counts as no rotation instead of dividing
            // by zero.
            const float sine = length > 0.0f ? std::sqrt(rx * rx + ry * ry + rz * rz) / length : 0.0f;
            // Doubles the half angle and converts to degrees: a sine of 0.5 gives about 60.
            const float rotation = 2.0f * TPoseArcSin(std::min(sine, 1.0f)) * 57.29578f;
            // Identical rotations do not give exactly 0 here: the arcsine's 0.0003364 at zero
            // becomes about 0.039 degrees. The tolerance has to stay above that, or matching poses
            // would be reported.
            if (rotation > 0.05f)
            {
                rotationReport += Format("\t'%s' : rotation error = %f deg\n", name.c_str(), rotation).c_str();
                matched = false;
            }
        }
    }
    // The temporary poses are released by hand, in reverse order of creation. An early return
    // added between their creation and this point would have to do the same.
    skeleton::DestroySkeletonPose(humanPose, alloc);
    skeleton::DestroySkeletonPose(avatarPose, alloc);
    return matched;
}
