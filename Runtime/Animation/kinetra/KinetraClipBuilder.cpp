/*
 * Compiles a clip's editable curves into the runtime clip constant. The Add functions sort each
 * curve into a streamed, dense or constant set and store a pointer to it with its binding, so the
 * sample rate must be set before them and the curves must stay alive until BuildMuscleClip has
 * run. PrepareClipBuilder then counts floats and keys and finds the muscle curves, and
 * BuildMuscleClip sizes and fills the clip from those counts. PatchMuscleClipWithInfo comes last
 * and adds settings, derived values and an optional additive reference pose. All steps share one
 * float numbering: set by set, and inside a set positions, rotations, Euler angles, scales,
 * generic curves, then object curves.
 */
#include "Runtime/Animation/kinetra/KinetraClipBuilder.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"

using OrvelEngine::Animation::AnimationClipBindingConstant;
using OrvelEngine::Animation::AnimationSetBindings;
using OrvelEngine::Animation::GenericBinding;
using namespace kinetra;
using namespace kinetra::animation;

namespace
{
// Generic and object curves bound to this class are refused below, because transform properties
// have curve lists of their own.
const int kClipBuilderTransformClassID = 4;
const int kClipBuilderPositionAttribute = 1;
const int kClipBuilderRotationAttribute = 2;
const int kClipBuilderScaleAttribute = 3;
const int kClipBuilderEulerAttribute = 4;

/// Infinity, which marks a stepped key, or NaN: all exponent bits set.
bool ClipBuilderNotFinite(float value)
{
    // The test works on the bits, so it does not depend on how the compiler treats NaN
    // comparisons. 1.0f is 0x3F800000 and fails the mask test, while infinity is exactly
    // 0x7F800000 and passes.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return (bits & 0x7F800000u) == 0x7F800000u;
}

template<class T>
bool ClipBuilderAnyNotFinite(const T& value)
{
    // One bad coordinate is enough, because the coordinates of a curve are stored in the same set
    // and cannot be split between formats.
    for (int j = 0; j < TToArray::CoordinateCount<T>(); ++j)
    {
        if (ClipBuilderNotFinite(TToArray::Index(value, j)))
            return true;
    }
    return false;
}

float ClipBuilderSqrLength(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

float ClipBuilderSqrLength(const Quaternionf& q)
{
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}

// Whether key i equals key 0 with flat tangents. Every comparison is written
// so that a NaN makes it fail.
bool ClipBuilderKeyIsFlatCopy(const KeyframeTpl<float>& key, const KeyframeTpl<float>& first)
{
    // An infinite slope fails here too, so a stepped key is not taken for a flat one even when its
    // value equals the first.
    return std::fabs(key.value - first.value) <= 1e-6f && std::fabs(key.inSlope) <= 1e-6f &&
           std::fabs(key.outSlope) <= 1e-6f;
}

bool ClipBuilderKeyIsFlatCopy(const KeyframeTpl<Vector3f>& key, const KeyframeTpl<Vector3f>& first)
{
    // The limit is the square of the 1e-6 used for floats, which gives the same tolerance on the
    // vector's length without a square root.
    return ClipBuilderSqrLength(key.value - first.value) <= 1e-12f && ClipBuilderSqrLength(key.inSlope) <= 1e-12f &&
           ClipBuilderSqrLength(key.outSlope) <= 1e-12f;
}

bool ClipBuilderKeyIsFlatCopy(const KeyframeTpl<Quaternionf>& key, const KeyframeTpl<Quaternionf>& first)
{
    const Quaternionf& a = key.value;
    const Quaternionf& b = first.value;
    // A rotation and its negation are the same rotation.
    const float minus = ClipBuilderSqrLength(Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w));
    // For (0, 0, 0, 1) against (0, 0, 0, -1) the difference gives 4 and the sum gives 0, so the
    // keys count as equal.
    const float plus = ClipBuilderSqrLength(Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w));
    const float nearest = minus < plus ? minus : plus;
    return nearest <= 1e-12f && ClipBuilderSqrLength(key.inSlope) <= 1e-12f &&
           ClipBuilderSqrLength(key.outSlope) <= 1e-12f;
}

// Picks the cheapest format that can hold the curve. The order of the tests matters: a flat curve
// becomes constant even when keepStreamed is set, and only curves that pass the slope and spacing
// tests end up dense.
template<class T>
ClipOptType ClassifyCurveTpl(const AnimationCurveTpl<T>& curve, float sampleRate, bool keepStreamed)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return kClipOptNone;
    const KeyframeTpl<T>& first = curve.GetKey(0);
    bool constant = true;
    // Starts at key 0, although its value trivially matches itself, so that its own slopes are
    // checked. Otherwise a single sloped key would be stored as a constant.
    for (int i = 0; i < count && constant; ++i)
        constant = ClipBuilderKeyIsFlatCopy(curve.GetKey(i), first);
    if (constant)
        return kClipOptConstant;
    if (keepStreamed)
        return kClipOptStreamed;
    // Dense curves are stored at a fixed frame rate, which has no place for a stepped or undefined
    // tangent, so these curves keep their real keys.
    if (ClipBuilderAnyNotFinite(first.inSlope) || ClipBuilderAnyNotFinite(first.outSlope))
        return kClipOptStreamed;
    // A single key gets here when it is finite in its slopes but not flat. It has no neighbour, so
    // there is no spacing to test.
    if (count == 1)
        return kClipOptDense;
    // At 30 samples per second a frame is about 0.0333 s. Keys 0.0330 s apart differ from it by
    // -0.0003 and stay dense, while keys 0.0320 s apart differ by -0.0013 and make the curve
    // streamed.
    const float frame = 1.0f / sampleRate;
    for (int i = 1; i < count; ++i)
    {
        const KeyframeTpl<T>& key = curve.GetKey(i);
        if (ClipBuilderAnyNotFinite(key.inSlope) || ClipBuilderAnyNotFinite(key.outSlope))
            return kClipOptStreamed;
        // Keys closer than one dense frame, with a small tolerance.
        if (std::fabs(key.time - curve.GetKey(i - 1).time) - frame < -0.0005f)
            return kClipOptStreamed;
    }
    return kClipOptDense;
}

// Adds one curve and exactly one binding to the set chosen by the classification, or neither when
// the curve has no keys. Bindings are kept in call order but curves are numbered by kind, so
// callers must add positions, rotations, Euler angles, scales, generic curves and object curves in
// that order for the two to line up.
template<class T>
void AddTransformCurveToClipBuilder(AnimationCurveTpl<T>& curve, const OrvelStr& path, KinetraClipBuilder& builder,
                                    bool keepStreamed, int attribute,
                                    dynamic_array<AnimationCurveTpl<T>*> ClipOptCurveSet::*list)
{
    const ClipOptType type = ClassifyCurve(curve, builder.sampleRate, keepStreamed);
    if (type == kClipOptNone)
        return;
    // The set keeps the address of the caller's curve, not a copy, so the curve must not move or
    // die before the clip is built.
    ClipOptCurveSet& set = builder.curves[type];
    (set.*list).push_back(&curve);
    GenericBinding binding;
    OrvelEngine::Animation::CreateTransformBinding(path.c_str(), attribute, binding);
    // Euler keys hold only three angles, so the rotation order travels in the binding, shifted by
    // 10: order 4 is stored as 14.
    if (attribute == kClipBuilderEulerAttribute)
        binding.customType = (uint8_t)(curve.m_RotationOrder + 10);
    set.genericBindings.push_back(binding);
}

template<class T>
uint64_t ClipBuilderKeyTotal(const dynamic_array<AnimationCurveTpl<T>*>& list)
{
    // Sums in 64 bits, because the callers multiply the result by the number of coordinates.
    uint64_t keys = 0;
    for (const AnimationCurveTpl<T>* curve : list)
        keys += (uint64_t)curve->GetKeyCount();
    return keys;
}

/// The float curves of a set before its generic curves.
uint64_t ClipBuilderTransformFloats(const ClipOptCurveSet& set)
{
    // Two positions and one rotation give 2 * 3 + 1 * 4 = 10, so the first generic curve of that
    // set has index 10. These widths must match the steps in VisitClipOptCurveSet.
    return 3 * (uint64_t)set.positionCurves.size() + 4 * (uint64_t)set.rotationCurves.size() +
           3 * (uint64_t)set.eulerCurves.size() + 3 * (uint64_t)set.scaleCurves.size();
}

/// Visits the curves of a set in compiled order with their float curve index.
template<class Visitor>
void VisitClipOptCurveSet(const ClipOptCurveSet& set, Visitor&& visit)
{
    // The index moves on by the floats a curve occupies: two positions get 0 and 3, a rotation
    // after them gets 6 and the next curve 10. Object curves are not visited, and BuildMuscleClip
    // numbers them itself after the generic ones.
    int index = 0;
    for (AnimationCurveTpl<Vector3f>* curve : set.positionCurves)
        visit(*curve, index), index += 3;
    for (AnimationCurveTpl<Quaternionf>* curve : set.rotationCurves)
        visit(*curve, index), index += 4;
    for (AnimationCurveTpl<Vector3f>* curve : set.eulerCurves)
        visit(*curve, index), index += 3;
    for (AnimationCurveTpl<Vector3f>* curve : set.scaleCurves)
        visit(*curve, index), index += 3;
    for (AnimationCurveTpl<float>* curve : set.genericCurves)
        visit(*curve, index), index += 1;
}

template<class T>
void WriteConstantCurve(ConstantClip& clip, const AnimationCurveTpl<T>& curve, int index)
{
    // Key 0 can stand for the whole curve, since classification found every key within tolerance
    // of it. Coordinates that fall beyond the clip's data are dropped.
    const T& value = curve.GetKey(0).value;
    for (int j = 0; j < TToArray::CoordinateCount<T>(); ++j)
    {
        if ((uint32_t)(index + j) < clip.dataSize)
            clip.data[index + j] = TToArray::Index(value, j);
    }
}

// A missing table reads as -1, the same mark as a value the clip does not drive, so callers need a
// single test. The value index itself is not checked and must be below the count for its kind.
int16_t ClipBuilderBoundCurve(const int16_t* table, uint32_t value)
{
    return table != nullptr ? table[value] : (int16_t)-1;
}

/// Copies count sampled floats of the reference clip into the reference pose
/// when both indices name curves that exist.
void CopyReferencePoseFloats(float* pose, uint32_t poseCount, const float* sampled, uint32_t sampledCount, int to,
                             int from, uint32_t count)
{
    // A group is copied whole or not at all. With 10 floats in the pose, to = 8 and count = 3 end
    // at 11, so nothing is written. The sums are made in 64 bits so that they cannot wrap past the
    // check.
    if (to < 0 || from < 0 || (uint64_t)to + count > poseCount || (uint64_t)from + count > sampledCount)
        return;
    for (uint32_t j = 0; j < count; ++j)
        pose[to + j] = sampled[from + j];
}
}

// The time range starts out inverted, from plus to minus infinity, and BuildMuscleClip passes it
// on as it stands, so real times must be set before building.
KinetraClipBuilder::KinetraClipBuilder()
    : totalBindingCount(0), totalCurveCount(0), buildIfEmpty(false), startTime(INFINITY), stopTime(-INFINITY),
      sampleRate(30.0f)
{
    // -1 means that no curve drives the muscle. PrepareClipBuilder overwrites only the entries it
    // finds a curve for.
    for (int32_t& index : muscleIndexArray)
        index = -1;
}

ClipOptType ClassifyCurve(const AnimationCurveTpl<float>& curve, float sampleRate, bool keepStreamed)
{
    return ClassifyCurveTpl(curve, sampleRate, keepStreamed);
}

ClipOptType ClassifyCurve(const AnimationCurveTpl<Vector3f>& curve, float sampleRate, bool keepStreamed)
{
    return ClassifyCurveTpl(curve, sampleRate, keepStreamed);
}

ClipOptType ClassifyCurve(const AnimationCurveTpl<Quaternionf>& curve, float sampleRate, bool keepStreamed)
{
    return ClassifyCurveTpl(curve, sampleRate, keepStreamed);
}

// In this and the next three functions the attribute and the list form a pair: the attribute tells
// the binding which property is driven, and the list decides the curve's width and place in the
// numbering. Position, Euler and scale curves share one type, so the compiler will not catch a
// mismatch.
void AddPositionCurveToClipBuilder(AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path,
                                   KinetraClipBuilder& builder, bool keepStreamed)
{
    AddTransformCurveToClipBuilder(curve, path, builder, keepStreamed, kClipBuilderPositionAttribute,
                                   &ClipOptCurveSet::positionCurves);
}

void AddEulerCurveToClipBuilder(AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path, KinetraClipBuilder& builder,
                                bool keepStreamed)
{
    AddTransformCurveToClipBuilder(curve, path, builder, keepStreamed, kClipBuilderEulerAttribute,
                                   &ClipOptCurveSet::eulerCurves);
}

void AddRotationCurveToClipBuilder(AnimationCurveTpl<Quaternionf>& curve, const OrvelStr& path,
                                   KinetraClipBuilder& builder, bool keepStreamed)
{
    AddTransformCurveToClipBuilder(curve, path, builder, keepStreamed, kClipBuilderRotationAttribute,
                                   &ClipOptCurveSet::rotationCurves);
}

void AddScaleCurveToClipBuilder(AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path, KinetraClipBuilder& builder,
                                bool keepStreamed)
{
    AddTransformCurveToClipBuilder(curve, path, builder, keepStreamed, kClipBuilderScaleAttribute,
                                   &ClipOptCurveSet::scaleCurves);
}

// A generic curve takes one float and one binding. The class test comes before the empty test, so
// a curve on a transform gives the warning even when it has no keys.
void AddGenericCurveToClipBuilder(AnimationCurveTpl<float>& curve, const GenericBinding& binding,
                                  KinetraClipBuilder& builder, bool keepStreamed)
{
    const ClipOptType type = ClassifyCurve(curve, builder.sampleRate, keepStreamed);
    if (binding.classID == kClipBuilderTransformClassID)
    {
        DebugStringToFile("Cannot bind generic curve on Transform component, only position, rotation and scale curve "
                          "are supported.",
                          0, __FILE__, __LINE__, kLogModeWarning, 0);
        return;
    }
    if (type == kClipOptNone)
        return;
    builder.curves[type].genericCurves.push_back(&curve);
    builder.curves[type].genericBindings.push_back(binding);
}

// Object keys go to the streamed set whatever their spacing, as references cannot be interpolated
// or resampled. Empty lists and transform bindings are dropped without a message.
void AddPPtrCurveToClipBuilder(dynamic_array<PPtrKeyframe>& keys, const GenericBinding& binding,
                               KinetraClipBuilder& builder)
{
    if (keys.empty() || binding.classID == kClipBuilderTransformClassID)
        return;
    builder.curves[kClipOptStreamed].pptrCurves.push_back(&keys);
    builder.curves[kClipOptStreamed].genericBindings.push_back(binding);
}

// Turns object keys into an integer curve: the references are appended to the shared mapping and
// the curve stores their positions in it. Repeated references are not merged, so each key has its
// own entry.
void AddMappedPPtrCurveToStreamedClip(StreamedClipBuilder* builder, int index, AnimationClipBindingConstant& bindings,
                                      const dynamic_array<PPtrKeyframe>& keys)
{
    const int count = (int)keys.size();
    if (count == 0)
        return;
    // Small curves keep their two temporary arrays on the stack: while
    // 4·count + 15 stays below 2000 bytes, at most 496 keys.
    const bool onStack = 4 * (size_t)count + 15 < 2000;
    float stackTimes[496] = {};
    int stackValues[496] = {};
    float* times = stackTimes;
    int* values = stackValues;
    void* heap = nullptr;
    if (!onStack)
    {
        // One block holds both arrays, each rounded up to a multiple of 16 so that the second is
        // aligned as well. For 497 keys, 1988 + 15 = 2003 rounds down to 2000, and the values
        // start 2000 bytes into a block of 4000.
        const size_t bytes = ((4 * (size_t)count + 15) & ~(size_t)15);
        heap = ORVEL_MALLOC_ALIGNED(kMemTempAlloc, 2 * bytes, 16);
        // Leaves before the mapping is touched, so a failed allocation adds no entries that no key
        // refers to.
        if (heap == nullptr)
            return;
        times = static_cast<float*>(heap);
        values = reinterpret_cast<int*>(static_cast<uint8_t*>(heap) + bytes);
    }

    // Must be read before the loop appends. If the mapping already holds 5 references, three keys
    // get the values 5, 6 and 7.
    const int first = (int)bindings.pptrCurveMapping.size();
    for (int i = 0; i < count; ++i)
    {
        times[i] = keys[i].time;
        values[i] = first + i;
        bindings.pptrCurveMapping.push_back(keys[i].value);
    }
    AddIntegerCurveToStreamedClip(builder, index, times, values, count);
    if (heap != nullptr)
        ORVEL_FREE(kMemTempAlloc, heap);
}

// Run this after the last curve is added and before BuildMuscleClip, which relies on the counts
// stored here. It returns false when there is nothing to build, unless buildIfEmpty asks for an
// empty clip.
bool PrepareClipBuilder(KinetraClipBuilder& builder)
{
    // Index of the current set's first float in the whole clip. Muscle indices are clip-wide,
    // while the visitor's indices start again at 0 in each set.
    uint64_t base = 0;
    builder.totalBindingCount = 0;
    builder.totalCurveCount = 0;
    for (int k = 0; k < kClipOptTypeCount; ++k)
    {
        ClipOptCurveSet& set = builder.curves[k];
        const uint64_t transformFloats = ClipBuilderTransformFloats(set);
        set.curveCount = transformFloats + set.genericCurves.size() + set.pptrCurves.size();
        uint64_t pptrKeys = 0;
        for (const dynamic_array<PPtrKeyframe>* keys : set.pptrCurves)
            pptrKeys += keys->size();
        // Keys are counted per float, as the streamed builder is sized: a position curve with 5
        // keys counts as 15, an object curve with 5 keys as 5.
        set.keyCount = 3 * ClipBuilderKeyTotal(set.positionCurves) + 4 * ClipBuilderKeyTotal(set.rotationCurves) +
                       3 * ClipBuilderKeyTotal(set.eulerCurves) + 3 * ClipBuilderKeyTotal(set.scaleCurves) +
                       ClipBuilderKeyTotal(set.genericCurves) + pptrKeys;

        // Bindings are counted per curve and indices per float, so two offsets are needed. After
        // two position curves the first generic binding is number 2, but its float index is 6.
        const size_t genericFirst = set.positionCurves.size() + set.rotationCurves.size() + set.eulerCurves.size() +
                                    set.scaleCurves.size();
        for (size_t i = 0; i < set.genericCurves.size(); ++i)
        {
            // Stops rather than reads past the end when a set holds fewer bindings than curves.
            if (genericFirst + i >= set.genericBindings.size())
                break;
            const GenericBinding& binding = set.genericBindings[genericFirst + i];
            // Attributes past the humanoid value table have no entry; such a
            // curve is compiled like any other and read by nobody as a muscle.
            if (OrvelEngine::Animation::IsMuscleBinding(binding) &&
                binding.attribute < (uint32_t)s_ClipMuscleCurveCount)
                builder.muscleIndexArray[binding.attribute] = (int32_t)(base + transformFloats + i);
        }

        builder.totalBindingCount += set.genericBindings.size();
        builder.totalCurveCount += set.curveCount;
        base += set.curveCount;
    }
    return builder.totalCurveCount > 0 || builder.buildIfEmpty;
}

// Replaces the contents of bindings and returns a constant made with the given allocator. The
// builder is only read, so its counts must already be up to date.
ClipMuscleConstant* BuildMuscleClip(const KinetraClipBuilder& builder, AnimationClipBindingConstant& bindings,
                                    kinetra::memory::Allocator& allocator)
{
    bindings.genericBindings.clear_dealloc();
    bindings.pptrCurveMapping.clear_dealloc();
    bindings.genericBindings.reserve((size_t)builder.totalBindingCount);
    // Appends the sets in the same order in which PrepareClipBuilder advanced its base index,
    // which keeps bindings and clip-wide curve indices in step.
    for (const ClipOptCurveSet& set : builder.curves)
        bindings.genericBindings.insert(bindings.genericBindings.end(), set.genericBindings.begin(),
                                        set.genericBindings.end());

    const ClipOptCurveSet& streamedSet = builder.curves[kClipOptStreamed];
    const ClipOptCurveSet& denseSet = builder.curves[kClipOptDense];
    const ClipOptCurveSet& constantSet = builder.curves[kClipOptConstant];

    Clip* clip = CreateClipSimple(allocator);
    // Uses the stored counts, not the list sizes, so a curve added after PrepareClipBuilder would
    // not be allowed for.
    StreamedClipBuilder* streamed =
        CreateStreamedClipBuilder((uint32_t)streamedSet.curveCount, (uint32_t)streamedSet.keyCount);
    CreateConstantClip(clip->m_ConstantClip, (uint32_t)constantSet.curveCount, allocator);
    CreateDenseClip(clip->m_DenseClip, (uint32_t)denseSet.curveCount, builder.startTime, builder.stopTime,
                    builder.sampleRate, allocator);

    VisitClipOptCurveSet(streamedSet, [&](const auto& curve, int index) { AddCurveToStreamedClip(streamed, index, curve); });
    // Object curves continue where the float curves end: with 10 transform floats and 2 generic
    // curves the first one gets index 12. Only the streamed set can hold them, so the other two
    // sets need no such step.
    int pptrIndex = (int)ClipBuilderTransformFloats(streamedSet) + (int)streamedSet.genericCurves.size();
    for (const dynamic_array<PPtrKeyframe>* keys : streamedSet.pptrCurves)
        AddMappedPPtrCurveToStreamedClip(streamed, pptrIndex++, bindings, *keys);
    VisitClipOptCurveSet(denseSet, [&](const auto& curve, int index) { AddCurveToDenseClip(clip->m_DenseClip, index, curve); });
    VisitClipOptCurveSet(constantSet, [&](const auto& curve, int index) { WriteConstantCurve(clip->m_ConstantClip, curve, index); });

    // Comes after both the float and the object curves are added, since the builder is turned into
    // its final form here and destroyed right after.
    CreateStreamClipConstant(streamed, clip->m_StreamedClip, allocator);
    DestroyStreamedClipBuilder(streamed);

    // The muscle indices are copied as raw bytes, so both arrays must keep the same element type
    // and length. A null constant is passed back to the caller, and PatchMuscleClipWithInfo
    // accepts it.
    ClipMuscleConstant* constant = CreateClipMuscleConstant(clip, allocator);
    if (constant != nullptr)
        std::memcpy(constant->m_IndexArray, builder.muscleIndexArray, sizeof(constant->m_IndexArray));
    return constant;
}

void PatchMuscleClipWithInfo(AnimationClip* clip, const AnimationClipSettings& settings, bool isHumanClip,
                             ClipMuscleConstant* constant, kinetra::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The settings are written first, so the Init calls below work on a constant that already
    // holds its final times and flags.
    constant->m_StartTime = settings.m_StartTime;
    constant->m_StopTime = settings.m_StopTime;
    constant->m_OrientationOffsetY = settings.m_OrientationOffsetY;
    constant->m_Level = settings.m_Level;
    constant->m_CycleOffset = settings.m_CycleOffset;
    constant->m_LoopTime = settings.m_LoopTime;
    constant->m_LoopBlend = settings.m_LoopBlend;
    constant->m_LoopBlendOrientation = settings.m_LoopBlendOrientation;
    constant->m_LoopBlendPositionY = settings.m_LoopBlendPositionY;
    constant->m_LoopBlendPositionXZ = settings.m_LoopBlendPositionXZ;
    constant->m_KeepOriginalOrientation = settings.m_KeepOriginalOrientation;
    constant->m_KeepOriginalPositionY = settings.m_KeepOriginalPositionY;
    constant->m_KeepOriginalPositionXZ = settings.m_KeepOriginalPositionXZ;
    constant->m_HeightFromFeet = settings.m_HeightFromFeet;
    constant->m_Mirror = settings.m_Mirror;

    // The delta pose and average speed are computed for human clips only; the delta values below
    // are computed for every clip.
    if (isHumanClip)
    {
        InitClipMuscleDeltaPose(*constant);
        InitClipMuscleAverageSpeed(*constant, 20);
    }
    InitClipMuscleDeltaValues(*constant);

    // The ID is tested before the reference is turned into a pointer. A nonzero ID may still give
    // null, which the next test handles by leaving the clip without a reference pose.
    if (!settings.m_HasAdditivePose || settings.m_AdditivePoseClip.GetInstanceID() == 0)
        return;
    AnimationClip* reference = settings.m_AdditivePoseClip;
    if (reference == nullptr)
        return;
    ClipMuscleConstant* referenceConstant = reference->GetRuntimeAsset();

    kinetra::memory::KinetraAllocator temporary(kMemAnimation);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    // The order is fixed: InitClipMuscleAdditivePose takes clip 0 as the one being patched and
    // clip 1 as the reference. Swapping them would exchange the source and target indices.
    clips.push_back(clip);
    clips.push_back(reference);
    AnimationSetBindings* bindings = OrvelEngine::Animation::CreateAnimationSetBindings(clips, temporary);
    if (referenceConstant != nullptr && bindings != nullptr)
        InitClipMuscleAdditivePose(*constant, *referenceConstant, bindings, settings.m_AdditivePoseTime, allocator);
    OrvelEngine::Animation::DestroyAnimationSetBindings(bindings, temporary);
}

// Reverses the field copy in PatchMuscleClipWithInfo, so a setting added to one belongs in the
// other. The additive pose settings are not part of the constant's copied fields and keep their
// values.
void CstToAnimationClipSettings(const ClipMuscleConstant* constant, AnimationClipSettings& settings)
{
    if (constant == nullptr)
        return;
    settings.m_StartTime = constant->m_StartTime;
    settings.m_StopTime = constant->m_StopTime;
    settings.m_OrientationOffsetY = constant->m_OrientationOffsetY;
    settings.m_Level = constant->m_Level;
    settings.m_CycleOffset = constant->m_CycleOffset;
    settings.m_LoopTime = constant->m_LoopTime;
    settings.m_LoopBlend = constant->m_LoopBlend;
    settings.m_LoopBlendOrientation = constant->m_LoopBlendOrientation;
    settings.m_LoopBlendPositionY = constant->m_LoopBlendPositionY;
    settings.m_LoopBlendPositionXZ = constant->m_LoopBlendPositionXZ;
    settings.m_KeepOriginalOrientation = constant->m_KeepOriginalOrientation;
    settings.m_KeepOriginalPositionY = constant->m_KeepOriginalPositionY;
    settings.m_KeepOriginalPositionXZ = constant->m_KeepOriginalPositionXZ;
    settings.m_HeightFromFeet = constant->m_HeightFromFeet;
    settings.m_Mirror = constant->m_Mirror;
}

// Samples the reference clip at the given time and rearranges the floats into the numbering of the
// patched clip. The binding set links the two: a shared value index leads to a curve index in each
// clip. With fewer than two clips bound, an existing reference pose is left as it was.
void InitClipMuscleAdditivePose(ClipMuscleConstant& constant, ClipMuscleConstant& referenceConstant,
                                AnimationSetBindings* bindings, float time, kinetra::memory::Allocator& allocator)
{
    if (bindings == nullptr || bindings->animationSet == nullptr || bindings->animationSet->m_ClipCount < 2)
        return;
    const AnimationSet& set = *bindings->animationSet;
    kinetra::memory::KinetraAllocator temporary(kMemTempAlloc);

    const Clip* referenceClip = referenceConstant.m_Clip.GetOrNull();
    ClipMemory* memory = referenceClip != nullptr ? CreateClipMemory(referenceClip, temporary) : nullptr;
    ClipOutput* output = referenceClip != nullptr ? CreateClipOutput(referenceClip, temporary) : nullptr;
    const uint32_t sampledCount = referenceClip != nullptr ? GetClipCurveCount(referenceClip) : 0;
    if (memory != nullptr && output != nullptr)
    {
        ClipInput input = {time};
        EvaluateClip(referenceClip, &input, memory, output);
    }
    // Only the counts of this array are used, as limits for the loops over the binding tables.
    ValueArray* values = set.m_ValuesConstant != nullptr ? CreateValueArray(set.m_ValuesConstant, temporary) : nullptr;

    // The reference pose is indexed like the clip's float curves.
    if (!constant.m_ValueArrayReferencePose.IsNull())
        allocator.Deallocate(constant.m_ValueArrayReferencePose.Get());
    // The old pose was released through the same allocator that makes the new one, so every call
    // for a constant must pass the allocator that owns its pose.
    const uint32_t poseCount = constant.m_ValueArrayDeltaCount;
    float* pose = allocator.AllocateArray<float>(poseCount, 4);
    constant.m_ValueArrayReferencePose = pose;
    // The count follows the allocation, so a failed one leaves a null pose with a count of 0.
    constant.m_ValueArrayReferencePoseCount = pose != nullptr ? poseCount : 0;

    const float* sampled = output != nullptr && sampledCount != 0 ? output->m_Values : nullptr;
    if (pose != nullptr && sampled != nullptr && values != nullptr)
    {
        // If a position starts at float 6 in the clip and at float 0 in the reference, sampled
        // floats 0 to 2 go to pose floats 6 to 8.
        const ClipBindings& own = set.m_ClipConstant[0].m_Bindings;
        const ClipBindings& ref = set.m_ClipConstant[1].m_Bindings;
        for (uint32_t i = 0; i < values->m_PositionCount; ++i)
            CopyReferencePoseFloats(pose, poseCount, sampled, sampledCount, ClipBuilderBoundCurve(own.m_PositionIndex, i),
                                    ClipBuilderBoundCurve(ref.m_PositionIndex, i), 3);
        for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
        {
            const int q0 = ClipBuilderBoundCurve(own.m_QuaternionIndex, i), e0 = ClipBuilderBoundCurve(own.m_EulerIndex, i);
            const int q1 = ClipBuilderBoundCurve(ref.m_QuaternionIndex, i), e1 = ClipBuilderBoundCurve(ref.m_EulerIndex, i);
            // A value driven by both kinds in one clip has no single reference form.
            if ((q0 != -1 && e0 != -1) || (q1 != -1 && e1 != -1))
                continue;
            // Both clips must store the rotation in the same form. A quaternion in one and Euler
            // angles in the other match neither branch, since four floats cannot be copied onto
            // three angles.
            if (q0 != -1 && q1 != -1)
                CopyReferencePoseFloats(pose, poseCount, sampled, sampledCount, q0, q1, 4);
            else if (e0 != -1 && e1 != -1)
                CopyReferencePoseFloats(pose, poseCount, sampled, sampledCount, e0, e1, 3);
        }
        for (uint32_t i = 0; i < values->m_ScaleCount; ++i)
            CopyReferencePoseFloats(pose, poseCount, sampled, sampledCount, ClipBuilderBoundCurve(own.m_ScaleIndex, i),
                                    ClipBuilderBoundCurve(ref.m_ScaleIndex, i), 3);
        for (uint32_t i = 0; i < values->m_FloatCount; ++i)
            CopyReferencePoseFloats(pose, poseCount, sampled, sampledCount, ClipBuilderBoundCurve(own.m_FloatIndex, i),
                                    ClipBuilderBoundCurve(ref.m_FloatIndex, i), 1);
        // Muscle curves are paired by muscle number through the index arrays, not through the
        // binding tables. A muscle is copied only when both clips have a curve for it.
        for (int32_t i = 0; i < s_ClipMuscleCurveCount; ++i)
        {
            if (constant.m_IndexArray[i] != -1 && referenceConstant.m_IndexArray[i] != -1)
                CopyReferencePoseFloats(pose, poseCount, sampled, sampledCount, constant.m_IndexArray[i],
                                        referenceConstant.m_IndexArray[i], 1);
        }
    }

    // The temporaries are released only now because the sampled floats live inside the clip
    // output, and each goes back to the allocator that made it.
    if (values != nullptr)
        DestroyValueArray(values, temporary);
    if (output != nullptr)
        DestroyClipOutput(output, temporary);
    if (memory != nullptr)
        DestroyClipMemory(memory, temporary);
}
