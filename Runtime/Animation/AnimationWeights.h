#pragma once

// Blend weights of the legacy Animation component: for one bound curve, how
// much each state contributes. Higher layers take what their weights ask for,
// lower layers share what is left, and the result is normalised.

#include <cstdint>

class AnimationState;

/// Weights of the states for bound curve `curveIndex`; a state takes part
/// when it has a clip, is enabled, has weight above 0.0001, has a curve for
/// the index and blends normally. The states are ordered by layer, highest first.
void CalculateWeights(AnimationState* const* states, int count, int curveIndex, float* weights);
/// The same over gathered states, taking part where their bit is set in mask.
void CalculateWeights(AnimationState* const* states, int count, uint32_t mask, float* weights);

/// Sort predicate of the states: higher layers first.
bool GreaterLayer(const AnimationState* a, const AnimationState* b);
