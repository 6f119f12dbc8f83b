#pragma once

// Compiling the editable curves of a clip: each curve is classified into the
// streamed, dense or constant part, the builder counts curves and keys, then
// writes the compiled clip, its muscle constant and its binding constant in
// one pass. The builder refers to the caller's curves and owns only its arrays.

#include <cstdint>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipSettings.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/kinetra/ClipBuilder.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Math/AnimationCurve.h"

namespace OrvelEngine
{
namespace Animation
{
struct AnimationSetBindings;
}
}

/// The part that stores a curve; kClipOptNone: no keys, not stored.
enum ClipOptType
{
    kClipOptNone = -1,
    kClipOptStreamed = 0,
    kClipOptDense = 1,
    kClipOptConstant = 2,
    kClipOptTypeCount = 3
};

/// The curves of one part, with one binding per added curve in add order.
struct ClipOptCurveSet
{
    dynamic_array<AnimationCurveTpl<Vector3f>*> positionCurves;
    dynamic_array<AnimationCurveTpl<Vector3f>*> eulerCurves;
    dynamic_array<AnimationCurveTpl<Quaternionf>*> rotationCurves;
    dynamic_array<AnimationCurveTpl<Vector3f>*> scaleCurves;
    dynamic_array<AnimationCurveTpl<float>*> genericCurves;
    dynamic_array<dynamic_array<PPtrKeyframe>*> pptrCurves;
    uint64_t curveCount;
    uint64_t keyCount;
    dynamic_array<OrvelEngine::Animation::GenericBinding> genericBindings;

    ClipOptCurveSet() : curveCount(0), keyCount(0) {}
};

struct KinetraClipBuilder
{
    /// Per humanoid value index, the clip curve that animates it (-1: none).
    int32_t muscleIndexArray[kinetra::animation::s_ClipMuscleCurveCount];
    ClipOptCurveSet curves[kClipOptTypeCount];
    uint64_t totalBindingCount;
    uint64_t totalCurveCount;
    bool buildIfEmpty;
    float startTime;
    float stopTime;
    float sampleRate;

    KinetraClipBuilder();
};

/// The part a curve belongs in at the given dense sample rate.
ClipOptType ClassifyCurve(const AnimationCurveTpl<float>& curve, float sampleRate, bool keepStreamed);
ClipOptType ClassifyCurve(const AnimationCurveTpl<Vector3f>& curve, float sampleRate, bool keepStreamed);
ClipOptType ClassifyCurve(const AnimationCurveTpl<Quaternionf>& curve, float sampleRate, bool keepStreamed);

/// Transform curves of the object at path below the animated root ("" is the root).
void AddPositionCurveToClipBuilder(AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path,
                                   KinetraClipBuilder& builder, bool keepStreamed);
void AddEulerCurveToClipBuilder(AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path, KinetraClipBuilder& builder,
                                bool keepStreamed);
void AddRotationCurveToClipBuilder(AnimationCurveTpl<Quaternionf>& curve, const OrvelStr& path,
                                   KinetraClipBuilder& builder, bool keepStreamed);
void AddScaleCurveToClipBuilder(AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path, KinetraClipBuilder& builder,
                                bool keepStreamed);
/// A float curve with the caller's binding; a Transform binding is refused with a warning.
void AddGenericCurveToClipBuilder(AnimationCurveTpl<float>& curve, const OrvelEngine::Animation::GenericBinding& binding,
                                  KinetraClipBuilder& builder, bool keepStreamed);
/// An object reference curve, always streamed; empty or Transform-bound curves are dropped.
void AddPPtrCurveToClipBuilder(dynamic_array<PPtrKeyframe>& keys, const OrvelEngine::Animation::GenericBinding& binding,
                               KinetraClipBuilder& builder);

/// Compiles one object reference curve at index: key i selects mapping entry
/// m + i (m the mapping's size before the call), and every key appends its object.
void AddMappedPPtrCurveToStreamedClip(kinetra::animation::StreamedClipBuilder* builder, int index,
                                      OrvelEngine::Animation::AnimationClipBindingConstant& bindings,
                                      const dynamic_array<PPtrKeyframe>& keys);

/// Counts curves and keys and fills the muscle index array; true when there is a clip to build.
bool PrepareClipBuilder(KinetraClipBuilder& builder);
/// The compiled clip in its muscle constant, from allocator, and its bindings.
kinetra::animation::ClipMuscleConstant* BuildMuscleClip(const KinetraClipBuilder& builder,
                                                        OrvelEngine::Animation::AnimationClipBindingConstant& bindings,
                                                        kinetra::memory::Allocator& allocator);

/// Writes the settings into the compiled form of clip and derives what depends
/// on them: delta pose and average speed for a human clip, the value deltas and
/// the additive reference pose.
void PatchMuscleClipWithInfo(AnimationClip* clip, const AnimationClipSettings& settings, bool isHumanClip,
                             kinetra::animation::ClipMuscleConstant* constant, kinetra::memory::Allocator& allocator);
/// The settings back from a muscle constant; the additive fields are left alone.
void CstToAnimationClipSettings(const kinetra::animation::ClipMuscleConstant* constant,
                                AnimationClipSettings& settings);
/// The reference pose of constant: referenceConstant sampled at time, for the
/// values both clips animate the same way. bindings are those of [clip, reference].
void InitClipMuscleAdditivePose(kinetra::animation::ClipMuscleConstant& constant,
                                kinetra::animation::ClipMuscleConstant& referenceConstant,
                                OrvelEngine::Animation::AnimationSetBindings* bindings, float time,
                                kinetra::memory::Allocator& allocator);
