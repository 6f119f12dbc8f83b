#pragma once

// Animation sets: the clips one controller plays with the bindings of their
// curves to animated values; per-instance clip memories; the node states of
// the animation graph; and the transfers between sampled clips, value arrays
// and skeleton poses. Run-time records with plain pointers, never stored.

#include <cstdint>

#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Animation/kinetra/ValueArray.h"

class AnimationClip;

namespace kinetra
{
namespace animation
{
/// Per value of each storage kind the first clip curve that drives it, -1 when unbound.
struct ClipBindings
{
    int16_t* m_PositionIndex;
    int16_t* m_QuaternionIndex;
    int16_t* m_EulerIndex;
    int16_t* m_RotationOrder;
    int16_t* m_ScaleIndex;
    int16_t* m_FloatIndex;
    int16_t* m_IntIndex;
    /// The clip's table of integer values (entries the set's stride apart); the clip's own.
    const int32_t* m_IntegerRemap;
};

struct AnimationSet
{
    struct Clip
    {
        AnimationClip* m_Clip;
        uint32_t m_OptimizedCurveCount;
        ClipBindings m_Bindings;
    };

    uint32_t m_LayerCount;
    uint32_t m_ClipCount;
    Clip* m_ClipConstant;
    uint32_t m_ParameterCount;
    int32_t* m_ParameterBindingIndex;
    ValueArrayConstant* m_ValuesConstant;
    ValueArrayMask** m_LayerValuesMask;
    int32_t m_GravityWeightIndex;
    int32_t m_IntegerRemapStride;
    bool m_HasMotionCurves;
};
static_assert(alignof(AnimationSet) == 8, "an animation set is 8-byte aligned");

struct AnimationSetMemory
{
    uint32_t m_ClipCount;
    ClipMemory** m_ClipMemory;
    ClipOutput* m_ClipOutput;
};

struct AnimationNodeState
{
    ValueArray* m_Values;
    ValueArrayMask* m_ValuesMask;
    MotionOutput* m_MotionOutput;
    human::HumanPose* m_HumanPose;
    human::HumanPose* m_HumanPoseBase;
};

/// Where a skeleton node's translation, rotation and scale lie in a value array (0xFFFFFFFF: not a value).
struct SkeletonTQSMap
{
    uint32_t m_TIndex;
    uint32_t m_QIndex;
    uint32_t m_SIndex;
};

AnimationSet* CreateAnimationSet(uint32_t clipCount, uint32_t layerCount, uint32_t parameterCount,
                                 memory::Allocator& alloc);
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& alloc);
AnimationSetMemory* CreateAnimationSetMemory(const AnimationSet* set, bool constantCurveOptimization,
                                             memory::Allocator& alloc);
void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& alloc);

AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant* constant, bool rootMotion, bool human,
                                             bool layersAffectMassCenter, memory::Allocator& alloc);
void DestroyAnimationNodeState(AnimationNodeState* state, memory::Allocator& alloc);
void CopyAnimationNodeState(const AnimationNodeState* source, AnimationNodeState* destination, bool rootMotion,
                            bool human, const human::HumanPoseMask& mask);

/// The values one sampled clip animates, with their mask; unbound values take
/// their defaults and unboundMask. Bools are left alone.
void ValuesFromClip(const ValueArray& defaultValues, const ClipMuscleConstant& constant, const ClipOutput& output,
                    const ClipBindings& bindings, int32_t integerRemapStride, ValueArray& values,
                    ValueArrayMask& valuesMask, bool unboundMask);
/// The start, stop and reference values of the masked bound values.
void DeltasFromClip(const ClipMuscleConstant& constant, const ClipBindings& bindings, const ValueArrayMask& mask,
                    ValueArray& starts, ValueArray& stops, ValueArray& references);
/// The chain from node up to (not including) stopNode, parents first, from the values or the default pose.
void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose,
                           const ValueArray& values, const SkeletonTQSMap* map, const int32_t* indexMap,
                           skeleton::SkeletonPose& pose, int32_t node, int32_t stopNode);
/// Every node's transform into the values the map names.
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose,
                           const SkeletonTQSMap* map, ValueArray& values);
/// The chain from node up to (not including) stopNode, parents first.
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose,
                           const SkeletonTQSMap* map, const int32_t* indexMap, ValueArray& values, int32_t node,
                           int32_t stopNode);
} // namespace animation
} // namespace kinetra
