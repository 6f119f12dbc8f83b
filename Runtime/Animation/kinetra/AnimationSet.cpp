/*
 * Allocates and frees the run-time records of animation playback and moves data between sampled
 * clip curves, value arrays and skeleton poses. A set holds the clips and their curve bindings, a
 * set memory holds the sampling state for them, and a node state holds the resulting values with
 * their mask. ValuesFromClip uses the bindings to turn a clip's flat curve output into typed
 * values, and DeltasFromClip reads a clip's start, stop and reference values through the same
 * bindings. The skeleton functions then copy between values and node transforms through index
 * maps. Each record has to be destroyed with the allocator that created it.
 */
#include "Runtime/Animation/kinetra/AnimationSet.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"

namespace kinetra
{
namespace animation
{
using math::_float4;

namespace
{
// Marks a translation, rotation or scale in SkeletonTQSMap that has no slot in the value array.
// Those indices are unsigned, unlike the signed -1 of the clip bindings.
const uint32_t kNoValue = 0xFFFFFFFFu;

// Releases memory without running a destructor. Null is accepted, so arrays that were not
// allocated for a zero count need no test at the call.
void FreeSetArray(void* p, memory::Allocator& alloc)
{
    if (p != nullptr)
        alloc.Deallocate(p);
}

/// The curve index of a binding entry; -1 is unbound (compared as a signed value).
inline int32_t Bound(const int16_t* indices, uint32_t i)
{
    // A missing array reads as unbound for every value, so a storage kind without curves needs no
    // array. Widening from int16_t keeps the sign, so -1 stays -1 and does not become 65535.
    return indices != nullptr ? (int32_t)indices[i] : -1;
}

/// Debug check that a bound curve (and the following count - 1) lies in the sampled output.
inline void CheckCurve(int32_t curve, int32_t count, uint32_t curveCount)
{
    (void)curve;
    (void)count;
    (void)curveCount;
    // With 7 curves, a position at curve 4 passes (4 + 3 = 7) and one at curve 5 fails. The sign
    // is tested first, because the cast would turn a negative sum into a huge number.
    assert(curve >= 0 && (uint32_t)(curve + count) <= curveCount && "binding outside the clip's curves");
}
} // namespace

// Returns a set with its arrays sized but its contents still to be filled in. An array with a
// count of zero stays null.
AnimationSet* CreateAnimationSet(uint32_t clipCount, uint32_t layerCount, uint32_t parameterCount,
                                 memory::Allocator& alloc)
{
    AnimationSet* set = static_cast<AnimationSet*>(alloc.Allocate(sizeof(AnimationSet), alignof(AnimationSet)));
    // Zeroing makes each pointer null until it is assigned, which the null tests in
    // DestroyAnimationSet rely on.
    std::memset(static_cast<void*>(set), 0, sizeof(AnimationSet));
    set->m_LayerCount = layerCount;
    set->m_ClipCount = clipCount;
    set->m_ParameterCount = parameterCount;
    // These two need -1 explicitly, because the zero left by the memset could pass for a real
    // index or stride.
    set->m_GravityWeightIndex = -1;
    set->m_IntegerRemapStride = -1;
    if (clipCount > 0)
    {
        set->m_ClipConstant = static_cast<AnimationSet::Clip*>(alloc.Allocate(sizeof(AnimationSet::Clip) * clipCount, 8));
        // Zeroed bindings have null index arrays, which Bound reads as unbound, so a clip that has
        // not been filled in drives no value.
        std::memset(static_cast<void*>(set->m_ClipConstant), 0, sizeof(AnimationSet::Clip) * clipCount);
    }
    if (parameterCount > 0)
    {
        set->m_ParameterBindingIndex = static_cast<int32_t*>(alloc.Allocate(sizeof(int32_t) * parameterCount, 4));
        // -1 marks a parameter without a binding; 0 would name the first value.
        std::fill(set->m_ParameterBindingIndex, set->m_ParameterBindingIndex + parameterCount, -1);
    }
    if (layerCount > 0)
    {
        set->m_LayerValuesMask = static_cast<ValueArrayMask**>(alloc.Allocate(sizeof(ValueArrayMask*) * layerCount, 8));
        std::fill(set->m_LayerValuesMask, set->m_LayerValuesMask + layerCount, nullptr);
    }
    return set;
}

void DestroyAnimationSet(AnimationSet* set, memory::Allocator& alloc)
{
    if (set == nullptr)
        return;
    // The masks are reached through the array, so they go before it does.
    for (uint32_t i = 0; i < set->m_LayerCount && set->m_LayerValuesMask != nullptr; ++i)
        DestroyValueArrayMask(set->m_LayerValuesMask[i], alloc);
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
    {
        ClipBindings& b = set->m_ClipConstant[i].m_Bindings;
        // Only the index arrays belong to the set. m_IntegerRemap is left out because the table is
        // the clip's own, and the clip itself is not released either.
        for (int16_t* indices : {b.m_PositionIndex, b.m_QuaternionIndex, b.m_EulerIndex, b.m_RotationOrder,
                                 b.m_ScaleIndex, b.m_FloatIndex, b.m_IntIndex})
            FreeSetArray(indices, alloc);
    }
    FreeSetArray(set->m_ClipConstant, alloc);
    FreeSetArray(set->m_ParameterBindingIndex, alloc);
    FreeSetArray(set->m_LayerValuesMask, alloc);
    DestroyValueArrayConstant(set->m_ValuesConstant, alloc);
    alloc.Deallocate(set);
}

// Entry i of the result belongs to clip i of the set. The clip count is copied so that the memory
// can be destroyed without the set.
AnimationSetMemory* CreateAnimationSetMemory(const AnimationSet* set, bool constantCurveOptimization,
                                             memory::Allocator& alloc)
{
    AnimationSetMemory* memory = alloc.Construct<AnimationSetMemory>();
    memory->m_ClipCount = set->m_ClipCount;
    memory->m_ClipMemory = nullptr;
    if (set->m_ClipCount > 0)
    {
        memory->m_ClipMemory = static_cast<ClipMemory**>(alloc.Allocate(sizeof(ClipMemory*) * set->m_ClipCount, 8));
        // Clips without a runtime asset are skipped below, and their entries keep this null.
        std::fill(memory->m_ClipMemory, memory->m_ClipMemory + set->m_ClipCount, nullptr);
    }
    uint32_t largest = 0;
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
    {
        const AnimationSet::Clip& entry = set->m_ClipConstant[i];
        const ClipMuscleConstant* constant = entry.m_Clip != nullptr ? entry.m_Clip->GetRuntimeAsset() : nullptr;
        if (constant == nullptr)
            continue;
        // The flag has to agree with how the clips are sampled, since it decides whether the
        // memory covers the reduced curve count or all curves of the clip.
        const uint32_t count = constantCurveOptimization ? entry.m_OptimizedCurveCount : GetClipCurveCount(*constant);
        memory->m_ClipMemory[i] = CreateClipMemory(constant->m_Clip.GetOrNull(), (int32_t)count, alloc);
        largest = std::max(largest, count);
    }
    // One output serves all clips and is sized for the largest: counts of 12, 30 and 7 give room
    // for 30. It holds one clip's sample at a time, so a sample has to be used up before the next
    // clip is sampled.
    memory->m_ClipOutput = CreateClipOutput(largest, alloc);
    return memory;
}

void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    for (uint32_t i = 0; i < memory->m_ClipCount; ++i)
        DestroyClipMemory(memory->m_ClipMemory[i], alloc);
    FreeSetArray(memory->m_ClipMemory, alloc);
    DestroyClipOutput(memory->m_ClipOutput, alloc);
    alloc.Deallocate(memory);
}

// Optional parts depend on the flags. Root motion alone adds only the motion output; human adds
// the motion output and a pose, plus a base pose when layers do not affect the mass centre. Parts
// not asked for are null, and other functions test for that.
AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant* constant, bool rootMotion, bool human,
                                             bool layersAffectMassCenter, memory::Allocator& alloc)
{
    AnimationNodeState* state = alloc.Construct<AnimationNodeState>();
    // Values and mask are built from the same constant, so index i means the same value in both.
    state->m_Values = CreateValueArray(constant, alloc);
    state->m_ValuesMask = CreateValueArrayMask(constant, alloc);
    state->m_MotionOutput = rootMotion || human ? alloc.Construct<MotionOutput>() : nullptr;
    state->m_HumanPose = human ? alloc.Construct<human::HumanPose>() : nullptr;
    state->m_HumanPoseBase = human && !layersAffectMassCenter ? alloc.Construct<human::HumanPose>() : nullptr;
    return state;
}

void DestroyAnimationNodeState(AnimationNodeState* state, memory::Allocator& alloc)
{
    if (state == nullptr)
        return;
    if (state->m_Values != nullptr)
        DestroyValueArray(state->m_Values, alloc);
    if (state->m_ValuesMask != nullptr)
        DestroyValueArrayMask(state->m_ValuesMask, alloc);
    FreeSetArray(state->m_MotionOutput, alloc);
    FreeSetArray(state->m_HumanPose, alloc);
    FreeSetArray(state->m_HumanPoseBase, alloc);
    alloc.Deallocate(state);
}

// Both states are expected to be laid out by the same value constant. With human set, both need a
// human pose, and a destination with a base pose needs a source that has one too.
void CopyAnimationNodeState(const AnimationNodeState* source, AnimationNodeState* destination, bool rootMotion,
                            bool human, const human::HumanPoseMask& mask)
{
    ValueArrayCopy(source->m_Values, destination->m_Values);
    CopyValueMask(destination->m_ValuesMask, source->m_ValuesMask);
    // Motion is copied only when both sides have it, so a state created without root motion or
    // human can take part.
    if (destination->m_MotionOutput != nullptr && source->m_MotionOutput != nullptr)
        MotionOutputCopy(*destination->m_MotionOutput, *source->m_MotionOutput, rootMotion, human, mask);
    if (human)
    {
        human::HumanPoseCopy(*destination->m_HumanPose, *source->m_HumanPose, mask);
        if (destination->m_HumanPoseBase != nullptr)
            human::HumanPoseCopy(*destination->m_HumanPoseBase, *source->m_HumanPoseBase, mask);
    }
}

// The five storage kinds follow one pattern: look up the first curve, fall back to the default
// with unboundMask when there is none, otherwise read consecutive curves and set the mask. output
// must hold a sample of the clip these bindings were made for.
void ValuesFromClip(const ValueArray& defaultValues, const ClipMuscleConstant& constant, const ClipOutput& output,
                    const ClipBindings& bindings, int32_t integerRemapStride, ValueArray& values,
                    ValueArrayMask& valuesMask, bool unboundMask)
{
    const float* v = output.m_Values;
#ifndef NDEBUG
    const uint32_t curveCount = GetClipCurveCount(constant);
#else
    // The count serves only the asserts, which are compiled out here, so it is not computed.
    const uint32_t curveCount = 0;
    (void)constant;
#endif

    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
    {
        const int32_t p = Bound(bindings.m_PositionIndex, i);
        if (p == -1)
        {
            values.m_PositionValues[i] = defaultValues.m_PositionValues[i];
            valuesMask.m_PositionValues[i] = unboundMask;
            continue;
        }
        CheckCurve(p, 3, curveCount);
        // The three curves p, p + 1 and p + 2 are x, y and z; the unused fourth lane becomes 0.
        values.m_PositionValues[i] = math::loadFloat3(v + p, 0.0f);
        valuesMask.m_PositionValues[i] = true;
    }
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
    {
        const int32_t q = Bound(bindings.m_QuaternionIndex, i);
        const int32_t e = Bound(bindings.m_EulerIndex, i);
        // A rotation is unbound only when it has neither kind of curve. If both are bound, the
        // quaternion curves win and the Euler ones are not read.
        if (q == -1 && e == -1)
        {
            values.m_QuaternionValues[i] = defaultValues.m_QuaternionValues[i];
            valuesMask.m_QuaternionValues[i] = unboundMask;
            continue;
        }
        if (q != -1)
        {
            CheckCurve(q, 4, curveCount);
            values.m_QuaternionValues[i] = _float4(v[q], v[q + 1], v[q + 2], v[q + 3]);
        }
        else
        {
            CheckCurve(e, 3, curveCount);
            // The factor is pi / 180, so a curve value of 90 degrees becomes about 1.5708 radians,
            // which eulerToQuat is given along with this value's own rotation order.
            const _float4 euler = math::loadFloat3(v + e, 0.0f) * 0.017453292f;
            values.m_QuaternionValues[i] = math::eulerToQuat(euler, bindings.m_RotationOrder[i]);
        }
        valuesMask.m_QuaternionValues[i] = true;
    }
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
    {
        const int32_t s = Bound(bindings.m_ScaleIndex, i);
        if (s == -1)
        {
            values.m_ScaleValues[i] = defaultValues.m_ScaleValues[i];
            valuesMask.m_ScaleValues[i] = unboundMask;
            continue;
        }
        CheckCurve(s, 3, curveCount);
        // The fourth lane of a scale is 1, not 0 as for positions; DeltasFromClip fills it the
        // same way.
        values.m_ScaleValues[i] = math::loadFloat3(v + s, 1.0f);
        valuesMask.m_ScaleValues[i] = true;
    }
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
    {
        const int32_t f = Bound(bindings.m_FloatIndex, i);
        if (f == -1)
        {
            values.m_FloatValues[i] = defaultValues.m_FloatValues[i];
            valuesMask.m_FloatValues[i] = unboundMask;
            continue;
        }
        CheckCurve(f, 1, curveCount);
        values.m_FloatValues[i] = v[f];
        valuesMask.m_FloatValues[i] = true;
    }
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
    {
        const int32_t n = Bound(bindings.m_IntIndex, i);
        if (n == -1)
        {
            values.m_IntValues[i] = defaultValues.m_IntValues[i];
            valuesMask.m_IntValues[i] = unboundMask;
            continue;
        }
        CheckCurve(n, 1, curveCount);
        // The curve holds an entry number in the remap table, not the integer itself. The cast
        // drops any fraction, and the stride is in bytes: a sample of 3.0 with a stride of 4 reads
        // at byte 12.
        const uint32_t offset = (uint32_t)(int32_t)v[n] * (uint32_t)integerRemapStride;
        int32_t value;
        // Copied by bytes because the stride alone decides the offset, which need not be aligned
        // for an int32_t.
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(bindings.m_IntegerRemap) + offset, sizeof(value));
        values.m_IntValues[i] = value;
        valuesMask.m_IntValues[i] = true;
    }
}

// Reads stored per-curve data rather than a sample, so no clip output is needed. Values that are
// masked out or unbound keep what the three arrays held before, and integers are not written at
// all.
void DeltasFromClip(const ClipMuscleConstant& constant, const ClipBindings& bindings, const ValueArrayMask& mask,
                    ValueArray& starts, ValueArray& stops, ValueArray& references)
{
    const ValueDelta* d = constant.m_ValueArrayDelta.GetOrNull();
    // The reference pose is optional; without one, the start value serves as the reference for
    // each kind below.
    const float* r = constant.m_ValueArrayReferencePose.GetOrNull();
    const uint32_t deltaCount = constant.m_ValueArrayDeltaCount;
    const uint32_t referenceCount = constant.m_ValueArrayReferencePoseCount;
    (void)deltaCount;
    (void)referenceCount;
    auto check = [&](int32_t first, int32_t count) {
        CheckCurve(first, count, deltaCount);
        assert((r == nullptr || (uint32_t)(first + count) <= referenceCount) && "binding outside the reference pose");
    };
    // x, y, z (and w) of count curves from first.
    auto start = [&](int32_t c, int32_t count, float w) {
        // The fourth curve is read only for quaternions. For three curves starting at 5 of 8, the
        // entry at c + 3 would already lie past the end, so w is used instead.
        return _float4(d[c].m_Start, d[c + 1].m_Start, d[c + 2].m_Start, count == 4 ? d[c + 3].m_Start : w);
    };
    auto stop = [&](int32_t c, int32_t count, float w) {
        return _float4(d[c].m_Stop, d[c + 1].m_Stop, d[c + 2].m_Stop, count == 4 ? d[c + 3].m_Stop : w);
    };
    auto reference = [&](int32_t c, int32_t count, float w) {
        return _float4(r[c], r[c + 1], r[c + 2], count == 4 ? r[c + 3] : w);
    };

    for (uint32_t i = 0; i < starts.m_PositionCount; ++i)
    {
        const int32_t p = Bound(bindings.m_PositionIndex, i);
        if (!mask.m_PositionValues[i] || p == -1)
            continue;
        check(p, 3);
        starts.m_PositionValues[i] = start(p, 3, 0);
        stops.m_PositionValues[i] = stop(p, 3, 0);
        references.m_PositionValues[i] = r != nullptr ? reference(p, 3, 0) : starts.m_PositionValues[i];
    }
    for (uint32_t i = 0; i < starts.m_QuaternionCount; ++i)
    {
        const int32_t q = Bound(bindings.m_QuaternionIndex, i);
        const int32_t e = Bound(bindings.m_EulerIndex, i);
        if (!mask.m_QuaternionValues[i] || (q == -1 && e == -1))
            continue;
        if (q != -1)
        {
            check(q, 4);
            starts.m_QuaternionValues[i] = start(q, 4, 0);
            stops.m_QuaternionValues[i] = stop(q, 4, 0);
            references.m_QuaternionValues[i] = r != nullptr ? reference(q, 4, 0) : starts.m_QuaternionValues[i];
        }
        else
        {
            // Euler curves in degrees, converted with the binding's order.
            check(e, 3);
            const int order = bindings.m_RotationOrder[i];
            const float k = 0.017453292f;
            // Start and stop are converted to quaternions separately, each from its three angles,
            // so the results have the same form as those from quaternion curves.
            starts.m_QuaternionValues[i] = math::eulerToQuat(start(e, 3, 0) * k, order);
            stops.m_QuaternionValues[i] = math::eulerToQuat(stop(e, 3, 0) * k, order);
            references.m_QuaternionValues[i] =
                r != nullptr ? math::eulerToQuat(reference(e, 3, 0) * k, order) : starts.m_QuaternionValues[i];
        }
    }
    for (uint32_t i = 0; i < starts.m_ScaleCount; ++i)
    {
        const int32_t s = Bound(bindings.m_ScaleIndex, i);
        if (!mask.m_ScaleValues[i] || s == -1)
            continue;
        check(s, 3);
        // The last argument is the fourth lane: 1 for scales, 0 for the kinds above.
        starts.m_ScaleValues[i] = start(s, 3, 1);
        stops.m_ScaleValues[i] = stop(s, 3, 1);
        references.m_ScaleValues[i] = r != nullptr ? reference(s, 3, 1) : starts.m_ScaleValues[i];
    }
    for (uint32_t i = 0; i < starts.m_FloatCount; ++i)
    {
        const int32_t f = Bound(bindings.m_FloatIndex, i);
        if (!mask.m_FloatValues[i] || f == -1)
            continue;
        check(f, 1);
        starts.m_FloatValues[i] = d[f].m_Start;
        stops.m_FloatValues[i] = d[f].m_Stop;
        references.m_FloatValues[i] = r != nullptr ? r[f] : d[f].m_Start;
    }
}

// Two index spaces meet here: pose is indexed by node, while map and defaultPose are indexed by
// indexMap[node]. With indexMap[3] = 7, pose.m_X[3] is filled from map[7] or defaultPose.m_X[7].
// Nodes off the chain are not touched.
void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose,
                           const ValueArray& values, const SkeletonTQSMap* map, const int32_t* indexMap,
                           skeleton::SkeletonPose& pose, int32_t node, int32_t stopNode)
{
    // Parents first: walk up to the stop node, then fill on the way down.
    if (node == -1 || node == stopNode)
        return;
    // The walk also ends at a parent of -1, so passing -1 as stopNode fills the chain up to and
    // including the root.
    SkeletonPoseFromValue(skeleton, defaultPose, values, map, indexMap, pose, skeleton.m_Node[node].m_ParentId,
                          stopNode);
    const int32_t m = indexMap[node];
    const SkeletonTQSMap& t = map[m];
    math::trsX& x = pose.m_X[node];
    const math::trsX& d = defaultPose.m_X[m];
    // Each part falls back on its own, so a node with only an animated rotation keeps the default
    // translation and scale.
    x.t = t.m_TIndex != kNoValue ? values.m_PositionValues[t.m_TIndex] : d.t;
    x.q = t.m_QIndex != kNoValue ? values.m_QuaternionValues[t.m_QIndex] : d.q;
    x.s = t.m_SIndex != kNoValue ? values.m_ScaleValues[t.m_SIndex] : d.s;
}

namespace
{
// The reverse of the copy in SkeletonPoseFromValue. A part without a slot is dropped, and no mask
// is updated, so marking these values as set is left to the caller.
void NodeToValues(const math::trsX& x, const SkeletonTQSMap& t, ValueArray& values)
{
    if (t.m_TIndex != kNoValue)
        values.m_PositionValues[t.m_TIndex] = x.t;
    if (t.m_QIndex != kNoValue)
        values.m_QuaternionValues[t.m_QIndex] = x.q;
    if (t.m_SIndex != kNoValue)
        values.m_ScaleValues[t.m_SIndex] = x.s;
}
} // namespace

// Here map is indexed directly by skeleton node, so map and pose both need at least m_Count
// entries.
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose,
                           const SkeletonTQSMap* map, ValueArray& values)
{
    for (uint32_t j = 0; j < skeleton.m_Count; ++j)
        NodeToValues(pose.m_X[j], map[j], values);
}

// Writes only the chain and, like SkeletonPoseFromValue, finds each node's map entry through
// indexMap. The stop node's own values stay as they were.
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose,
                           const SkeletonTQSMap* map, const int32_t* indexMap, ValueArray& values, int32_t node,
                           int32_t stopNode)
{
    if (node == -1 || node == stopNode)
        return;
    // Recursing before the write puts ancestors first; the depth equals the number of nodes on the
    // chain.
    ValueFromSkeletonPose(skeleton, pose, map, indexMap, values, skeleton.m_Node[node].m_ParentId, stopNode);
    NodeToValues(pose.m_X[node], map[indexMap[node]], values);
}
} // namespace animation
} // namespace kinetra
