#pragma once

// The animation binding of blend-shape weights: curves named "blendShape."
// followed by a channel name animate a SkinnedMeshRenderer's weights.

#include <cstdint>
#include <string>

#include "Runtime/Settings/ModuleInterfaces.h"

extern const char* const kBlendShapePrefix;
extern const char* const kBlendShapeSerializedPropertyPath;

class BlendshapePropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve& bind, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bind) const override;
    /// outputBinding is the 32-bit attribute of the binding being generated:
    /// the CRC-32 of the channel name (0 for "blendShape." alone).
    bool GenerateBinding(const char* attribute, bool pptrCurve, void* outputBinding) const override;
    /// binding is the 32-bit attribute hash; the curve gets the channel index.
    int BindValue(Object& target, const void* binding, BoundCurve& bound) const override;
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override;
};

/// The binding while the class is initialised with an animation module; null otherwise.
extern BlendshapePropertyBinding* gBinding;

void InitializeBlendShapeAnimationBindingInterface();
void CleanupBlendShapeAnimationBindingInterface();
