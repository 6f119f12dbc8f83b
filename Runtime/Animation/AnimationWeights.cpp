/*
 * Turns the raw weights of a list of states into blend weights that add up to 1, or to 0 when
 * nothing contributes. Both CalculateWeights overloads differ only in the test for which states
 * take part and share one template for the arithmetic. That template works on runs of neighbouring
 * states, so the list must already be sorted with GreaterLayer.
 */
#include "Runtime/Animation/AnimationWeights.h"

#include <algorithm>
#include <cstdlib>

#include "Runtime/Animation/AnimationState.h"

namespace
{
const float kActiveWeight = 0.0001f;
/// Scratch arrays below this size live on the stack.
const size_t kStackScratchBytes = 2000;

/// A float and an int scratch array of count entries: on the stack when small.
class WeightScratch
{
public:
    explicit WeightScratch(int count)
    {
        // At 4 bytes an entry, 496 entries give 1984 + 15 = 1999 and stay on the stack, filling
        // the arrays exactly; 497 give 2003 and go to the heap.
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
        // Both heap pointers stay null in the stack case, where free does nothing.
        std::free(m_HeapSums);
        std::free(m_HeapGroups);
    }
    // A copy would point into the other object's stack arrays or free its heap blocks a second
    // time.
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
        // The group number never exceeds i, so the sum of a group is zeroed before the first
        // weight is added to it.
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
    // With group sums 0.25 and 2, the first gets scale 1 and leaves 0.75; the second gets 0.75 / 2
    // = 0.375 and leaves 0. A sum below 1 is not scaled up here.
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
    // A lone state of weight 0.5 has total 0.5 and is doubled to 1. A total near zero gives all
    // zeros instead of a division by it.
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
    // The test against 32 comes first because shifting a 32-bit value by 32 or more is undefined;
    // later states get weight 0.
    CalculateWeightsImpl(states, count, weights, [&](int i) { return i < 32 && (mask & (1u << i)) != 0; });
}

bool GreaterLayer(const AnimationState* a, const AnimationState* b)
{
    // The comparison is strict, as the standard sorts require: states of one layer compare false
    // both ways.
    return a->GetLayer() > b->GetLayer();
}
