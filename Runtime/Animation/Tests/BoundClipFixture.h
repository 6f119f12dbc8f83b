#pragma once

// Clip objects whose compiled data animate generic bindings, for the tests and
// benchmarks of the set and hierarchy bindings: the animated bindings' curves
// are dense lines, the constant ones constant curves, in the clip's order
// (animated curves first, constant curves last).

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/Tests/ClipMuscleFixture.h"
#include "Runtime/Animation/kinetra/ClipBuilder.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Crc32.h"

namespace BoundClipFixture
{
using OrvelEngine::Animation::GenericBinding;

/// One binding of a clip: a constant one holds values; an animated one runs
/// each of its curves from values[i] (0 when absent) to ends[i] (values[i] + 1
/// when absent) over length.
struct Curve
{
    GenericBinding binding;
    bool constant;
    std::vector<float> values;
    std::vector<float> ends = {};
};

inline GenericBinding Transform(const char* path, int attribute, int rotationOrder = -1)
{
    GenericBinding binding;
    OrvelEngine::Animation::CreateTransformBinding(path, attribute, binding);
    if (attribute == 4)
        binding.customType = (uint8_t)(10 + (rotationOrder < 0 ? 4 : rotationOrder));
    return binding;
}

inline GenericBinding Float(const char* path, int classID, const char* attribute)
{
    GenericBinding binding;
    binding.path = kinetra::processCRC32(path);
    binding.attribute = kinetra::processCRC32(attribute);
    binding.classID = (uint16_t)classID;
    return binding;
}

inline GenericBinding Muscle(uint32_t index)
{
    GenericBinding binding;
    binding.attribute = index;
    binding.classID = 95;
    binding.customType = OrvelEngine::Animation::kBindMuscle;
    return binding;
}

inline GenericBinding PPtr(const char* path, int classID, const char* attribute)
{
    GenericBinding binding = Float(path, classID, attribute);
    binding.isPPtrCurve = 1;
    return binding;
}

inline uint32_t ValueCount(const GenericBinding& binding)
{
    return binding.classID == 4 ? (uint32_t)OrvelEngine::Animation::GetCurveCountForBindingType(binding.attribute) : 1u;
}

/// Compiles curves into clip (animated ones must precede constant ones); the
/// muscle constant's index array is left at -1 unless lastMuscleCurve is given.
inline kinetra::animation::ClipMuscleConstant& Compile(AnimationClip& clip, const std::vector<Curve>& curves,
                                                        float length = 1.0f, int lastMuscleCurve = -1)
{
    using namespace kinetra;
    memory::ChainedAllocator& alloc = clip.GetClipAllocator();
    uint32_t animatedCount = 0, constantCount = 0;
    for (const Curve& curve : curves)
        (curve.constant ? constantCount : animatedCount) += ValueCount(curve.binding);

    animation::Clip* compiled = animation::CreateClipSimple(alloc);
    if (animatedCount != 0)
        animation::CreateDenseClip(compiled->m_DenseClip, animatedCount, 0.0f, length, 30.0f, alloc);
    animation::CreateConstantClip(compiled->m_ConstantClip, constantCount, alloc);
    uint32_t dense = 0, constant = 0;
    for (const Curve& curve : curves)
    {
        for (uint32_t i = 0; i < ValueCount(curve.binding); ++i)
        {
            const float value = i < curve.values.size() ? curve.values[i] : 0.0f;
            if (curve.constant)
                compiled->m_ConstantClip.data[constant++] = value;
            else
            {
                const float end = i < curve.ends.size() ? curve.ends[i] : value + 1;
                animation::AddCurveToDenseClip(compiled->m_DenseClip, (int)dense++, test::LineCurve(value, end, length));
            }
        }
        clip.GetBindingConstant().genericBindings.push_back(curve.binding);
    }
    animation::ClipMuscleConstant* muscle = animation::CreateClipMuscleConstant(compiled, alloc);
    for (int32_t& index : muscle->m_IndexArray)
        index = -1;
    if (lastMuscleCurve >= 0)
        muscle->m_IndexArray[3] = lastMuscleCurve;
    muscle->m_StopTime = length;
    clip.GetMuscleClip() = muscle;
    clip.SetMuscleClipSize(4096);
    return *muscle;
}
}
