#pragma once

#include <initializer_list>

#include "Runtime/Math/AnimationCurve.h"

namespace curvetest
{
/// (time, value, inSlope, outSlope) of one float key.
struct KeySpec
{
    float time, value, inSlope, outSlope;
};

inline AnimationCurve MakeCurve(std::initializer_list<KeySpec> keys)
{
    AnimationCurve curve;
    for (const KeySpec& spec : keys)
    {
        Keyframe key(spec.time, spec.value);
        key.inSlope = spec.inSlope;
        key.outSlope = spec.outSlope;
        curve.GetArray().push_back(key);
    }
    return curve;
}

/// Keys at the given (time, value) pairs with zero slopes.
template<class T>
AnimationCurveTpl<T> MakeCurveOf(std::initializer_list<KeyframeTpl<T>> keys)
{
    AnimationCurveTpl<T> curve;
    for (const KeyframeTpl<T>& key : keys)
        curve.GetArray().push_back(key);
    return curve;
}

template<class T>
bool CacheIsInvalid(const typename AnimationCurveTpl<T>::Cache& cache)
{
    return cache.index == 0 && cache.time == __builtin_huge_valf();
}
}
