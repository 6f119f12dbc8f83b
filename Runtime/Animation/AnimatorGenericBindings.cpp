/*
 * Connects the curves of an animation set to the transforms and component properties found below a
 * root, then writes evaluated value arrays back to those targets. Paths are matched by hash: the
 * hierarchy is flattened into a map of path hash, transform and skeleton node, and each creator
 * resolves its bindings through it. One family of creators works from the scene hierarchy, while
 * the Opt family goes through the avatar skeleton and leaves the transform bindings empty. A
 * transform binding has no stored value index; its place is its rank among the bindings of its
 * kind, so code that walks the bindings has to count them alike. Each constant is registered with
 * its targets for destruction events, so it has to be unregistered before its memory is released.
 * Most writes only set pending change flags, and the notification is sent afterwards from the
 * root.
 */
#include "Runtime/Animation/AnimatorGenericBindings.h"

#include <cmath>

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AvatarHierarchyMatching.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/ControllerBindingConstant.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace OrvelEngine
{
namespace Animation
{
namespace
{
using math::_float4;

// Absolute tolerance, applied to one component at a time. A constant of 1.000005 against a current
// value of 1 counts as equal, 1.00002 does not.
const float kConstantCurveTolerance = 1e-05f;
const int kDefaultRotationOrder = 4;
const int kRectTransformClassID = 224;

// Null when there is no avatar or the avatar holds no skeleton, so callers need a single null test
// for both cases.
inline const kinetra::skeleton::Skeleton* AvatarSkeleton(const kinetra::animation::AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.GetOrNull() : nullptr;
}

// Zero stands for a missing avatar or skeleton, which turns the node loops and range checks of the
// callers into no-ops without a separate test.
inline uint32_t AvatarNodeCount(const kinetra::animation::AvatarConstant* avatar)
{
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    return skeleton != nullptr ? skeleton->m_Count : 0u;
}

inline bool IsHumanBone(const kinetra::animation::AvatarConstant* avatar, int node)
{
    // The reverse index array has an entry per skeleton node, with -1 for a node that is not part
    // of the human skeleton. The range test has to come before the array read, since callers may
    // pass -1 for a transform without a node.
    return avatar != nullptr && avatar->isHuman() && node >= 0 && (uint32_t)node < avatar->m_HumanSkeletonReverseIndexCount &&
           avatar->m_HumanSkeletonReverseIndexArray[node] != -1;
}

inline bool IsRectTransform(const Transform* transform)
{
    // Compares the exact class ID, so null and plain transforms both give false.
    return transform != nullptr && transform->GetClassID() == kRectTransformClassID;
}

// The fourth component is padding: 0 here and 1 for scales. Vector3From drops it again when a
// value is written to a transform.
inline _float4 PositionValue(const Vector3f& v)
{
    return _float4(v.x, v.y, v.z, 0);
}
inline _float4 ScaleValue(const Vector3f& v)
{
    return _float4(v.x, v.y, v.z, 1);
}
inline _float4 RotationValue(const Quaternionf& q)
{
    return _float4(q.x, q.y, q.z, q.w);
}
inline Vector3f Vector3From(const _float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}
// Values taken from a value array or pose need not have unit length, so they are normalised before
// they become a local rotation.
inline Quaternionf NormalizedRotation(const _float4& v)
{
    return NormalizeSafe(Quaternionf(v.x, v.y, v.z, v.w));
}

/// A local rotation as Euler angles in degrees, in the default rotation order.
_float4 EulerDegrees(const Quaternionf& q)
{
    const Vector3f euler = QuaternionToEuler(q, (math::RotationOrder)kDefaultRotationOrder);
    // Radians to degrees, 180 divided by pi: an angle of 1.5708 becomes about 90.
    const float k = 57.2957795f;
    return _float4(euler.x * k, euler.y * k, euler.z * k, 0);
}

template<class T>
T* AllocateZeroed(uint64_t count, kinetra::memory::Allocator& allocator)
{
    // An empty array is represented by null, which FreeBindingArray accepts, so a count of zero
    // needs no special handling on either side.
    if (count == 0)
        return nullptr;
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    // Value-initialises each element in place, giving null pointers, zero numbers or the defaults
    // of the element type. FreeBindingArray releases the memory without running destructors, so
    // element types must not own anything.
    for (uint64_t i = 0; i < count; ++i)
        new (&elements[i]) T();
    return elements;
}

void FreeBindingArray(void* p, kinetra::memory::Allocator& allocator)
{
    if (p != nullptr)
        allocator.Deallocate(p);
}

/// The transform of each transform binding of the set (null when its path is not below the root).
void MapTransformBindings(const AnimationSetBindings& set, const dynamic_array<BoundTransform>& map,
                          const kinetra::animation::AvatarConstant* avatar, dynamic_array<Transform*>& transforms,
                          dynamic_array<int>& nodes)
{
    // Both outputs run parallel to the set's transform bindings. An unresolved entry stays null
    // and -1 rather than being removed, because later steps count bindings by position.
    transforms.resize_initialized(set.transformBindingsCount, nullptr);
    nodes.resize_initialized(set.transformBindingsCount, -1);
    const bool human = avatar != nullptr && avatar->isHuman();
    for (uint64_t i = 0; i < set.transformBindingsCount; ++i)
    {
        // The lookup goes by path hash alone, so a position, a rotation and a scale binding with
        // the same path all resolve to the same transform.
        const int found = FindTransformBindingIndexByBindingHash(map, set.transformBindings[i].path);
        if (found == -1)
            continue;
        // The human pose drives a humanoid's bones.
        if (human && IsHumanBone(avatar, map[found].skeletonIndex))
            continue;
        // A humanoid's bone was skipped above and so looks like a path that was not found: it gets
        // no target, no node map entry and no comparison against constant values.
        transforms[i] = map[found].transform;
        nodes[i] = map[found].skeletonIndex;
    }
}

/// The kind counter a transform binding's attribute advances: 0 position, 1 rotation, 2 scale.
inline int TransformKind(uint32_t attribute)
{
    // Attributes 2 and 4, quaternion and Euler rotation, both fall into kind 1 and share one
    // counter, because both kinds of curve end up in the quaternion values.
    return attribute == 1 ? 0 : attribute == 3 ? 2 : 1;
}

/// Calls visit once per distinct non-null target of the three arrays, in array order.
template<class Visit>
void ForEachDistinctBindingTarget(AnimatorGenericBindingConstant& constant, Visit visit)
{
    // The list is shared by all three walks, so a transform that is the target of a position
    // binding and also of a generic property is visited once. Each lookup is a linear scan, which
    // makes the cost grow with the number of targets times the number of distinct targets.
    dynamic_array<Object*> seen(kMemTempAlloc);
    auto walk = [&](BoundCurve* curves, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i)
        {
            Object* target = curves[i].targetObject;
            if (target == nullptr)
                continue;
            bool known = false;
            for (Object* object : seen)
                known = known || object == target;
            if (known)
                continue;
            seen.push_back(target);
            visit(*target);
        }
    };
    walk(constant.transformBindings, constant.transformBindingsCount);
    walk(constant.genericBindings, constant.genericBindingsCount);
    walk(constant.genericPPtrBindings, constant.genericPPtrBindingsCount);
}

/// Registers the destruction callback once per distinct target.
void RegisterGenericBindingObjects(AnimatorGenericBindingConstant* constant)
{
    // The constant's own address is the user data of the callback. The constant must therefore
    // stay at this address until UnregisterGenericBindingObjects has run.
    ForEachDistinctBindingTarget(*constant, [&](Object& target) { target.AddEvent(&GenericBindingCallback, constant); });
}

/// The common part of both variants once the transform bindings are known.
AnimatorGenericBindingConstant* NewGenericBindingConstant(const AnimationSetBindings& set, uint64_t bound,
                                                          bool optimise, kinetra::memory::Allocator& allocator)
{
    AnimatorGenericBindingConstant* constant = allocator.Construct<AnimatorGenericBindingConstant>();
    // The transform bindings start out empty and only the scene variant fills them in. For the Opt
    // variant they stay empty, so SetGenericTransformPropertyValues has nothing to write there.
    constant->transformBindingsCount = 0;
    constant->transformBindings = nullptr;
    constant->genericBindingsCount = set.genericBindingsCount;
    // Sized by the set and not by what can be resolved: binding i reads float value i, so a
    // property that is not found keeps its slot.
    constant->genericBindings = AllocateZeroed<BoundCurve>(set.genericBindingsCount, allocator);
    constant->genericPPtrBindingsCount = set.genericPPtrBindingsCount;
    constant->genericPPtrBindings = AllocateZeroed<BoundCurve>(set.genericPPtrBindingsCount, allocator);
    constant->exposedTransformHasScale = nullptr;
    constant->transformChangedMask = 0;
    constant->hasRectTransform = false;
    constant->controllerBindingConstant = nullptr;
    // True only if no constant transform curve had to be kept. With 5 animated bindings out of 9,
    // a bound of 5 allows it and a bound of 6 does not.
    constant->allowConstantCurveOptimization = optimise && bound == set.animatedTransformBindingsCount;
    // -1 means that no binding of this kind targets the root.
    // SetGenericRootTransformPropertyValues tests for it before indexing the values.
    constant->rootPositionIndex = -1;
    constant->rootRotationIndex = -1;
    constant->rootScaleIndex = -1;
    return constant;
}

/// The controller binding constant of the bound values: the optimised-away
/// transform values, which come last, are dropped.
void CreateControllerBinding(AnimatorGenericBindingConstant& constant, const AnimationSetBindings& set, uint64_t bound,
                             const kinetra::animation::AvatarConstant* avatar,
                             const kinetra::animation::ControllerConstant* controller,
                             kinetra::memory::Allocator& allocator)
{
    const kinetra::animation::AnimationSet* animationSet = set.animationSet;
    const kinetra::ValueArrayConstant* values = animationSet != nullptr ? animationSet->m_ValuesConstant : nullptr;
    const uint32_t total = values != nullptr ? values->m_Count : 0;
    // One value is dropped per transform binding past the bound. With 20 values, 9 transform
    // bindings and a bound of 8, one value goes and 19 remain.
    const uint32_t dropped = (uint32_t)(set.transformBindingsCount - bound);
    // The subtraction is unsigned, so a total smaller than the dropped count, such as 0 for a set
    // without values, has to be caught before it wraps around.
    const uint32_t count = total >= dropped ? total - dropped : 0;
    constant.controllerBindingConstant =
        kinetra::animation::CreateControllerBindingConstant(controller, animationSet, values, count, avatar, allocator);
}

/// The node map entries of the first bound transform bindings.
void FillSkeletonMap(AnimatorGenericBindingConstant& constant, const AnimationSetBindings& set, uint64_t bound,
                     const dynamic_array<int>& nodes, uint32_t nodeCount)
{
    // Relies on CreateControllerBinding having run, since the map belongs to the controller
    // binding constant.
    kinetra::animation::SkeletonTQSMap* map = constant.controllerBindingConstant->m_SkeletonTQSMap;
    if (map == nullptr)
        return;
    // Index of the next value of each kind. Attributes 1, 2, 1, 3 receive position 0, rotation 0,
    // position 1 and scale 0.
    uint32_t counters[3] = {0, 0, 0};
    for (uint64_t i = 0; i < bound; ++i)
    {
        const int kind = TransformKind(set.transformBindings[i].attribute);
        // The counter advances before the node is checked. A binding without a node still occupies
        // a value, and skipping its count would shift each later binding of the same kind onto its
        // neighbour's value.
        const uint32_t index = counters[kind]++;
        const int node = nodes[i];
        if (node < 0 || (uint32_t)node >= nodeCount)
            continue;
        // The slots are ordered like the kinds: translation, rotation, scale. Nodes that no
        // binding reaches keep the entries the map was created with.
        uint32_t* slots[3] = {&map[node].m_TIndex, &map[node].m_QIndex, &map[node].m_SIndex};
        *slots[kind] = index;
    }
}

/// Controller parameters that set floats feed take the controller's defaults.
void CopyControllerDefaults(kinetra::ValueArray& defaults, const kinetra::ValueArrayConstant& boundValues,
                            const kinetra::animation::ControllerBindingConstant& binding)
{
    const kinetra::animation::ControllerConstant* controller = binding.m_Controller;
    const kinetra::animation::AnimationSet* set = binding.m_AnimationSet;
    if (controller == nullptr || set == nullptr || controller->m_Values.IsNull() || controller->m_DefaultValues.IsNull())
        return;
    const kinetra::ValueArrayConstant& controllerValues = *controller->m_Values;
    const kinetra::ValueArray& controllerDefaults = *controller->m_DefaultValues;
    // Bounded by both counts, as the parameter list of the set and the value list of the
    // controller are separate arrays indexed by the same i.
    for (uint32_t i = 0; i < controllerValues.m_Count && i < set->m_ParameterCount; ++i)
    {
        // Position of the parameter among the bound values. Negative means no curve of the set
        // feeds it, and a position past the count lies outside the bound values.
        const int32_t mapped = set->m_ParameterBindingIndex[i];
        if (mapped < 0 || (uint32_t)mapped >= boundValues.m_Count)
            continue;
        const kinetra::ValueConstant& source = controllerValues.m_ValueArray[i];
        const kinetra::ValueConstant& target = boundValues.m_ValueArray[mapped];
        // With equal types, one switch on the source type selects the matching array on both
        // sides.
        if (source.m_Type != target.m_Type)
            continue;
        // m_Index counts within the array of one type, not over all values. If controller value 2
        // is a float with index 1 and maps to a bound float with index 5, float 1 of the
        // controller is copied to float 5 of the defaults.
        const uint32_t from = source.m_Index, to = target.m_Index;
        switch (source.m_Type)
        {
        case kinetra::kValueFloat:
            if (from < controllerDefaults.m_FloatCount && to < defaults.m_FloatCount)
                defaults.m_FloatValues[to] = controllerDefaults.m_FloatValues[from];
            break;
        case kinetra::kValueInt:
            if (from < controllerDefaults.m_IntCount && to < defaults.m_IntCount)
                defaults.m_IntValues[to] = controllerDefaults.m_IntValues[from];
            break;
        // Bools and triggers are stored in the same array, so they share one copy.
        case kinetra::kValueBool:
        case kinetra::kValueTrigger:
            if (from < controllerDefaults.m_BoolCount && to < defaults.m_BoolCount)
                defaults.m_BoolValues[to] = controllerDefaults.m_BoolValues[from];
            break;
        case kinetra::kValuePosition:
            if (from < controllerDefaults.m_PositionCount && to < defaults.m_PositionCount)
                defaults.m_PositionValues[to] = controllerDefaults.m_PositionValues[from];
            break;
        case kinetra::kValueQuaternion:
            if (from < controllerDefaults.m_QuaternionCount && to < defaults.m_QuaternionCount)
                defaults.m_QuaternionValues[to] = controllerDefaults.m_QuaternionValues[from];
            break;
        case kinetra::kValueScale:
            if (from < controllerDefaults.m_ScaleCount && to < defaults.m_ScaleCount)
                defaults.m_ScaleValues[to] = controllerDefaults.m_ScaleValues[from];
            break;
        default:
            break;
        }
    }
}

/// Writes one transform value directly with its changed flag, or through the compare setters.
void WriteTransformValue(Transform& transform, int kind, const _float4& value, bool rectTransform)
{
    // The flag describes the whole binding constant and not this transform: a single rect
    // transform among the targets or as the root sends all transform writes through the compare
    // setters.
    if (rectTransform)
    {
        if (kind == 0)
            transform.SetLocalPositionOnCompareWithoutNotification(Vector3From(value));
        else if (kind == 1)
            transform.SetLocalRotationOnCompareWithoutNotification(NormalizedRotation(value));
        else
            transform.SetLocalScaleOnCompareWithoutNotification(Vector3From(value));
        return;
    }
    if (kind == 0)
    {
        // A plain field write does not notify anyone. The flag in the pending mask records the
        // change until SendTransformChangedToModifiedTransforms is called on the root.
        transform.m_LocalPosition = Vector3From(value);
        transform.m_PendingChangeMask |= Transform::kChangedPosition;
    }
    else if (kind == 1)
    {
        transform.m_LocalRotation = NormalizedRotation(value);
        transform.m_PendingChangeMask |= Transform::kChangedRotation;
    }
    else
    {
        transform.m_LocalScale = Vector3From(value);
        transform.m_PendingChangeMask |= Transform::kChangedScale;
        // Only a scale write needs this, since the transform type depends on the scale and not on
        // position or rotation.
        transform.RecalculateTransformType();
    }
}

// Kind uses the numbering of TransformKind. There is no bounds check, so the index must be below
// the value count of that kind.
const _float4& KindValue(const kinetra::ValueArray& values, int kind, uint32_t index)
{
    return kind == 0 ? values.m_PositionValues[index] : kind == 1 ? values.m_QuaternionValues[index] : values.m_ScaleValues[index];
}
} // namespace

// The transform map.

void GenerateTransformBindingMapRecursive(Transform& transform, const kinetra::crc32& hash,
                                          dynamic_array<BoundTransform>& bindings,
                                          const kinetra::animation::AvatarConstant* avatar, bool useSkeleton)
{
    // Entries are added parent first, so the root is entry 0 with the checksum of the hash passed
    // in, which is that of the empty path when the creators start the walk.
    BoundTransform bound;
    bound.pathHash = hash.checksum();
    bound.transform = &transform;
    // With useSkeleton the node is looked up by path hash in the avatar skeleton itself, otherwise
    // in the avatar's skeleton name ID table. Either way -1 marks a transform without a node, and
    // it stays in the map because property bindings may still find it by path.
    bound.skeletonIndex = useSkeleton ? (AvatarSkeleton(avatar) != nullptr
                                             ? kinetra::skeleton::SkeletonFindNode(AvatarSkeleton(avatar), bound.pathHash)
                                             : -1)
                                      : SkeletonFindNodeIndexByNameID(avatar, bound.pathHash);
    bindings.push_back(bound);
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        Transform& child = transform.GetChild(c);
        Orvel::GameObject* go = child.GetGameObjectPtr();
        // The running hash is extended with the child's name and passed by value of the path so
        // far, so no path string is built. The root's own name never enters a hash, which makes
        // the paths relative to the root.
        GenerateTransformBindingMapRecursive(child, AppendPathToHash(hash, go != nullptr ? go->GetName() : ""), bindings,
                                             avatar, useSkeleton);
    }
}

// The first match wins. Two siblings with the same name have the same path hash, and the one
// visited earlier by the recursive walk is returned.
int FindTransformBindingIndexByBindingHash(const dynamic_array<BoundTransform>& bindings, uint32_t hash)
{
    for (size_t i = 0; i < bindings.size(); ++i)
        if (bindings[i].pathHash == hash)
            return (int)i;
    return -1;
}

// Callers have to rule out -1 before asking: transforms without a node carry -1 in the map, so
// searching for it would return the first of them instead of nothing.
int FindTransformBindingIndexBySkeletonIndex(const dynamic_array<BoundTransform>& bindings, int skeletonIndex)
{
    for (size_t i = 0; i < bindings.size(); ++i)
        if (bindings[i].skeletonIndex == skeletonIndex)
            return (int)i;
    return -1;
}

// The position in the name ID table serves as the skeleton index. A missing avatar and an empty
// table both give -1, like an ID that is not found.
int SkeletonFindNodeIndexByNameID(const kinetra::animation::AvatarConstant* avatar, uint32_t nameID)
{
    if (avatar == nullptr || avatar->m_SkeletonNameIDCount == 0)
        return -1;
    for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (avatar->m_SkeletonNameIDArray[i] == nameID)
            return (int)i;
    return -1;
}

// Avatar bindings.

AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const kinetra::animation::AvatarConstant* avatar,
                                                   kinetra::memory::Allocator& allocator)
{
    dynamic_array<BoundTransform> map(kMemTempAlloc);
    GenerateTransformBindingMapRecursive(root, kinetra::crc32(), map, avatar, true);

    AvatarBindingConstant* constant = allocator.Construct<AvatarBindingConstant>();
    *constant = AvatarBindingConstant();
    Orvel::GameObject* go = root.GetGameObjectPtr();
    // An instance ID of 0 stands for a root without a game object.
    constant->rootGameObjectInstanceID = go != nullptr ? go->GetInstanceID() : 0;
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    const uint32_t nodeCount = AvatarNodeCount(avatar);
    if (nodeCount > 0)
    {
        constant->skeletonBindingsCount = nodeCount;
        constant->skeletonBindings = AllocateZeroed<Transform*>(nodeCount, allocator);
        constant->skeletonPose = kinetra::skeleton::CreateSkeletonPose<math::trsX>(skeleton, allocator);

        // Marks the nodes that may be bound: the human bones and the ancestors of the first one.
        // Other skeleton nodes are left to the generic bindings.
        dynamic_array<uint8_t> tagged(kMemTempAlloc);
        tagged.resize_initialized(nodeCount, 0);
        if (avatar->m_HumanSkeletonIndexCount > 0)
        {
            // Climbs from the first human bone to the top of the skeleton, so the nodes above it
            // are bound as well. With parents 3, 1, 0, -1 starting from bone 3, the nodes 3, 1 and
            // 0 are marked.
            for (int node = avatar->m_HumanSkeletonIndexArray[0]; node >= 0 && (uint32_t)node < nodeCount;
                 node = skeleton->m_Node[node].m_ParentId)
            {
                // Stops at a node that was already visited, so the climb ends even if the parent
                // links form a loop.
                if (tagged[node])
                    break;
                tagged[node] = 1;
            }
            for (uint32_t i = 0; i < avatar->m_HumanSkeletonIndexCount; ++i)
            {
                const int node = avatar->m_HumanSkeletonIndexArray[i];
                if (node >= 0 && (uint32_t)node < nodeCount)
                    tagged[node] = 1;
            }
        }
        for (const BoundTransform& bound : map)
        {
            // The range test has to precede the tag lookup, as the map also holds transforms with
            // index -1.
            if (bound.skeletonIndex < 0 || (uint32_t)bound.skeletonIndex >= nodeCount || !tagged[bound.skeletonIndex])
                continue;
            constant->skeletonBindings[bound.skeletonIndex] = bound.transform;
            // Set only once a node has been bound, so the mask stays at its initial value when the
            // hierarchy has no matching transform.
            constant->transformChangedMask = 3;
        }
        // The pose starts from the current local position and rotation of the bound transforms.
        // Nodes without a transform keep what CreateSkeletonPose gave them, and the scale is not
        // touched.
        for (uint32_t i = 0; i < nodeCount; ++i)
        {
            Transform* transform = constant->skeletonBindings[i];
            if (transform == nullptr)
                continue;
            constant->skeletonPose->m_X[i].t = PositionValue(transform->GetLocalPosition());
            constant->skeletonPose->m_X[i].q = RotationValue(transform->GetLocalRotation());
        }
    }
    // Comes last because registration walks the slots filled above. A transform bound after this
    // point would not clear its slot when destroyed.
    RegisterAvatarBindingObjects(constant);
    return constant;
}

AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const kinetra::animation::AvatarConstant* avatar,
                                                      kinetra::memory::Allocator& allocator)
{
    dynamic_array<BoundTransform> map(kMemTempAlloc);
    GenerateTransformBindingMapRecursive(root, kinetra::crc32(), map, avatar, false);

    AvatarBindingConstant* constant = allocator.Construct<AvatarBindingConstant>();
    *constant = AvatarBindingConstant();
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    dynamic_array<ExposedTransform> exposed(kMemTempAlloc);
    for (const BoundTransform& bound : map)
    {
        // Only direct children of the root are exposed. The test also drops the root itself, whose
        // parent is not the root.
        if (bound.transform->GetParent() != &root)
            continue;
        // Both indices begin as the transform's own node, and a skinned mesh may replace the
        // second one below.
        ExposedTransform entry = {bound.transform, bound.skeletonIndex, bound.skeletonIndex};
        Orvel::GameObject* go = bound.transform->GetGameObjectPtr();
        SkinnedMeshRenderer* skin =
            go != nullptr ? static_cast<SkinnedMeshRenderer*>(
                                go->QueryComponentImplementation(ClassTraits_SkinnedMeshRenderer::kClassID))
                          : nullptr;
        Mesh* mesh = skin != nullptr ? skin->GetMesh() : nullptr;
        // A hash of 0 means the mesh names no root bone, so the transform's own node remains in
        // use.
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0 && skeleton != nullptr)
        {
            const int node = kinetra::skeleton::SkeletonFindNode(skeleton, mesh->GetRootBoneNameHash());
            if (node != -1)
                entry.skinRootSkeletonIndex = node;
        }
        // Filters on the skin root index, so a transform without a node of its own is still
        // exposed if its mesh's root bone is found. Its skeletonIndex is then -1, and readers of
        // that field have to test for it.
        if (entry.skinRootSkeletonIndex != -1)
            exposed.push_back(entry);
    }
    constant->exposedTransformCount = exposed.size();
    constant->exposedTransforms = AllocateZeroed<ExposedTransform>(exposed.size(), allocator);
    for (size_t i = 0; i < exposed.size(); ++i)
        constant->exposedTransforms[i] = exposed[i];
    RegisterAvatarBindingObjects(constant);
    return constant;
}

void DestroyAvatarBindingConstant(AvatarBindingConstant* constant, kinetra::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // Must run before the arrays are freed: it reads them to find the transforms, and a transform
    // that kept the callback would later call it with a released pointer.
    UnregisterAvatarBindingObjects(constant);
    FreeBindingArray(constant->skeletonBindings, allocator);
    FreeBindingArray(constant->exposedTransforms, allocator);
    kinetra::skeleton::DestroySkeletonPose(constant->skeletonPose, allocator);
    allocator.Deallocate(constant);
}

void GetHumanTransformPropertyValues(const AvatarBindingConstant& binding,
                                     kinetra::skeleton::SkeletonPoseT<math::trsX>& pose)
{
    // Stops at the shorter of the two, so a pose with fewer nodes than the binding is filled as
    // far as it goes. Empty slots leave their pose entry as it was.
    for (uint32_t i = 0; i < binding.skeletonBindingsCount && i < pose.m_Count; ++i)
    {
        Transform* transform = binding.skeletonBindings[i];
        if (transform == nullptr)
            continue;
        pose.m_X[i].t = PositionValue(transform->GetLocalPosition());
        pose.m_X[i].q = RotationValue(transform->GetLocalRotation());
    }
}

void SetHumanTransformPropertyValues(const AvatarBindingConstant& binding,
                                     const kinetra::skeleton::SkeletonPoseT<math::trsX>& pose, bool skipFirstNode)
{
    // Node 0 can be left out so that a caller can place the top of the skeleton by other means.
    for (uint32_t i = skipFirstNode ? 1 : 0; i < binding.skeletonBindingsCount && i < pose.m_Count; ++i)
    {
        Transform* transform = binding.skeletonBindings[i];
        if (transform == nullptr)
            continue;
        // Position and rotation are written straight into the fields with their change flags, and
        // the scale is left alone. Nothing is notified until
        // SendTransformChangedToModifiedTransforms runs on the root.
        transform->m_LocalPosition = Vector3From(pose.m_X[i].t);
        transform->m_PendingChangeMask |= Transform::kChangedPosition;
        transform->m_LocalRotation = NormalizedRotation(pose.m_X[i].q);
        transform->m_PendingChangeMask |= Transform::kChangedRotation;
    }
}

// Generic bindings.

uint64_t CalculateTransformBindingSizeBasedOnConstantOptimization(const AnimationSetBindings& set,
                                                                  const dynamic_array<Transform*>* transforms,
                                                                  const kinetra::animation::AvatarConstant* avatar)
{
    // The animated bindings come first and are always kept, and the constant ones follow. The
    // result is a prefix length, so keeping one constant also keeps those before it. With 5
    // animated out of 9 and a difference only at binding 7, the result is 8: bindings 5 and 6 stay
    // although they match, and only binding 8 is dropped.
    uint64_t bound = set.animatedTransformBindingsCount;
    uint64_t cursor = 0;
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    const kinetra::skeleton::SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.GetOrNull() : nullptr;
    for (uint64_t i = set.animatedTransformBindingsCount; i < set.transformBindingsCount; ++i)
    {
        const uint32_t attribute = set.transformBindings[i].attribute;
        const uint32_t n = (uint32_t)GetCurveCountForBindingType(attribute);
        // The constants are packed in binding order, so the cursor moves on before any of the
        // skips below. If two bindings have 3 and 4 curves, the second one reads values 3 to 6 and
        // leaves the cursor at 7.
        const uint64_t at = cursor;
        cursor += n;
        // Ends the search when the set holds too few constants for this binding, as the ones after
        // it would lie further out still.
        if (at + n > set.constantValuesCount)
            break;
        _float4 current;
        // With transforms given, the constants are compared with the scene. Otherwise they are
        // compared with the avatar's default pose, which is what the Opt variant uses as its
        // defaults.
        if (transforms != nullptr)
        {
            const Transform* transform = i < transforms->size() ? (*transforms)[i] : nullptr;
            // Without a target there is nothing to write, so the binding does not raise the bound
            // by itself.
            if (transform == nullptr)
                continue;
            switch (attribute)
            {
            case 1: current = PositionValue(transform->GetLocalPosition()); break;
            case 2: current = RotationValue(transform->GetLocalRotation()); break;
            case 3: current = ScaleValue(transform->GetLocalScale()); break;
            // Euler curves hold degrees, so the current rotation is converted before the
            // comparison.
            default: current = EulerDegrees(transform->GetLocalRotation()); break;
            }
        }
        else
        {
            const int node = skeleton != nullptr ? kinetra::skeleton::SkeletonFindNode(skeleton, set.transformBindings[i].path) : -1;
            // A path outside the skeleton or a node beyond the pose has no reference value and
            // does not raise the bound.
            if (node == -1 || pose == nullptr || (uint32_t)node >= pose->m_Count)
                continue;
            const math::trsX& x = pose->m_X[node];
            switch (attribute)
            {
            case 1: current = x.t; break;
            case 2: current = x.q; break;
            case 3: current = x.s; break;
            default: current = EulerDegrees(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w)); break;
            }
        }
        const float components[4] = {current.x, current.y, current.z, current.w};
        // One differing component is enough to keep the binding. A quaternion and its negation
        // describe the same rotation but differ here, which merely keeps a curve that could have
        // been dropped.
        for (uint32_t k = 0; k < n; ++k)
        {
            if (std::fabs(set.constantValues[at + k] - components[k]) > kConstantCurveTolerance)
            {
                // i only grows, so the last differing binding decides the result.
                bound = i + 1;
                break;
            }
        }
    }
    return bound;
}

AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                              const kinetra::animation::AvatarConstant* avatar,
                                                              const kinetra::animation::ControllerConstant* controller,
                                                              bool allowConstantClipSamplingOptimization,
                                                              kinetra::memory::Allocator& allocator, Object* /*animator*/)
{
    dynamic_array<BoundTransform> map(kMemTempAlloc);
    // Looks the nodes up in the skeleton by path, because the node map and the human bone test
    // both need skeleton indices.
    GenerateTransformBindingMapRecursive(root, kinetra::crc32(), map, avatar, true);
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    dynamic_array<int> nodes(kMemTempAlloc);
    MapTransformBindings(set, map, avatar, transforms, nodes);

    // The transforms serve as the reference, so no avatar is passed. Without the optimisation
    // every transform binding stays bound.
    const uint64_t bound = allowConstantClipSamplingOptimization
                               ? CalculateTransformBindingSizeBasedOnConstantOptimization(set, &transforms, nullptr)
                               : set.transformBindingsCount;
    AnimatorGenericBindingConstant* constant =
        NewGenericBindingConstant(set, bound, allowConstantClipSamplingOptimization, allocator);
    constant->transformBindingsCount = bound;
    constant->transformBindings = AllocateZeroed<BoundCurve>(bound, allocator);
    // The root counts even if no curve targets it, since SetGenericRootTransformPropertyValues
    // passes the same flag when writing to it.
    constant->hasRectTransform = IsRectTransform(&root);

    // Rank of each binding within its kind, counted as in FillSkeletonMap. If a child's position
    // comes first and the root's position second, rootPositionIndex becomes 1.
    int32_t counters[3] = {0, 0, 0};
    int32_t* rootIndices[3] = {&constant->rootPositionIndex, &constant->rootRotationIndex, &constant->rootScaleIndex};
    for (uint64_t i = 0; i < bound; ++i)
    {
        const uint32_t attribute = set.transformBindings[i].attribute;
        const int kind = TransformKind(attribute);
        BoundCurve& curve = constant->transformBindings[i];
        // The kind is stored even when no transform was found, so the writers can still count this
        // binding.
        curve.bindType = attribute;
        Transform* transform = transforms[i];
        if (transform != nullptr)
        {
            curve.targetObject = transform;
            // Position and rotation are flagged for any bound transform, whatever its attribute,
            // while scale is flagged only if a scale curve is bound.
            constant->transformChangedMask |= Transform::kChangedPosition | Transform::kChangedRotation;
            if (kind == 2)
                constant->transformChangedMask |= Transform::kChangedScale;
            constant->hasRectTransform = constant->hasRectTransform || IsRectTransform(transform);
            if (transform == &root)
                *rootIndices[kind] = counters[kind];
        }
        ++counters[kind];
    }

    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    // Property bindings are looked up in the whole map, so unlike transform bindings they can also
    // reach a humanoid's bones. One whose path is not found keeps its initial state.
    for (uint64_t i = 0; i < set.genericBindingsCount; ++i)
    {
        const int found = FindTransformBindingIndexByBindingHash(map, set.genericBindings[i].path);
        if (found != -1)
            cache.BindGeneric(set.genericBindings[i], *map[found].transform, constant->genericBindings[i]);
    }
    for (uint64_t i = 0; i < set.genericPPtrBindingsCount; ++i)
    {
        const int found = FindTransformBindingIndexByBindingHash(map, set.genericPPtrBindings[i].path);
        if (found != -1)
            cache.BindPPtrGeneric(set.genericPPtrBindings[i], *map[found].transform, constant->genericPPtrBindings[i]);
    }

    // From here on the order matters. The controller binding creates the node map and the default
    // values, FillSkeletonMap fills in the map, and InitializeDefaultValues reads the targets and
    // writes the defaults.
    CreateControllerBinding(*constant, set, bound, avatar, controller, allocator);
    FillSkeletonMap(*constant, set, bound, nodes, AvatarNodeCount(avatar));
    RegisterGenericBindingObjects(constant);
    InitializeDefaultValues(*constant, avatar, true);
    return constant;
}

AnimatorGenericBindingConstant* CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                                                 const kinetra::animation::AvatarConstant* avatar,
                                                                 const kinetra::animation::ControllerConstant* controller,
                                                                 const AvatarBindingConstant& avatarBinding,
                                                                 bool allowConstantClipSamplingOptimization,
                                                                 kinetra::memory::Allocator& allocator, Object* /*animator*/)
{
    dynamic_array<BoundTransform> map(kMemTempAlloc);
    // Here the indices come from the avatar's name ID table, because the hierarchy need not
    // contain a transform for each skeleton node.
    GenerateTransformBindingMapRecursive(root, kinetra::crc32(), map, avatar, false);
    const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    const uint32_t nodeCount = AvatarNodeCount(avatar);

    // Without transforms the avatar's default pose is the reference. A constant curve that matches
    // it can be dropped, as the pose supplies the same value.
    const uint64_t bound = allowConstantClipSamplingOptimization
                               ? CalculateTransformBindingSizeBasedOnConstantOptimization(set, nullptr, avatar)
                               : set.transformBindingsCount;
    AnimatorGenericBindingConstant* constant =
        NewGenericBindingConstant(set, bound, allowConstantClipSamplingOptimization, allocator);

    // Which exposed transforms carry an animated scale: a node whose scale is
    // animated, and every node below one, except a humanoid's bones.
    if (avatarBinding.exposedTransformCount > 0)
    {
        dynamic_array<uint8_t> scaled(kMemTempAlloc);
        scaled.resize_initialized(nodeCount, 0);
        // Scans all transform bindings and not just the bound ones, so a constant scale curve that
        // was dropped still marks its node.
        for (uint64_t i = 0; i < set.transformBindingsCount && skeleton != nullptr; ++i)
        {
            if (set.transformBindings[i].attribute != 3)
                continue;
            const int node = kinetra::skeleton::SkeletonFindNode(skeleton, set.transformBindings[i].path);
            if (node != -1)
                scaled[node] = 1;
        }
        // A single ascending pass is enough as long as parents precede their children in the
        // skeleton. Node 0 is left out because it has no parent to inherit from.
        for (uint32_t node = 1; node < nodeCount; ++node)
        {
            // Clearing a bone also stops inheritance through it. In a chain 0, 1, 2, 3 with an
            // animated scale on node 1 and node 2 a human bone, only node 1 stays marked, since
            // node 3 looks at the cleared node 2.
            if (IsHumanBone(avatar, (int)node))
                scaled[node] = 0;
            else
            {
                const int parent = skeleton->m_Node[node].m_ParentId;
                if (parent >= 0 && (uint32_t)parent < nodeCount && scaled[parent])
                    scaled[node] = 1;
            }
        }
        constant->exposedTransformHasScale = AllocateZeroed<bool>(avatarBinding.exposedTransformCount, allocator);
        for (uint64_t i = 0; i < avatarBinding.exposedTransformCount; ++i)
        {
            // Entry i of the flags belongs to exposed transform i. The node can be -1 for a
            // transform that is exposed only through its mesh's root bone, and the flag is then
            // false.
            const int node = avatarBinding.exposedTransforms[i].skeletonIndex;
            constant->exposedTransformHasScale[i] = node >= 0 && (uint32_t)node < nodeCount && scaled[node] != 0;
        }
    }

    // Properties are found through the skeleton: the node of the path, then the exposed transform of that node.
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    auto transformOfPath = [&](uint32_t path) -> Transform* {
        const int node = skeleton != nullptr ? kinetra::skeleton::SkeletonFindNode(skeleton, path) : -1;
        // Has to return here: the map holds -1 for transforms without a node, so the lookup below
        // would otherwise match an unrelated transform.
        if (node == -1)
            return nullptr;
        const int found = FindTransformBindingIndexBySkeletonIndex(map, node);
        return found != -1 ? map[found].transform : nullptr;
    };
    // A binding whose node is not exposed in the hierarchy keeps its slot without a target, so the
    // float values after it stay aligned.
    for (uint64_t i = 0; i < set.genericBindingsCount; ++i)
        if (Transform* transform = transformOfPath(set.genericBindings[i].path))
            cache.BindGeneric(set.genericBindings[i], *transform, constant->genericBindings[i]);
    for (uint64_t i = 0; i < set.genericPPtrBindingsCount; ++i)
        if (Transform* transform = transformOfPath(set.genericPPtrBindings[i].path))
            cache.BindPPtrGeneric(set.genericPPtrBindings[i], *transform, constant->genericPPtrBindings[i]);

    CreateControllerBinding(*constant, set, bound, avatar, controller, allocator);
    dynamic_array<int> nodes(kMemTempAlloc);
    // Only the bound prefix is needed, because FillSkeletonMap reads no further. Without a
    // skeleton the entries remain -1 and the map is left unchanged.
    nodes.resize_initialized(bound, -1);
    for (uint64_t i = 0; i < bound && skeleton != nullptr; ++i)
        nodes[i] = kinetra::skeleton::SkeletonFindNode(skeleton, set.transformBindings[i].path);
    FillSkeletonMap(*constant, set, bound, nodes, nodeCount);
    RegisterGenericBindingObjects(constant);
    // The defaults come from the avatar pose through the node map, so the map has to be complete
    // before this call.
    InitializeDefaultValues(*constant, avatar, false);
    return constant;
}

void DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* constant, kinetra::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // Goes first because it finds the targets through the arrays freed below, and because a target
    // destroyed later would otherwise call back into released memory.
    UnregisterGenericBindingObjects(constant);
    kinetra::animation::DestroyControllerBindingConstant(constant->controllerBindingConstant, allocator);
    FreeBindingArray(constant->transformBindings, allocator);
    FreeBindingArray(constant->genericBindings, allocator);
    FreeBindingArray(constant->genericPPtrBindings, allocator);
    FreeBindingArray(constant->exposedTransformHasScale, allocator);
    allocator.Deallocate(constant);
}

void InitializeDefaultValues(AnimatorGenericBindingConstant& constant, const kinetra::animation::AvatarConstant* avatar,
                             bool fromScene)
{
    kinetra::animation::ControllerBindingConstant* binding = constant.controllerBindingConstant;
    // Without default values there is nothing to fill in, which is not treated as an error.
    if (binding == nullptr || binding->m_DefaultValues == nullptr)
        return;
    kinetra::ValueArray& defaults = *binding->m_DefaultValues;
    if (fromScene)
    {
        // Same count by kind as in the creator. The index advances for bindings without a target
        // too, so that their values keep the defaults they had and later ones do not shift.
        uint32_t counters[3] = {0, 0, 0};
        for (uint64_t i = 0; i < constant.transformBindingsCount; ++i)
        {
            const BoundCurve& curve = constant.transformBindings[i];
            const int kind = TransformKind(curve.bindType);
            const uint32_t index = counters[kind]++;
            const Transform* transform = static_cast<const Transform*>(curve.targetObject);
            if (transform == nullptr)
                continue;
            if (kind == 0 && index < defaults.m_PositionCount)
                defaults.m_PositionValues[index] = PositionValue(transform->GetLocalPosition());
            else if (kind == 1 && index < defaults.m_QuaternionCount)
                defaults.m_QuaternionValues[index] = RotationValue(transform->GetLocalRotation());
            else if (kind == 2 && index < defaults.m_ScaleCount)
                defaults.m_ScaleValues[index] = ScaleValue(transform->GetLocalScale());
        }
    }
    else
    {
        const kinetra::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
        const kinetra::skeleton::SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.GetOrNull() : nullptr;
        // The pose must cover the whole skeleton, since the conversion is given both and works by
        // node.
        if (skeleton != nullptr && pose != nullptr && binding->m_SkeletonTQSMap != nullptr && pose->m_Count >= skeleton->m_Count)
            kinetra::animation::ValueFromSkeletonPose(*skeleton, *pose, binding->m_SkeletonTQSMap, defaults);
    }
    // Binding i owns float value i directly, without a counter by kind. Unbound properties are
    // passed over and keep the value they had.
    for (uint64_t i = 0; i < constant.genericBindingsCount && i < defaults.m_FloatCount; ++i)
        if (constant.genericBindings[i].bindType != kBindUnbound)
            defaults.m_FloatValues[i] = GetBoundCurveFloatValue(constant.genericBindings[i]);
    // Object reference curves are stored as integers, one per binding, in the int values.
    for (uint64_t i = 0; i < constant.genericPPtrBindingsCount && i < defaults.m_IntCount; ++i)
        if (constant.genericPPtrBindings[i].bindType != kBindUnbound)
            defaults.m_IntValues[i] = GetBoundCurveIntValue(constant.genericPPtrBindings[i]);
    // Runs last, so where a curve of the set feeds a controller parameter, the controller's
    // default replaces the value read from the bound property.
    if (binding->m_ValuesConstant != nullptr)
        CopyControllerDefaults(defaults, *binding->m_ValuesConstant, *binding);
}

// Writers.

void SetGenericTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values,
                                       Transform* skip)
{
    // Values are found by rank within the kind, so this loop has to count exactly as the creator
    // did. The value arrays need at least as many entries of each kind as there are bindings of
    // it.
    uint32_t counters[3] = {0, 0, 0};
    for (uint64_t i = 0; i < constant.transformBindingsCount; ++i)
    {
        const BoundCurve& curve = constant.transformBindings[i];
        if (curve.bindType < 1 || curve.bindType > 4)
            continue;
        const int kind = TransformKind(curve.bindType);
        // Counted before the target is tested. With positions bound to A, nothing and C, C still
        // reads position 2.
        const uint32_t index = counters[kind]++;
        Transform* transform = static_cast<Transform*>(curve.targetObject);
        // Passing a transform as skip leaves it to another writer, for instance the root, which
        // SetGenericRootTransformPropertyValues handles. A null skip excludes nothing further.
        if (transform == nullptr || transform == skip)
            continue;
        WriteTransformValue(*transform, kind, KindValue(values, kind, index), constant.hasRectTransform);
    }
}

namespace
{
template<class Write>
void SetGenericPropertyValues(const BoundCurve* curves, uint64_t count, Write write, bool flagRectTransforms)
{
    // Target of the current run of written curves, whose awake call is still due. Delaying it
    // gives one call for several neighbouring curves: A, A, B leads to one call for A and one for
    // B, while A, B, A leads to three.
    Object* pending = nullptr;
    for (uint64_t i = 0; i < count; ++i)
    {
        const BoundCurve& curve = curves[i];
        if (curve.bindType == kBindUnbound)
            continue;
        // A write that returns false leaves the target out: no change flag is set and no awake
        // call is made on its account.
        if (!write(curve, i))
            continue;
        Object* target = curve.targetObject;
        // A curve on a rect transform property can move it without going through the transform
        // writers, so its position is flagged here for the later notification.
        if (flagRectTransforms && target != nullptr && target->GetClassID() == kRectTransformClassID)
            static_cast<Transform*>(target)->m_PendingChangeMask |= Transform::kChangedPosition;
        if (target != pending)
        {
            if (pending != nullptr)
                BoundCurveValueAwakeGeneric(*pending);
            pending = target;
        }
    }
    // The loop only makes the call when the target changes, so the last run is completed here.
    if (pending != nullptr)
        BoundCurveValueAwakeGeneric(*pending);
}
}

void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values)
{
    // Limited by the shorter of bindings and values, because binding i reads value i.
    SetGenericPropertyValues(
        constant.genericBindings, std::min<uint64_t>(constant.genericBindingsCount, values.m_FloatCount),
        [&](const BoundCurve& curve, uint64_t i) { return SetBoundCurveFloatValue(curve, values.m_FloatValues[i]); }, true);
}

void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values)
{
    // The same scheme as for floats with the int values, but without flagging rect transforms,
    // since an object reference does not move one.
    SetGenericPropertyValues(
        constant.genericPPtrBindings, std::min<uint64_t>(constant.genericPPtrBindingsCount, values.m_IntCount),
        [&](const BoundCurve& curve, uint64_t i) { return SetBoundCurveIntValue(curve, values.m_IntValues[i]); }, false);
}

void SetGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const kinetra::ValueArray& values,
                                           Transform& root, bool skipPositionAndRotation)
{
    // Covers position and rotation only. The root's scale is written in either case if a curve is
    // bound to it.
    if (!skipPositionAndRotation)
    {
        if (constant.rootPositionIndex != -1)
            WriteTransformValue(root, 0, values.m_PositionValues[constant.rootPositionIndex], constant.hasRectTransform);
        if (constant.rootRotationIndex != -1)
            WriteTransformValue(root, 1, values.m_QuaternionValues[constant.rootRotationIndex], constant.hasRectTransform);
    }
    if (constant.rootScaleIndex != -1)
        WriteTransformValue(root, 2, values.m_ScaleValues[constant.rootScaleIndex], constant.hasRectTransform);
    // Sent even when nothing was written to the root, because the other writers leave pending
    // flags on the transforms below it and rely on a call like this one.
    root.SendTransformChangedToModifiedTransforms();
}

void SetTransformPropertyApplyMainThread(Transform& root, const AnimatorGenericBindingConstant*, const AvatarBindingConstant*)
{
    // The writers have already stored the values, so all that remains is to turn the pending flags
    // below the root into notifications. The bindings themselves are not needed for that.
    root.SendTransformChangedToModifiedTransforms();
}

void SetFlattenedSkeletonTransformsMainThread(Transform& root, const AvatarBindingConstant*)
{
    root.SendTransformChangedToModifiedTransforms();
}

// Destruction callbacks.

void GenericBindingCallback(void* userData, void* sender, int eventCode)
{
    if (eventCode != Object::kWillDestroyEvent)
        return;
    AnimatorGenericBindingConstant* constant = static_cast<AnimatorGenericBindingConstant*>(userData);
    // The generic arrays can be reset completely: their values are found by array position and not
    // by counting kinds, so an emptied slot shifts nothing.
    auto clear = [&](BoundCurve* curves, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i)
            if (curves[i].targetObject == sender)
                curves[i] = BoundCurve();
    };
    // A transform binding keeps its kind and only loses its target, as the
    // binding of a path that found no transform: the writers and the defaults
    // count the bindings of each kind to find their values, and a binding
    // without a kind would hand every later one of its kind the value before
    // its own.
    for (uint64_t i = 0; i < constant->transformBindingsCount; ++i)
        if (constant->transformBindings[i].targetObject == sender)
        {
            // For example, with positions bound to A, B and C, destroying A leaves a position
            // binding without a target, and B and C still read positions 1 and 2.
            const uint32_t kind = constant->transformBindings[i].bindType;
            constant->transformBindings[i] = BoundCurve();
            constant->transformBindings[i].bindType = kind;
        }
    clear(constant->genericBindings, constant->genericBindingsCount);
    clear(constant->genericPPtrBindings, constant->genericPPtrBindingsCount);
}

void AvatarBindingCallback(void* userData, void* sender, int eventCode)
{
    if (eventCode != Object::kWillDestroyEvent)
        return;
    InvalidateAvatarBindingObject(static_cast<AvatarBindingConstant*>(userData), static_cast<const Object*>(sender));
}

// Only the pointers are cleared and the counts stay, so skeleton slots still match their nodes and
// exposed transforms still line up with exposedTransformHasScale.
void InvalidateAvatarBindingObject(AvatarBindingConstant* binding, const Object* object)
{
    for (uint32_t i = 0; i < binding->skeletonBindingsCount; ++i)
        if (binding->skeletonBindings[i] == object)
            binding->skeletonBindings[i] = nullptr;
    for (uint64_t i = 0; i < binding->exposedTransformCount; ++i)
        if (binding->exposedTransforms[i].transform == object)
            binding->exposedTransforms[i].transform = nullptr;
}

namespace
{
/// Calls visit for every bound skeleton slot and exposed transform.
template<class Visit>
void ForEachAvatarBindingTransform(AvatarBindingConstant& binding, Visit visit)
{
    // No duplicate check is needed here: a transform has one skeleton index and thus one slot, and
    // each creator fills only one of the two arrays.
    for (uint32_t i = 0; i < binding.skeletonBindingsCount; ++i)
        if (Transform* transform = binding.skeletonBindings[i])
            visit(*transform);
    for (uint64_t i = 0; i < binding.exposedTransformCount; ++i)
        if (Transform* transform = binding.exposedTransforms[i].transform)
            visit(*transform);
}
}

void RegisterAvatarBindingObjects(AvatarBindingConstant* binding)
{
    // As with the generic bindings, the address of the binding is the user data, so it must not
    // move or be freed while it is registered.
    ForEachAvatarBindingTransform(*binding, [&](Transform& transform) { transform.AddEvent(&AvatarBindingCallback, binding); });
}

void UnregisterAvatarBindingObjects(AvatarBindingConstant* binding)
{
    // Slots of transforms that were already destroyed have been set to null by the callback, so
    // they are not touched again.
    ForEachAvatarBindingTransform(*binding, [&](Transform& transform) { transform.RemoveEvent(&AvatarBindingCallback, binding); });
}

void UnregisterGenericBindingObjects(AnimatorGenericBindingConstant* binding)
{
    // Visits the same distinct targets as registration, apart from those cleared on destruction,
    // so each remaining registration is removed once.
    ForEachDistinctBindingTarget(*binding, [&](Object& target) { target.RemoveEvent(&GenericBindingCallback, binding); });
}
}
}
