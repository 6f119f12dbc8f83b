#pragma once

// Sampling helpers of the legacy Animation component: the curve keys of a
// clip, assigning a state's curves to bound records, and the blend weights
// (for one bound curve, how much each state contributes: higher layers take
// what their weights ask for, lower layers share what is left, and the result
// is normalised).

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/AnimationBinder.h"

class AnimationClip;
class AnimationState;

/// A state takes part in sampling with a weight above this.
constexpr float kActiveWeight = 0.0001f;
/// Scratch arrays below this size live on the stack.
constexpr size_t kStackScratchBytes = 2000;

/// Inserts the CurveID of every curve of the clip (rotation, Euler, position,
/// scale, then float curves, empty curves included), caching their hashes in the clip.
void InsertAnimationClipCurveIDs(CurveIDLookup& lookup, AnimationClip& clip);
/// Points the state's entry of id's index at curve, unless the mixing set
/// rejects a transform target.
void AssignBoundCurve(const CurveIDLookup& lookup, const CurveID& id, void* curve,
                      const dynamic_array<BoundCurveDeprecated>& bound, AnimationState& state);
/// AssignBoundCurve for every curve of the state's clip that has keys, in the
/// order of InsertAnimationClipCurveIDs.
void AssignStateCurves(const CurveIDLookup& lookup, const dynamic_array<BoundCurveDeprecated>& bound,
                       AnimationState& state);

/// Weights of the states for bound curve `curveIndex`; a state takes part
/// when it has a clip, is enabled, has weight above 0.0001, has a curve for
/// the index and blends normally. The states are ordered by layer, highest first.
void CalculateWeights(AnimationState* const* states, int count, int curveIndex, float* weights);
/// The same over gathered states, taking part where their bit is set in mask.
void CalculateWeights(AnimationState* const* states, int count, uint32_t mask, float* weights);

/// Sort predicate of the states: higher layers first.
bool GreaterLayer(const AnimationState* a, const AnimationState* b);
