#pragma once

// The compact name of one animated value of a compiled clip: hashes and small
// numbers instead of strings.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

namespace OrvelEngine
{
namespace Animation
{
/// Custom type of a humanoid muscle binding (class 95).
enum { kBindMuscle = 8 };

struct GenericBinding
{
    /// Path hash of the target transform (CRC-32 of the "/"-joined path).
    uint32_t path;
    /// What is animated: 1 position, 2 rotation, 3 scale, 4 Euler on a
    /// transform; a muscle index; a field's attribute hash.
    uint32_t attribute;
    /// Instance ID of the MonoScript for class 114, else 0.
    PPtr<Object> script;
    uint16_t classID;
    uint8_t customType;
    uint8_t isPPtrCurve;

    GenericBinding() : path(0), attribute(0), classID(0), customType(0), isPPtrCurve(0) {}

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// What each value of a compiled clip drives, and the objects its object
/// reference curves point at, by index.
struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings;
    dynamic_array<PPtr<Object> > pptrCurveMapping;

    AnimationClipBindingConstant() : genericBindings(kMemDynamicArray), pptrCurveMapping(kMemDynamicArray) {}

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

inline bool IsMuscleBinding(const GenericBinding& binding)
{
    return binding.classID == 95 && binding.customType == kBindMuscle;
}
inline bool IsPPtrAnimation(const GenericBinding& binding)
{
    return binding.isPPtrCurve != 0;
}
/// Transform (4) or RectTransform (224).
inline bool IsTransformType(int classID)
{
    return classID == 4 || classID == 224;
}
/// Values a binding carries: 4 for a rotation, 3 for a position, scale or
/// Euler rotation, 1 for anything else.
inline int GetCurveCountForBindingType(uint32_t attribute)
{
    switch (attribute)
    {
    case 2:
        return 4;
    case 1:
    case 3:
    case 4:
        return 3;
    default:
        return 1;
    }
}
} // namespace Animation
} // namespace OrvelEngine
