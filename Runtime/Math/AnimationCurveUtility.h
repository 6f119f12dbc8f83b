#pragma once

#include "Runtime/Math/AnimationCurve.h"

// Keyframe slopes computed from neighbouring keys, and key editing that keeps a
// curve's shape sensible. A key index outside the curve leaves it unchanged.

/// Smooth slope of one key (float and Quaternionf): the average of the chords to its
/// neighbours, weighted by bias (+1 the left chord only, −1 the right chord only).
template<class T>
void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int key, float bias);
void RecalculateSplineSlope(AnimationCurveTpl<float>& curve, int key, float bias);
/// Smooth slopes with bias 0 for every key, in index order (float).
template<class T>
void RecalculateSplineSlope(AnimationCurveTpl<T>& curve);

/// Smooth slope of one key of a looping curve: key 0's left neighbour is key n − 2,
/// key n − 1's right neighbour is key 1.
template<class T>
void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int key, float bias);

/// Straight-line slopes on every segment (float); the caches are left to the caller.
template<class T>
void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve);
/// Straight-line slopes on the segment from key to key + 1 only.
template<class T>
void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve, int key);

/// Adds a key with smooth slopes and re-smooths its neighbours; its index, or −1 when
/// a key already has this time.
int AddKeySmoothTangents(AnimationCurveTpl<float>& curve, float time, float value);
/// Writes key in place when it stays between its neighbours, else re-adds it; the
/// key's index afterwards, or −1.
int UpdateCurveKey(AnimationCurveTpl<float>& curve, int index, const KeyframeTpl<float>& key);
/// Moves a key to key.time; within 0.00001 of a neighbour the key keeps its old time.
/// The key's index afterwards, or −1 (then the key is gone).
int MoveCurveKey(AnimationCurveTpl<float>& curve, int index, KeyframeTpl<float> key);

/// Closes the curve with a key at time repeating key 0, then re-smooths both ends
/// with the looping slope.
template<class T>
void AddLoopingFrame(AnimationCurveTpl<T>& curve, float time);

/// Chooses key0.outSlope and key1.inSlope so that the segment passes through point1 at
/// the fraction t1 and point2 at the fraction t2 of its length.
template<class T>
void FitTangents(KeyframeTpl<T>& key0, KeyframeTpl<T>& key1, float t1, float t2, const T& point1, const T& point2);
