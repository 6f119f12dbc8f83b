#pragma once

// Animation bindings of renderer state that is not a plain field: the
// materials in the material slots (object-reference curves named
// "m_Materials.Array.data[<slot>]") and the renderer's own shader-property
// overrides (float curves named "material.<property>" or
// "material.<property>.<component>").

#include <cstdint>

#include "Runtime/Settings/ModuleInterfaces.h"

extern const char* const kMaterialPrefix;

/// Material slots: the curve's attribute is the slot index.
class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve& bind, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bind) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, void* outputBinding) const override;
    int BindValue(Object& target, const void* binding, BoundCurve& bound) const override;
};

/// Shader properties written into the renderer's own property sheet. The
/// 32-bit attribute: bits 0-27 the name (its 28-bit hash until bound, then
/// its property index), bits 28-29 the component, bit 30 a colour component,
/// bit 31 a float property.
class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    enum : uint32_t
    {
        kNameMask = 0x0FFFFFFFu,
        kComponentShift = 28,
        kColorComponentBit = 0x40000000u,
        kFloatPropertyBit = 0x80000000u
    };

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve& bind, int instanceID) const override;
    int GetPPtrValue(const BoundCurve& bind) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, void* outputBinding) const override;
    int BindValue(Object& target, const void* binding, BoundCurve& bound) const override;
};

/// Both exist while the renderer class is initialised with an animation module; null otherwise.
extern RendererAnimationBinding* gRendererBinding;
extern RendererMaterialAnimationBinding* gMaterialBinding;
