#pragma once

#include <initializer_list>

#include "Runtime/Math/AnimationCurve.h"

namespace curvetest
{
/// (time, value, inSlope, outSlope) of one float key.
struct KeyDesc
{
    float time, value, inSlope, outSlope;
};

inline AnimationCurve MakeCurve(std::initializer_list<KeyDesc> keys)
{
    AnimationCurve curve;
    for (const KeyDesc& desc : keys)
    {
        Keyframe key(desc.time, desc.value);
        key.inSlope = desc.inSlope;
        key.outSlope = desc.outSlope;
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
