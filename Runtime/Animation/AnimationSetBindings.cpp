#include "Runtime/Animation/AnimationSetBindings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Core/Allocator/STLAllocator.h"

namespace OrvelEngine
{
namespace Animation
{
namespace
{
enum SetBindingState
{
    kSetBindingNew = 0,
    kSetBindingConstant = 2,
    kSetBindingAnimated = 3
};

/// The work record of one distinct binding while the set is merged.
struct SetBindingIndex
{
    uint32_t type = kinetra::kValueNone;
    int32_t index = -1;
    int state = kSetBindingNew;
    /// How many constant values were recorded (a quaternion and an Euler rotation differ).
    uint32_t constantCount = 0;
    float constants[4] = {0, 0, 0, 0};
};

typedef std::map<GenericBinding, SetBindingIndex, std::less<GenericBinding>,
                 stl_allocator<std::pair<const GenericBinding, SetBindingIndex>, kMemTempAlloc, 16> >
    SetBindingMap;

inline bool IsSetTransformBinding(const GenericBinding& binding)
{
    return DoesBindingSupportConstantCurveOptimization(binding);
}

inline uint32_t SetBindingValueCount(const GenericBinding& binding)
{
    return IsSetTransformBinding(binding) ? (uint32_t)GetCurveCountForBindingType(binding.attribute) : 1u;
}

/// The compiled clip of an entry that takes part in the merge, else null.
const kinetra::animation::Clip* TakingClip(AnimationClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    kinetra::animation::ClipMuscleConstant* muscle = clip->GetRuntimeAsset();
    if (muscle == nullptr || muscle->m_Clip.IsNull())
        return nullptr;
    return muscle->m_Clip.Get();
}

/// The curve index as a table entry; an index a 16-bit table cannot hold stays unbound.
inline int16_t CurveTableEntry(uint32_t curve)
{
    return curve <= 0x7FFFu ? (int16_t)curve : (int16_t)-1;
}

template<class T>
T* CopySetArray(const std::vector<T, stl_allocator<T, kMemTempAlloc, 16> >& source, kinetra::memory::Allocator& allocator)
{
    if (source.empty())
        return nullptr;
    T* target = static_cast<T*>(allocator.Allocate(sizeof(T) * source.size(), alignof(T)));
    std::memcpy(static_cast<void*>(target), source.data(), sizeof(T) * source.size());
    return target;
}

void FreeSetBindingsArray(void* p, kinetra::memory::Allocator& allocator)
{
    if (p != nullptr)
        allocator.Deallocate(p);
}

/// Which values each layer's skeleton mask lets through.
void CreateLayerMasks(const kinetra::animation::ControllerConstant& controller, kinetra::animation::AnimationSet& set,
                      kinetra::memory::Allocator& allocator)
{
    const kinetra::ValueArrayConstant* values = set.m_ValuesConstant;
    for (uint32_t layer = 0; layer < set.m_LayerCount && layer < controller.m_LayerCount; ++layer)
    {
        kinetra::ValueArrayMask* mask = kinetra::CreateValueArrayMask(values, allocator);
        set.m_LayerValuesMask[layer] = mask;
        const kinetra::animation::LayerConstant& layerConstant = *controller.m_LayerArray[layer];
        const kinetra::skeleton::SkeletonMask* skeletonMask = layerConstant.m_SkeletonMask.GetOrNull();
        const uint32_t elementCount = skeletonMask != nullptr ? skeletonMask->m_Count : 0;
        for (uint32_t i = 0; i < values->m_Count; ++i)
        {
            const kinetra::ValueConstant& value = values->m_ValueArray[i];
            bool in = elementCount == 0 || value.m_Type == kinetra::kValueFloat;
            for (uint32_t e = 0; !in && e < elementCount; ++e)
            {
                const kinetra::skeleton::SkeletonMaskElement& element = skeletonMask->m_Data[e];
                in = element.m_Weight > 0.0f && (value.m_ID == 0 || value.m_ID == element.m_PathHash);
            }
            switch (value.m_Type)
            {
            case kinetra::kValueFloat:
                mask->m_FloatValues[value.m_Index] = in;
                break;
            case kinetra::kValueInt:
                mask->m_IntValues[value.m_Index] = in;
                break;
            case kinetra::kValuePosition:
                mask->m_PositionValues[value.m_Index] = in;
                break;
            case kinetra::kValueQuaternion:
                mask->m_QuaternionValues[value.m_Index] = in;
                break;
            case kinetra::kValueScale:
                mask->m_ScaleValues[value.m_Index] = in;
                break;
            default:
                break;
            }
        }
    }
}
} // namespace

AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips, uint32_t layerCount,
                                                 const kinetra::ValueArrayConstant* controllerValues,
                                                 kinetra::memory::Allocator& allocator)
{
    using namespace kinetra;
    using namespace kinetra::animation;

    const uint32_t clipCount = (uint32_t)clips.size();
    const uint32_t controllerValueCount = controllerValues != nullptr ? controllerValues->m_Count : 0;
    AnimationSet* set = CreateAnimationSet(clipCount, layerCount, controllerValueCount, allocator);
    set->m_IntegerRemapStride = 4;

    // Clip entries, and the merge of every taking clip's bindings.
    SetBindingMap work;
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        AnimationSet::Clip& entry = set->m_ClipConstant[i];
        entry.m_Clip = clips[i];
        const Clip* compiled = TakingClip(clips[i]);
        if (compiled == nullptr)
            continue;
        set->m_HasMotionCurves |= HasMotionCurves(*clips[i]->GetRuntimeAsset());
        // Read through the clip's const view: taking the writing one counts as a change of the clip.
        const AnimationClip& source = *clips[i];
        const AnimationClipBindingConstant& constant = source.GetBindingConstant();
        entry.m_Bindings.m_IntegerRemap =
            constant.pptrCurveMapping.empty() ? nullptr : reinterpret_cast<const int32_t*>(constant.pptrCurveMapping.data());

        const uint32_t firstConstant = compiled->m_StreamedClip.curveCount + compiled->m_DenseClip.m_CurveCount;
        const uint32_t constantCount = compiled->m_ConstantClip.dataSize;
        const float* constantValues = compiled->m_ConstantClip.data.GetOrNull();
        uint32_t c = 0;
        for (const GenericBinding& binding : constant.genericBindings)
        {
            const uint32_t n = SetBindingValueCount(binding);
            SetBindingIndex& slot = work[binding];
            // A constant needs all its values among the clip's constant curves.
            if (c < firstConstant || !IsSetTransformBinding(binding) || c - firstConstant + n > constantCount)
            {
                slot.state = kSetBindingAnimated;
            }
            else if (slot.state == kSetBindingNew)
            {
                slot.state = kSetBindingConstant;
                slot.constantCount = n;
                std::memcpy(slot.constants, constantValues + (c - firstConstant), n * sizeof(float));
            }
            else if (slot.state == kSetBindingConstant &&
                     (slot.constantCount != n || std::memcmp(slot.constants, constantValues + (c - firstConstant), n * sizeof(float)) != 0))
            {
                slot.state = kSetBindingAnimated;
            }
            c += n;
        }
    }

    // Animated entries, then constant ones, each in map order.
    typedef std::vector<SetBindingMap::value_type*, stl_allocator<SetBindingMap::value_type*, kMemTempAlloc, 16> > EntryList;
    EntryList ordered;
    ordered.reserve(work.size());
    for (SetBindingMap::value_type& item : work)
        if (item.second.state == kSetBindingAnimated)
            ordered.push_back(&item);
    const size_t animatedEntries = ordered.size();
    for (SetBindingMap::value_type& item : work)
        if (item.second.state != kSetBindingAnimated)
            ordered.push_back(&item);

    // Kinds, value indices and the result's arrays.
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, ints = 0;
    std::vector<GenericBinding, stl_allocator<GenericBinding, kMemTempAlloc, 16> > floatBindings, pptrBindings;
    std::vector<TransformBinding, stl_allocator<TransformBinding, kMemTempAlloc, 16> > transformBindings;
    std::vector<float, stl_allocator<float, kMemTempAlloc, 16> > constantValues;
    uint64_t animatedTransforms = 0;
    for (size_t k = 0; k < ordered.size(); ++k)
    {
        const GenericBinding& binding = ordered[k]->first;
        SetBindingIndex& slot = ordered[k]->second;
        if (IsSetTransformBinding(binding))
        {
            switch (binding.attribute)
            {
            case 1:
                slot.type = kValuePosition;
                slot.index = (int32_t)positions++;
                break;
            case 2:
            case 4:
                slot.type = kValueQuaternion;
                slot.index = (int32_t)rotations++;
                break;
            case 3:
                slot.type = kValueScale;
                slot.index = (int32_t)scales++;
                break;
            default:
                // Not a value: takes no slot and no place among the transform bindings.
                continue;
            }
            transformBindings.push_back(TransformBinding{binding.path, binding.attribute});
            if (k < animatedEntries)
                animatedTransforms = transformBindings.size();
            else
                constantValues.insert(constantValues.end(), slot.constants, slot.constants + slot.constantCount);
        }
        else if (IsPPtrAnimation(binding))
        {
            slot.type = kValueInt;
            slot.index = (int32_t)ints++;
            pptrBindings.push_back(binding);
        }
        else if (!IsMuscleBinding(binding))
        {
            slot.type = kValueFloat;
            slot.index = (int32_t)floats++;
            floatBindings.push_back(binding);
        }
    }

    // Per clip: set value -> its own curve.
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        const Clip* compiled = TakingClip(clips[i]);
        if (compiled == nullptr)
            continue;
        AnimationSet::Clip& entry = set->m_ClipConstant[i];
        ClipBindings& tables = entry.m_Bindings;
        auto table = [&](uint32_t count, int16_t fill) {
            int16_t* indices = allocator.AllocateArray<int16_t>(count, alignof(int16_t));
            for (uint32_t j = 0; j < count; ++j)
                indices[j] = fill;
            return indices;
        };
        tables.m_PositionIndex = table(positions, -1);
        tables.m_QuaternionIndex = table(rotations, -1);
        tables.m_EulerIndex = table(rotations, -1);
        tables.m_RotationOrder = table(rotations, 0);
        tables.m_ScaleIndex = table(scales, -1);
        tables.m_FloatIndex = table(floats, -1);
        tables.m_IntIndex = table(ints, -1);

        // Bindings of a damaged clip that name curves past its last one stay unbound.
        const uint32_t curveCount = GetClipCurveCount(compiled);
        uint32_t c = 0, lastAnimated = 0;
        const AnimationClip& source = *clips[i];
        for (const GenericBinding& binding : source.GetBindingConstant().genericBindings)
        {
            const uint32_t n = SetBindingValueCount(binding);
            const SetBindingIndex& slot = work.find(binding)->second;
            switch (c + n <= curveCount ? slot.type : (uint32_t)kValueNone)
            {
            case kValueFloat:
                tables.m_FloatIndex[slot.index] = CurveTableEntry(c);
                break;
            case kValueInt:
                tables.m_IntIndex[slot.index] = CurveTableEntry(c);
                break;
            case kValuePosition:
                tables.m_PositionIndex[slot.index] = CurveTableEntry(c);
                break;
            case kValueScale:
                tables.m_ScaleIndex[slot.index] = CurveTableEntry(c);
                break;
            case kValueQuaternion:
                if (binding.attribute == 4)
                {
                    tables.m_EulerIndex[slot.index] = CurveTableEntry(c);
                    // Euler bindings carry 10 + their rotation order.
                    const int order = (int)binding.customType - 10;
                    tables.m_RotationOrder[slot.index] = (int16_t)(order >= 0 && order <= 5 ? order : 0);
                }
                else
                {
                    tables.m_QuaternionIndex[slot.index] = CurveTableEntry(c);
                }
                break;
            default:
                break;
            }
            c += n;
            if (slot.state == kSetBindingAnimated)
                lastAnimated = c;
        }

        uint32_t largestIndex = 0;
        for (int32_t index : clips[i]->GetRuntimeAsset()->m_IndexArray)
            if (index > 0 && (uint32_t)index > largestIndex)
                largestIndex = (uint32_t)index;
        entry.m_OptimizedCurveCount = std::max(lastAnimated, largestIndex + 1);
    }

    // The set's value constant: floats, object references, then transforms.
    const uint32_t valueCount = floats + ints + (uint32_t)transformBindings.size();
    ValueArrayConstant* values = CreateValueArrayConstant(kValueFloat, valueCount, allocator);
    ValueConstant* valueArray = valueCount != 0 ? values->m_ValueArray.Get() : nullptr;
    uint32_t v = 0;
    for (uint32_t j = 0; j < floats; ++j, ++v)
    {
        valueArray[v].m_ID = floatBindings[j].attribute;
        valueArray[v].m_Type = kValueFloat;
        valueArray[v].m_Index = j;
    }
    for (uint32_t j = 0; j < ints; ++j, ++v)
    {
        valueArray[v].m_ID = pptrBindings[j].attribute;
        valueArray[v].m_Type = kValueInt;
        valueArray[v].m_Index = j;
    }
    uint32_t typed[3] = {0, 0, 0};
    for (const TransformBinding& binding : transformBindings)
    {
        const uint32_t kind = binding.attribute == 1 ? 0 : binding.attribute == 3 ? 2 : 1;
        static const uint32_t kKindTypes[3] = {kValuePosition, kValueQuaternion, kValueScale};
        valueArray[v].m_ID = binding.path;
        valueArray[v].m_Type = kKindTypes[kind];
        valueArray[v].m_Index = typed[kind]++;
        ++v;
    }
    set->m_ValuesConstant = values;

    // Animator floats named like controller parameters feed those parameters.
    if (controllerValues != nullptr)
    {
        for (uint32_t j = 0; j < floats; ++j)
        {
            if (floatBindings[j].classID != 95)
                continue;
            const int32_t parameter = FindValueIndex(controllerValues, floatBindings[j].attribute);
            if (parameter != -1)
                set->m_ParameterBindingIndex[parameter] = (int32_t)j;
        }
    }
    const int32_t gravity = FindValueIndex(values, CRCKey(eGravityWeight));
    set->m_GravityWeightIndex = gravity != -1 ? (int32_t)valueArray[gravity].m_Index : -1;

    AnimationSetBindings* result = allocator.Construct<AnimationSetBindings>();
    result->genericBindingsCount = floatBindings.size();
    result->genericBindings = CopySetArray(floatBindings, allocator);
    result->genericPPtrBindingsCount = pptrBindings.size();
    result->genericPPtrBindings = CopySetArray(pptrBindings, allocator);
    result->animatedTransformBindingsCount = animatedTransforms;
    result->transformBindingsCount = transformBindings.size();
    result->transformBindings = CopySetArray(transformBindings, allocator);
    result->constantValuesCount = constantValues.size();
    result->constantValues = CopySetArray(constantValues, allocator);
    result->animationSet = set;
    return result;
}

AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips,
                                                 kinetra::memory::Allocator& allocator)
{
    return CreateAnimationSetBindings(clips, 1, nullptr, allocator);
}

AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller,
                                                 const dynamic_array<AnimationClip*>& clips,
                                                 kinetra::memory::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    AnimationSetBindings* bindings = CreateAnimationSetBindings(clips, controller->m_LayerCount,
                                                                controller->m_Values.GetOrNull(), allocator);
    CreateLayerMasks(*controller, *bindings->animationSet, allocator);
    return bindings;
}

AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller,
                                                 const dynamic_array<PPtr<AnimationClip> >& clips,
                                                 kinetra::memory::Allocator& allocator)
{
    dynamic_array<AnimationClip*> resolved(kMemDynamicArray);
    resolved.reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
        resolved.push_back(reference.GetInstanceID() != 0 ? static_cast<AnimationClip*>(reference) : nullptr);
    return CreateAnimationSetBindings(controller, resolved, allocator);
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinetra::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    FreeSetBindingsArray(bindings->genericBindings, allocator);
    FreeSetBindingsArray(bindings->genericPPtrBindings, allocator);
    FreeSetBindingsArray(bindings->transformBindings, allocator);
    FreeSetBindingsArray(bindings->constantValues, allocator);
    kinetra::animation::DestroyAnimationSet(bindings->animationSet, allocator);
    allocator.Deallocate(bindings);
}
}
}
