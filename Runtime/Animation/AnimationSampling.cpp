#include "Runtime/Animation/AnimationSampling.h"

#include <algorithm>
#include <cstdlib>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/Transform.h"

namespace
{
/// A float and an int scratch array of count entries: on the stack when small.
class WeightScratch
{
public:
    explicit WeightScratch(int count)
    {
        const size_t bytes = sizeof(float) * (size_t)count;
        if (bytes + 15 < kStackScratchBytes)
        {
            m_Sums = m_StackSums;
            m_Groups = m_StackGroups;
        }
        else
        {
            m_HeapSums = static_cast<float*>(std::malloc(bytes));
            m_HeapGroups = static_cast<int*>(std::malloc(sizeof(int) * (size_t)count));
            m_Sums = m_HeapSums;
            m_Groups = m_HeapGroups;
        }
    }
    ~WeightScratch()
    {
        std::free(m_HeapSums);
        std::free(m_HeapGroups);
    }
    WeightScratch(const WeightScratch&) = delete;
    WeightScratch& operator=(const WeightScratch&) = delete;

    float* m_Sums;
    int* m_Groups;

private:
    float m_StackSums[(kStackScratchBytes - 16) / sizeof(float)];
    int m_StackGroups[(kStackScratchBytes - 16) / sizeof(int)];
    float* m_HeapSums = nullptr;
    int* m_HeapGroups = nullptr;
};

template<class TakesPart>
void CalculateWeightsImpl(AnimationState* const* states, int count, float* weights, TakesPart takesPart)
{
    if (count <= 0)
        return;
    WeightScratch scratch(count);
    float* sums = scratch.m_Sums;
    int* groups = scratch.m_Groups;

    // Group by runs of one layer.
    int group = 0;
    int groupCount = 0;
    for (int i = 0; i < count; ++i)
    {
        sums[i] = 0.0f;
        groups[i] = -1;
        weights[i] = 0.0f;
        if (!takesPart(i))
            continue;
        if (i > 0 && states[i]->GetLayer() != states[i - 1]->GetLayer())
            ++group;
        groups[i] = group;
        groupCount = group + 1;
        sums[group] += states[i]->GetWeight();
        weights[i] = states[i]->GetWeight();
    }

    // Fill from the highest layer down.
    float remaining = 1.0f;
    for (int g = 0; g < groupCount; ++g)
    {
        const float sum = sums[g];
        const float scale = remaining / std::max(sum, 1.0f);
        remaining = std::max(0.0f, remaining - remaining * sum);
        sums[g] = scale;
    }
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        if (groups[i] >= 0)
            weights[i] *= sums[groups[i]];
        total += weights[i];
    }
    const float normalise = total > kActiveWeight ? 1.0f / total : 0.0f;
    for (int i = 0; i < count; ++i)
        weights[i] *= normalise;
}
} // namespace

void CalculateWeights(AnimationState* const* states, int count, int curveIndex, float* weights)
{
    CalculateWeightsImpl(states, count, weights, [&](int i) {
        const AnimationState& state = *states[i];
        return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kActiveWeight &&
               state.GetCurves() != nullptr && state.GetCurves()[curveIndex] != nullptr &&
               state.GetBlendMode() == kBlendNormal;
    });
}

void CalculateWeights(AnimationState* const* states, int count, uint32_t mask, float* weights)
{
    CalculateWeightsImpl(states, count, weights, [&](int i) { return i < 32 && (mask & (1u << i)) != 0; });
}

bool GreaterLayer(const AnimationState* a, const AnimationState* b)
{
    return a->GetLayer() > b->GetLayer();
}

namespace
{
const char* const kTransformAttributes[4] = {"m_LocalRotation", "m_LocalEuler", "m_LocalPosition", "m_LocalScale"};
const uint32_t kVectorTypes[3] = {kBindTransformEuler, kBindTransformPosition, kBindTransformScale};

bool IsTransformTarget(uint32_t targetType)
{
    return targetType >= kBindTransformPosition && targetType <= kBindTransformEuler;
}

/// Calls visit(id, curve) for every curve of the clip in binding order; hashes are computed once and cached.
template<class Visit>
void ForEachClipCurve(AnimationClip& clip, Visit visit)
{
    AnimationClip::QuaternionCurves& rotations = clip.GetRotationCurves();
    for (size_t i = 0; i < rotations.size(); ++i)
    {
        CurveID id(rotations[i].path.c_str(), 4, kTransformAttributes[0], nullptr, rotations[i].hash);
        if (id.hash == 0)
            id.CalculateHash(), rotations[i].hash = id.hash;
        visit(id, &rotations[i].curve, rotations[i].curve.GetKeyCount() != 0, (uint32_t)kBindTransformRotation);
    }
    AnimationClip::Vector3Curves* vectors[3] = {&clip.GetEulerCurves(), &clip.GetPositionCurves(),
                                                &clip.GetScaleCurves()};
    for (int list = 0; list < 3; ++list)
    {
        AnimationClip::Vector3Curves& curves = *vectors[list];
        for (size_t i = 0; i < curves.size(); ++i)
        {
            CurveID id(curves[i].path.c_str(), 4, kTransformAttributes[list + 1], nullptr, curves[i].hash);
            if (id.hash == 0)
                id.CalculateHash(), curves[i].hash = id.hash;
            visit(id, &curves[i].curve, curves[i].curve.GetKeyCount() != 0, kVectorTypes[list]);
        }
    }
    AnimationClip::FloatCurves& floats = clip.GetFloatCurves();
    for (size_t i = 0; i < floats.size(); ++i)
    {
        MonoScript* script = floats[i].script;
        CurveID id(floats[i].path.c_str(), floats[i].classID, floats[i].attribute.c_str(), script, floats[i].hash);
        if (id.hash == 0)
            id.CalculateHash(), floats[i].hash = id.hash;
        visit(id, &floats[i].curve, floats[i].curve.GetKeyCount() != 0, 0u);
    }
}
} // namespace

void InsertAnimationClipCurveIDs(CurveIDLookup& lookup, AnimationClip& clip)
{
    ForEachClipCurve(clip, [&](const CurveID& id, void*, bool, uint32_t) { AnimationBinder::InsertCurveIDIntoLookup(lookup, id); });
}

void AssignBoundCurve(const CurveIDLookup& lookup, const CurveID& id, void* curve,
                      const dynamic_array<BoundCurveDeprecated>& bound, AnimationState& state)
{
    CurveIDLookup::const_iterator found = lookup.find(id);
    if (found == lookup.end() || state.GetCurves() == nullptr)
        return;
    const unsigned index = found->second;
    if (index < bound.size())
    {
        const BoundCurveDeprecated& record = bound[index];
        if (record.targetType >= kBindTransformPosition && record.targetType <= kBindTransformEuler &&
            !state.ShouldMixTransform(*static_cast<Transform*>(record.targetObject)))
            return;
    }
    state.GetCurves()[index] = curve;
}

void AssignStateCurves(const CurveIDLookup& lookup, const dynamic_array<BoundCurveDeprecated>& bound,
                       AnimationState& state)
{
    if (state.GetClip() == nullptr)
        return;
    ForEachClipCurve(*state.GetClip(), [&](const CurveID& id, void* curve, bool hasKeys, uint32_t transformType) {
        if (!hasKeys)
            return;
        // A float curve named like a transform field binds as that field; the
        // blend would read it as a vector curve, so it is left out.
        CurveIDLookup::const_iterator found = lookup.find(id);
        if (found != lookup.end() && found->second < bound.size())
        {
            const uint32_t type = bound[found->second].targetType;
            if (transformType != 0 ? (type != 0 && type != transformType) : IsTransformTarget(type))
                return;
        }
        AssignBoundCurve(lookup, id, curve, bound, state);
    });
}
