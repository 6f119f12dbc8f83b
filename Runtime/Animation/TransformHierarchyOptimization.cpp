/*
 * Strips the bone transforms out of a skinned character's hierarchy and builds them again from the
 * avatar's skeleton. Optimising detaches the skinned renderers from their bones, records which
 * transforms are no skeleton node, lifts the bones to the avatar root and then destroys what
 * nothing keeps. The order matters, because skeleton membership is tested through path hashes, and
 * a transform's path changes once it is moved. De-optimising goes the other way: it turns skeleton
 * node IDs into paths, recreates and poses the nodes, and only then resolves the meshes' bone
 * hashes to transforms.
 */
#include "Runtime/Animation/TransformHierarchyOptimization.h"

#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformPath.h"

using Orvel::GameObject;

namespace
{
// Each ID has to be paired with the matching T in OptimizationComponents, which casts on the
// strength of the ID alone.
const int kOptimizationTransformClassID = 4;
const int kOptimizationSkinnedMeshClassID = 137;

// The path is taken relative to root, so a transform at root/Hips/Spine is hashed as Hips/Spine;
// the result compares with skeleton node IDs only while the hierarchy still has the skeleton's
// shape.
uint32_t OptimizationPathID(const Transform& transform, const Transform& root)
{
    return kinetra::processCRC32(CalculateTransformPath(transform, &root).c_str());
}

// Appends to result without clearing it. The cast is unchecked, so classID must select components
// that really are of type T.
template<class T>
void OptimizationComponents(GameObject& go, int classID, std::vector<T*>& result)
{
    dynamic_array<Orvel::Component*> components(kMemTempAlloc);
    GetComponentsInChildren(go, true, classID, components);
    for (Orvel::Component* component : components)
        result.push_back(static_cast<T*>(component));
}

bool ListHolds(const dynamic_array<const Transform*>& list, const Transform* transform)
{
    for (const Transform* entry : list)
    {
        if (entry == transform)
            return true;
    }
    return false;
}
}

// The walk ends at the first path the skeleton lacks, since everything below it travels with it:
// for a prop Hips/Sword with a child Gem, only Sword is listed.
void GetNonSkeletonTransformsRecursive(const kinetra::skeleton::Skeleton& skeleton, const Transform& root,
                                       const Transform& transform, dynamic_array<const Transform*>& result)
{
    if (kinetra::skeleton::SkeletonFindNode(&skeleton, OptimizationPathID(transform, root)) == -1)
    {
        result.push_back(&transform);
        return;
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        GetNonSkeletonTransformsRecursive(skeleton, root, transform.GetChild(i), result);
}

// With Hips > Spine > Head and transform = Hips, Spine goes to root first, then the recursion into
// Spine lifts Head. transform itself is not moved and must not be root, because a child moved to
// the parent it already has would not shorten the list and the loop would not end.
void FlattenSkeletonTransformHierarchyRecurse(const dynamic_array<const Transform*>& nonSkeleton, Transform& root,
                                              Transform& transform)
{
    size_t i = 0;
    while (i < transform.GetChildrenCount())
    {
        Transform& child = transform.GetChild(i);
        if (ListHolds(nonSkeleton, &child))
        {
            // Only a child that stays in place advances the index.
            ++i;
            continue;
        }
        // The next child moves into the freed slot: the index stays.
        child.SetParent(&root, Transform::kKeepWorldPose);
        FlattenSkeletonTransformHierarchyRecurse(nonSkeleton, root, child);
    }
}

void RemoveUnnecessaryTransforms(GameObject& go, const HumanDescription* description, const OrvelStr* exposedPaths,
                                 size_t count, bool keepSkinnedBones)
{
    std::vector<Transform*> transforms;
    OptimizationComponents(go, kOptimizationTransformClassID, transforms);
    // Runs parallel to transforms: kept[i] belongs to transforms[i]. Marking is finished before
    // anything is destroyed.
    std::vector<bool> kept(transforms.size(), false);
    auto keep = [&](const Transform* transform) {
        // A null pointer or a transform outside the list matches no entry and is ignored, so
        // callers may pass unresolved bones.
        for (size_t i = 0; i < transforms.size(); ++i)
        {
            if (transforms[i] == transform)
                kept[i] = true;
        }
    };
    for (size_t i = 0; i < transforms.size(); ++i)
    {
        Transform* transform = transforms[i];
        // The Transform counts as one component, so a count of 2 already means the object carries
        // something else.
        if (transform->GetGameObject().GetComponentCount() > 1)
            kept[i] = true;
        if (description == nullptr)
            continue;
        const OrvelStr name(transform->GetName());
        bool human = false;
        for (const HumanBone& bone : description->m_HumanBones)
            human = human || bone.m_BoneName == name;
        // The emptiness test keeps an unset root motion bone name from matching a transform
        // without a name.
        if (human || (!description->m_RootMotionBoneName.empty() && description->m_RootMotionBoneName == name))
            kept[i] = true;
    }
    Transform& own = go.GetComponentTransform();
    for (size_t e = 0; e < count && exposedPaths != nullptr; ++e)
    {
        // Exposed entries are paths relative to go; one that resolves to nothing is skipped.
        if (Transform* found = FindRelativeTransformWithPath(own, exposedPaths[e].c_str(), false))
            keep(found);
    }
    if (keepSkinnedBones)
    {
        std::vector<SkinnedMeshRenderer*> renderers;
        OptimizationComponents(go, kOptimizationSkinnedMeshClassID, renderers);
        for (SkinnedMeshRenderer* renderer : renderers)
        {
            for (const PPtr<Transform>& bone : renderer->GetBones())
                keep(bone);
        }
    }
    // Children come after their parents: one backward walk keeps every ancestor.
    for (size_t i = transforms.size(); i-- > 0;)
    {
        // For a chain with indices 0 > 1 > 2 where only 2 is kept, i = 2 marks 1 and i = 1 then
        // marks 0. The walk stops at go's own transform, whose parent is outside this hierarchy.
        if (kept[i] && transforms[i] != &own)
            keep(transforms[i]->GetParent());
    }
    // Backward again, so children go before their parents. Destroying a parent first would take
    // its children along and leave later entries pointing at destroyed objects. No unkept
    // transform has a kept descendant at this point.
    for (size_t i = transforms.size(); i-- > 0;)
    {
        if (!kept[i])
            DestroyObjectHighLevel(transforms[i]->GetGameObjectPtr());
    }
}

bool OptimizeTransformHierarchyOfAvatar(GameObject& go, const Avatar& avatar, Transform& avatarRoot,
                                        const OrvelStr* exposedTransforms, size_t count)
{
    const kinetra::animation::AvatarConstant* constant = avatar.GetAsset();
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return false;
    const kinetra::skeleton::Skeleton& skeleton = *constant->m_AvatarSkeleton;

    std::vector<SkinnedMeshRenderer*> renderers;
    OptimizationComponents(avatarRoot.GetGameObject(), kOptimizationSkinnedMeshClassID, renderers);
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        // The renderer takes over the world position and rotation of its root bone, which has to
        // be read before the reference is cleared and the bone possibly destroyed.
        if (Transform* rootBone = renderer->GetRootBone())
        {
            Transform& own = renderer->GetGameObject().GetComponentTransform();
            own.SetPositionAndRotation(rootBone->GetPosition(), rootBone->GetRotation());
        }
        renderer->SetRootBone(PPtr<Transform>());
        renderer->SetBones(dynamic_array<PPtr<Transform> >(kMemDynamicArray));
    }

    // Collected before the flattening, while paths still match the skeleton.
    dynamic_array<const Transform*> nonSkeleton(kMemTempAlloc);
    GetNonSkeletonTransformsRecursive(skeleton, avatarRoot, avatarRoot, nonSkeleton);
    // A copy of the child list is needed because flattening adds children to avatarRoot during the
    // loop.
    std::vector<Transform*> children;
    for (size_t i = 0; i < avatarRoot.GetChildrenCount(); ++i)
        children.push_back(&avatarRoot.GetChild(i));
    for (Transform* child : children)
        FlattenSkeletonTransformHierarchyRecurse(nonSkeleton, avatarRoot, *child);

    // A flattened bone sits directly below avatarRoot, so its old path Hips/Spine/Hand no longer
    // resolves; only Hand is passed on.
    std::vector<OrvelStr> names;
    for (size_t i = 0; i < count && exposedTransforms != nullptr; ++i)
        names.push_back(OrvelStr(GetLastPathNameComponent(std::string(exposedTransforms[i].c_str())).c_str()));
    RemoveUnnecessaryTransforms(go, nullptr, names.empty() ? nullptr : names.data(), names.size(), false);
    return true;
}

bool DeoptimizeTransformHierarchyOfAvatar(const Avatar& avatar, Transform& avatarRoot)
{
    const kinetra::animation::AvatarConstant* constant = avatar.GetAsset();
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return false;
    const kinetra::skeleton::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    const kinetra::skeleton::SkeletonPose* defaultPose = constant->m_DefaultPose.GetOrNull();
    const Avatar::TOSMap& tos = avatar.GetTOS();

    // Indexed by skeleton node. A node whose ID is not in the table keeps an empty path.
    std::vector<std::string> paths(skeleton.m_Count);
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const Avatar::TOSMap::const_iterator found = tos.find(skeleton.m_ID[i]);
        if (found != tos.end())
            paths[i] = found->second.c_str();
    }
    // Node 0 is neither created nor posed. Parents are looked up by path among transforms already
    // in place, so a parent needs a lower index than its children.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const std::string name = GetLastPathNameComponent(paths[i]);
        Transform* transform = FindTransformWithName(&avatarRoot, name.c_str());
        if (transform == nullptr)
            transform = &CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr).GetComponentTransform();
        const std::string parentPath = DeleteLastPathNameComponent(paths[i]);
        // For Hips/Spine the parent path is Hips, which is looked up; for Hips it is empty and
        // there is no slash, so avatarRoot is the parent.
        Transform* parent = parentPath.empty() && paths[i].find('/') == std::string::npos
                                ? &avatarRoot
                                : FindRelativeTransformWithPath(avatarRoot, parentPath.c_str(), false);
        // Parenting comes before the pose: the values below are local to the new parent, and
        // keeping the world pose afterwards would rewrite them. Nodes without a default pose entry
        // just keep their world pose.
        transform->SetParent(parent, Transform::kKeepWorldPose);
        if (defaultPose != nullptr && i < defaultPose->m_Count)
        {
            const math::trsX& x = defaultPose->m_X[i];
            transform->SetLocalPosition(Vector3f(x.t.x, x.t.y, x.t.z));
            transform->SetLocalRotation(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
            transform->SetLocalScale(Vector3f(x.s.x, x.s.y, x.s.z));
            transform->RecalculateTransformType();
        }
    }

    // Goes from hash to node to path to transform, so it depends on the finished rebuild above.
    // Gives null for a hash that is no skeleton node.
    auto boneAt = [&](uint32_t hash) -> Transform* {
        const int32_t node = kinetra::skeleton::SkeletonFindNode(&skeleton, hash);
        if (node < 0)
            return nullptr;
        return FindRelativeTransformWithPath(avatarRoot, paths[(size_t)node].c_str(), false);
    };
    std::vector<SkinnedMeshRenderer*> renderers;
    OptimizationComponents(avatarRoot.GetGameObject(), kOptimizationSkinnedMeshClassID, renderers);
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        Mesh* mesh = renderer->GetMesh();
        if (mesh == nullptr)
            continue;
        // A hash of 0 means the mesh names no root bone.
        const uint32_t rootHash = mesh->GetRootBoneNameHash();
        Transform* rootBone = rootHash != 0 ? boneAt(rootHash) : nullptr;
        // A renderer is not made its own root bone; in that case the reference it has is left
        // alone.
        if (rootBone != &renderer->GetGameObject().GetComponentTransform())
            renderer->SetRootBone(PPtr<Transform>(rootBone));
        dynamic_array<PPtr<Transform> > bones(kMemDynamicArray);
        // One entry per hash in the mesh's order, null ones included, because skin weights refer
        // to bones by position and a dropped entry would shift all later ones.
        for (uint32_t hash : mesh->GetBoneNameHashes())
            bones.push_back(PPtr<Transform>(boneAt(hash)));
        renderer->SetBones(bones);
    }
    return true;
}
