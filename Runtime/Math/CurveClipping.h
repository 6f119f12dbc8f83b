#pragma once

#include "Runtime/Math/AnimationCurve.h"

// Building one curve from another while keeping the shape between the keys.

/// The key that can be inserted at time between the consecutive keys lhs and rhs
/// without changing the segment's shape; outside the segment, the nearer key's value
/// with zero slopes.
template<class T>
KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time);

/// Cuts [start, end] (held inside the source's key range) out of source into
/// destination, every time shifted by −start. False, with destination untouched, for a
/// source without keys or a range shorter than 0.001 (or reversed).
template<class T>
bool ClipAnimationCurve(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float start, float end);

/// Writes source into one component (0 x, 1 y, 2 z, 3 w) of destination, merging the
/// key times of both. Component 0 also copies the source's wrap modes.
template<class T>
void CombineCurve(const AnimationCurveTpl<float>& source, int component, AnimationCurveTpl<T>& destination);
