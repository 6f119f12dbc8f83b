/*
 * Creates and frees skeletons, masks and poses, matches nodes between skeletons by identifier, and
 * converts poses between parent-relative and global space. The conversions come in two forms: one
 * sweeps the whole skeleton by index, the other handles just the chain from a node up to a stop
 * node. The sweeps into global space depend on each parent having a lower index than its children,
 * while the chain forms follow parent links. A pose carries no mark of being current, so after
 * editing local values a caller has to convert again before reading global ones.
 */
#include "Runtime/Animation/kinetra/Skeleton.h"

namespace kinetra
{
namespace skeleton
{
namespace
{
void Assign(const math::trsX& source, math::trsX& destination) { destination = source; }
void Assign(const math::trsX& source, math::affineX& destination) { destination = math::trsToAffine(source); }

inline int32_t ParentOf(const Skeleton* skeleton, int32_t node) { return skeleton->m_Node[node].m_ParentId; }
}

// Sizes the arrays and leaves it to the caller to fill them, parents before children. The counts
// must not be negative, since the casts would turn -1 into 4294967295.
Skeleton* CreateSkeleton(int32_t nodeCount, int32_t axesCount, memory::Allocator& alloc)
{
    Skeleton* skeleton = alloc.Construct<Skeleton>();
    skeleton->m_Count = (uint32_t)nodeCount;
    skeleton->m_Node = alloc.AllocateArray<Node>((uint32_t)nodeCount, 4);
    skeleton->m_ID = alloc.AllocateArray<uint32_t>((uint32_t)nodeCount, 4);
    skeleton->m_AxesCount = (uint32_t)axesCount;
    skeleton->m_AxesArray = alloc.AllocateArray<math::Axes>((uint32_t)axesCount, 16);
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& alloc)
{
    if (skeleton == nullptr)
        return;
    // The arrays go first because their pointers are fields of the skeleton itself.
    if (!skeleton->m_Node.IsNull())
        alloc.Deallocate(skeleton->m_Node.Get());
    if (!skeleton->m_ID.IsNull())
        alloc.Deallocate(skeleton->m_ID.Get());
    if (!skeleton->m_AxesArray.IsNull())
        alloc.Deallocate(skeleton->m_AxesArray.Get());
    alloc.Deallocate(skeleton);
}

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::Allocator& alloc)
{
    SkeletonMask* mask = alloc.Construct<SkeletonMask>();
    mask->m_Count = count;
    SkeletonMaskElement* data = alloc.AllocateArray<SkeletonMaskElement>(count, 4);
    // The elements are copied, so the mask does not depend on the caller's array afterwards.
    for (uint32_t i = 0; i < count; ++i)
        data[i] = elements[i];
    mask->m_Data = data;
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& alloc)
{
    if (mask == nullptr)
        return;
    if (!mask->m_Data.IsNull())
        alloc.Deallocate(mask->m_Data.Get());
    alloc.Deallocate(mask);
}

template<class T>
SkeletonPoseT<T>* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& alloc)
{
    SkeletonPoseT<T>* pose = alloc.Construct<SkeletonPoseT<T> >();
    pose->m_Count = skeleton->m_Count;
    pose->m_X = alloc.AllocateArray<T>(skeleton->m_Count, 16);
    return pose;
}

template<class T>
void DestroySkeletonPose(SkeletonPoseT<T>* pose, memory::Allocator& alloc)
{
    if (pose == nullptr)
        return;
    if (!pose->m_X.IsNull())
        alloc.Deallocate(pose->m_X.Get());
    alloc.Deallocate(pose);
}

// Linear search: with duplicate identifiers the lowest index wins, and -1 means not found.
int32_t SkeletonFindNode(const Skeleton* skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        if (skeleton->m_ID[i] == id)
            return (int32_t)i;
    }
    return -1;
}

// Tests start itself before its ancestors. A start of -1 returns -1 without reading the skeleton.
int32_t SkeletonFindNodeUp(const Skeleton* skeleton, int32_t start, uint32_t id)
{
    for (int32_t n = start; n != -1; n = ParentOf(skeleton, n))
    {
        if (skeleton->m_ID[n] == id)
            return n;
    }
    return -1;
}

// Needs room for first->m_Count entries. Identifiers {10, 20, 30} in first and {30, 10} in second
// give {1, -1, 0}.
void SkeletonBuildIndexArray(int32_t* indices, const Skeleton* first, const Skeleton* second)
{
    for (uint32_t i = 0; i < first->m_Count; ++i)
        indices[i] = SkeletonFindNode(second, first->m_ID[i]);
}

// Turns the table of SkeletonBuildIndexArray round: {1, -1, 0} becomes {2, 0}, and second nodes
// without a partner keep -1. Entries of indices must be -1 or below second->m_Count. If two first
// nodes share a second node, the higher first index stays.
void SkeletonBuildReverseIndexArray(int32_t* reverse, const int32_t* indices, const Skeleton* first, const Skeleton* second)
{
    for (uint32_t i = 0; i < second->m_Count; ++i)
        reverse[i] = -1;
    for (uint32_t i = 0; i < first->m_Count; ++i)
    {
        if (indices[i] != -1)
            reverse[indices[i]] = (int32_t)i;
    }
}

// Allocates nothing: the destination's arrays must already have room for the source's node and
// axes counts.
void SkeletonCopy(const Skeleton* source, Skeleton* destination)
{
    destination->m_Count = source->m_Count;
    for (uint32_t i = 0; i < source->m_Count; ++i)
    {
        destination->m_Node[i] = source->m_Node[i];
        destination->m_ID[i] = source->m_ID[i];
    }
    destination->m_AxesCount = source->m_AxesCount;
    for (uint32_t i = 0; i < source->m_AxesCount; ++i)
        destination->m_AxesArray[i] = source->m_AxesArray[i];
}

// Marks node and its ancestors up to and including stop. Bits are or-ed in, so marks made earlier
// under other masks survive. If stop is not on the way up, the walk runs on to the root.
void SkeletonPoseSetDirty(const Skeleton* skeleton, uint32_t* flags, int32_t node, int32_t stop, uint32_t mask)
{
    for (int32_t n = node; n != -1; n = ParentOf(skeleton, n))
    {
        flags[n] |= mask;
        if (n == stop)
            break;
    }
}

template<class T>
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPoseT<T>* destination)
{
    // Entries pair up by index alone; destination entries past the shorter length keep their
    // values.
    const uint32_t n = source->m_Count < destination->m_Count ? source->m_Count : destination->m_Count;
    for (uint32_t i = 0; i < n; ++i)
        Assign(source->m_X[i], destination->m_X[i]);
}

// Entry k of indices is the destination for source entry k, which is the table
// SkeletonBuildIndexArray makes with the source skeleton as first.
template<class T>
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPoseT<T>* destination, uint32_t count, const int32_t* indices)
{
    // A stored table may name no node (-1, as the avatar's tables do for
    // bones they do not map) or one past the pose: such an entry copies
    // nothing rather than write outside the destination.
    const uint32_t n = count < source->m_Count ? count : source->m_Count;
    for (uint32_t k = 0; k < n; ++k)
    {
        const int32_t j = indices[k];
        if (j >= 0 && (uint32_t)j < destination->m_Count)
            Assign(source->m_X[k], destination->m_X[j]);
    }
}

// Searches by identifier on every call, where the form above reuses a table. Destination nodes
// without a match keep their transforms. Each pose must be as long as its skeleton.
template<class T>
void SkeletonPoseCopy(const Skeleton* sourceSkeleton, const SkeletonPose* source, const Skeleton* destinationSkeleton,
                      SkeletonPoseT<T>* destination)
{
    if (sourceSkeleton->m_Count == 0 || destinationSkeleton->m_Count == 0)
        return;
    for (uint32_t i = 0; i < sourceSkeleton->m_Count; ++i)
    {
        const int32_t j = SkeletonFindNode(destinationSkeleton, sourceSkeleton->m_ID[i]);
        if (j != -1)
            Assign(source->m_X[i], destination->m_X[j]);
    }
}

template<class T>
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPoseT<T>* local, SkeletonPoseT<T>* global)
{
    if (skeleton->m_Count == 0)
        return;
    global->m_X[0] = local->m_X[0];
    // Ascending order makes one pass enough: the parent's global entry is final before node i
    // reads it.
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
    {
        // A later node without a parent (a second root a stored skeleton may
        // hold) is a root too, as the forms for one node take it.
        const int32_t parent = ParentOf(skeleton, (int32_t)i);
        global->m_X[i] = parent < 0 ? local->m_X[i] : math::mul(global->m_X[parent], local->m_X[i]);
    }
}

// Recurses to the top of the chain and multiplies on the way back, so parents are ready before
// children. The stop node is computed too, from its parent's existing entry: in a chain 0-1-2-3
// with node 3 and stop 2, nodes 2 and 3 are written and global entry 1 must already be current.
template<class T>
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPoseT<T>* local, SkeletonPoseT<T>* global,
                               int32_t node, int32_t stop)
{
    const int32_t parent = ParentOf(skeleton, node);
    if (parent == -1)
    {
        global->m_X[node] = local->m_X[node];
        return;
    }
    if (node != stop)
        SkeletonPoseComputeGlobal(skeleton, local, global, parent, stop);
    global->m_X[node] = math::mul(global->m_X[parent], local->m_X[node]);
}

template<class T>
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPoseT<T>* global, SkeletonPoseT<T>* local)
{
    if (skeleton->m_Count == 0)
        return;
    // Needs local and global to be separate poses, because ascending order would otherwise
    // overwrite a parent such as node 1 before its children read it.
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
    {
        const int32_t parent = ParentOf(skeleton, (int32_t)i);
        local->m_X[i] = parent < 0 ? global->m_X[i] : math::invMul(global->m_X[parent], global->m_X[i]);
    }
    local->m_X[0] = global->m_X[0];
}

// Each step reads global entries only, so a plain upward walk will do. Passing one node as both
// node and stop converts that node alone.
template<class T>
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPoseT<T>* global, SkeletonPoseT<T>* local,
                              int32_t node, int32_t stop)
{
    for (int32_t n = node;;)
    {
        const int32_t parent = ParentOf(skeleton, n);
        if (parent == -1)
        {
            local->m_X[n] = global->m_X[n];
            return;
        }
        local->m_X[n] = math::invMul(global->m_X[parent], global->m_X[n]);
        if (n == stop)
            return;
        n = parent;
    }
}

// Translations and scales in global keep what they held. Renormalising at each node stops rounding
// errors from growing along the chain.
void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    if (skeleton->m_Count == 0)
        return;
    global->m_X[0].q = local->m_X[0].q;
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
    {
        const int32_t parent = ParentOf(skeleton, (int32_t)i);
        global->m_X[i].q = parent < 0 ? local->m_X[i].q
                                      : math::normalize(math::quatMul(global->m_X[parent].q, local->m_X[i].q));
    }
}

void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t node, int32_t stop)
{
    const int32_t parent = ParentOf(skeleton, node);
    if (parent == -1)
    {
        global->m_X[node].q = local->m_X[node].q;
        return;
    }
    if (node != stop)
        SkeletonPoseComputeGlobalQ(skeleton, local, global, parent, stop);
    global->m_X[node].q = math::normalize(math::quatMul(global->m_X[parent].q, local->m_X[node].q));
}

void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local)
{
    if (skeleton->m_Count == 0)
        return;
    // Running downwards, a node's parent still holds its global rotation when it is read, so local
    // and global may be the same pose. The index is unsigned: without the early return a count of
    // 0 would start at 4294967295.
    for (uint32_t i = skeleton->m_Count - 1; i >= 1; --i)
    {
        const int32_t parent = ParentOf(skeleton, (int32_t)i);
        // The conjugate equals the inverse for unit quaternions only, so the global rotations must
        // be normalised.
        local->m_X[i].q = parent < 0 ? global->m_X[i].q
                                     : math::normalize(math::quatMul(math::quatConj(global->m_X[parent].q), global->m_X[i].q));
    }
    local->m_X[0].q = global->m_X[0].q;
}

void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node, int32_t stop)
{
    for (int32_t n = node;;)
    {
        const int32_t parent = ParentOf(skeleton, n);
        if (parent == -1)
        {
            local->m_X[n].q = global->m_X[n].q;
            return;
        }
        local->m_X[n].q = math::normalize(math::quatMul(math::quatConj(global->m_X[parent].q), global->m_X[n].q));
        if (n == stop)
            return;
        n = parent;
    }
}

// The templates are defined in this source file, so other sources can link only to the types
// instantiated here. A new pose type needs its own line below and an Assign overload for the
// copies.
#define INSTANTIATE_POSE_FUNCTIONS(T)                                                                                        \
    template SkeletonPoseT<T>* CreateSkeletonPose<T>(const Skeleton*, memory::Allocator&);                                  \
    template void DestroySkeletonPose<T>(SkeletonPoseT<T>*, memory::Allocator&);                                            \
    template void SkeletonPoseCopy<T>(const SkeletonPose*, SkeletonPoseT<T>*);                                              \
    template void SkeletonPoseCopy<T>(const SkeletonPose*, SkeletonPoseT<T>*, uint32_t, const int32_t*);                    \
    template void SkeletonPoseCopy<T>(const Skeleton*, const SkeletonPose*, const Skeleton*, SkeletonPoseT<T>*);            \
    template void SkeletonPoseComputeGlobal<T>(const Skeleton*, const SkeletonPoseT<T>*, SkeletonPoseT<T>*);                \
    template void SkeletonPoseComputeGlobal<T>(const Skeleton*, const SkeletonPoseT<T>*, SkeletonPoseT<T>*, int32_t, int32_t); \
    template void SkeletonPoseComputeLocal<T>(const Skeleton*, const SkeletonPoseT<T>*, SkeletonPoseT<T>*);                 \
    template void SkeletonPoseComputeLocal<T>(const Skeleton*, const SkeletonPoseT<T>*, SkeletonPoseT<T>*, int32_t, int32_t);

INSTANTIATE_POSE_FUNCTIONS(math::trsX)
INSTANTIATE_POSE_FUNCTIONS(math::affineX)
#undef INSTANTIATE_POSE_FUNCTIONS
}
}
