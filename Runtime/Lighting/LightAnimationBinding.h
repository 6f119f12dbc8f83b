#pragma once

// Animation curves on a light's colour, cookie size, halo switch, intensity,
// range, spot angle and three shadow values. The attribute of a bound curve is
// the CRC-32 of its path; every write goes through the light's own operations,
// which unshare the light data and recompute what depends on the value.

#include <cstdint>

#include "Runtime/Settings/ModuleInterfaces.h"

class LightPropertyBinding : public IAnimationBinding
{
public:
    enum { kAttributeCount = 12 };

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    /// No object reference of a light is animatable: nothing.
    void SetPPtrValue(const BoundCurve& bind, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bind) const override;
    /// Stores the path's hash; true when it is one of the twelve.
    bool GenerateBinding(const char* attribute, bool pptrCurve, void* outputBinding) const override;
    /// -1 for object-reference curves and unknown hashes; 100001 for the halo switch, else 100002.
    int BindValue(Object& target, const void* binding, BoundCurve& bound) const override;

    /// Computes the twelve attribute hashes, in table order.
    void GenerateHashes();
    uint32_t GetHash(int index) const { return m_Hashes[index]; }
    /// The table index of hash, or -1.
    int FindAttribute(uint32_t hash) const;

    /// The twelve attribute paths, in table order.
    static const char* const kAttributePaths[kAttributeCount];

private:
    uint32_t m_Hashes[kAttributeCount] = {};
};

/// With an animation module: allocates the binding, computes its hashes and
/// registers it for lights (class 108) as custom binding type 25.
void InitializeLightAnimationBindingInterface();
/// Frees the binding (the registration is not withdrawn).
void CleanupLightAnimationBindingInterface();
/// The binding while the light class is initialised with an animation module; else null.
extern LightPropertyBinding* gLightBinding;
