/*
 * Lets animation curves read and write single properties of a light. GenerateBinding turns an
 * attribute path into its CRC-32, BindValue parks that hash in the curve's target pointer, and
 * GetFloatValue and SetFloatValue map it back to a table index on each call. The path table, the
 * hash array and the LightAttribute enum share one order, so an index means the same in all three.
 * GenerateHashes must run before any lookup, which the start-up function sees to before it
 * registers the binding.
 */
#include "Runtime/Lighting/LightAnimationBinding.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Lighting/Light.h"

LightPropertyBinding* gLightBinding = nullptr;

// The order must match LightAttribute: "m_Color.g" sits at index 1, which is kLightColorG. Moving
// or inserting a path without the same change to the enum would send curves to the wrong property.
const char* const LightPropertyBinding::kAttributePaths[kAttributeCount] = {
    "m_Color.r",   "m_Color.g",   "m_Color.b",           "m_Color.a",        "m_CookieSize",           "m_DrawHalo",
    "m_Intensity", "m_Range",     "m_Shadows.m_Strength", "m_Shadows.m_Bias", "m_Shadows.m_NormalBias", "m_SpotAngle"};

namespace
{
enum LightAttribute
{
    kLightColorR = 0,
    kLightColorG,
    kLightColorB,
    kLightColorA,
    kLightCookieSize,
    kLightDrawHalo,
    kLightIntensity,
    kLightRange,
    kLightShadowStrength,
    kLightShadowBias,
    kLightShadowNormalBias,
    kLightSpotAngle
};

const int kLightBindingClassID = 108;
const int kLightBindingCustomType = 25;
const int kLightBoundBool = 100001;
const int kLightBoundFloat = 100002;

uint32_t LightBoundHash(const BoundCurve& bind)
{
    // targetPtr holds no address here but the 32-bit hash that BindValue widened into it, so
    // narrowing it again loses nothing. It must not be dereferenced.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bind.targetPtr));
}

bool IsLightColorChannel(int attribute)
{
    // Relies on the four channels being the consecutive values 0 to 3. The -1 of a failed lookup
    // falls below the range and is rejected.
    return attribute >= kLightColorR && attribute <= kLightColorA;
}

float& ColorChannel(ColorRGBAf& color, int attribute)
{
    switch (attribute)
    {
        case kLightColorR: return color.r;
        case kLightColorG: return color.g;
        case kLightColorB: return color.b;
        // Alpha shares the default branch, so callers check IsLightColorChannel first; any other
        // index would end up at alpha.
        default: return color.a;
    }
}
} // namespace

void LightPropertyBinding::GenerateHashes()
{
    for (int i = 0; i < kAttributeCount; ++i)
    {
        kinetra::crc32 hash;
        hash.process_block(kAttributePaths[i], std::strlen(kAttributePaths[i]));
        m_Hashes[i] = hash.checksum();
    }
}

int LightPropertyBinding::FindAttribute(uint32_t hash) const
{
    for (int i = 0; i < kAttributeCount; ++i)
        if (m_Hashes[i] == hash)
            return i;
    return -1;
}

bool LightPropertyBinding::GenerateBinding(const char* attribute, bool, void* outputBinding) const
{
    if (attribute == nullptr)
        return false;
    kinetra::crc32 hash;
    // The hash is written out for unknown paths too; only the return value tells whether the path
    // is in the table. A null path returns earlier and leaves outputBinding untouched.
    hash.process_block(attribute, std::strlen(attribute));
    *static_cast<uint32_t*>(outputBinding) = hash.checksum();
    return FindAttribute(hash.checksum()) != -1;
}

int LightPropertyBinding::BindValue(Object&, const void* binding, BoundCurve& bound) const
{
    if (IsPPtrCurveBinding(binding))
        return -1;
    const uint32_t hash = *static_cast<const uint32_t*>(binding);
    // Stored before the lookup, so a curve with an unknown hash has its targetPtr changed although
    // -1 is returned.
    bound.targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(hash));
    const int attribute = FindAttribute(hash);
    if (attribute == -1)
        return -1;
    return attribute == kLightDrawHalo ? kLightBoundBool : kLightBoundFloat;
}

float LightPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    const Light* light = static_cast<const Light*>(bind.targetObject);
    const SharedLightData& data = light->GetLightData();
    const int attribute = FindAttribute(LightBoundHash(bind));
    if (IsLightColorChannel(attribute))
    {
        // Works on a copy because ColorChannel needs a non-const colour and the light's data is
        // const here.
        ColorRGBAf color = data.m_Color;
        return ColorChannel(color, attribute);
    }
    switch (attribute)
    {
        case kLightCookieSize: return data.m_CookieSize;
        case kLightDrawHalo: return data.m_DrawHalo ? 1.0f : 0.0f;
        case kLightIntensity: return data.m_Intensity;
        case kLightRange: return data.m_Range;
        case kLightShadowStrength: return data.m_Shadows.m_Strength;
        case kLightShadowBias: return data.m_Shadows.m_Bias;
        case kLightShadowNormalBias: return data.m_Shadows.m_NormalBias;
        case kLightSpotAngle: return data.m_SpotAngle;
        // An unknown hash (index -1) reads as 0.
        default: return 0.0f;
    }
}

void LightPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    Light* light = static_cast<Light*>(bind.targetObject);
    const int attribute = FindAttribute(LightBoundHash(bind));
    if (IsLightColorChannel(attribute))
    {
        // The light takes a whole colour, so one channel is changed in a copy and the other three
        // keep their current values: writing 0.5 to red on (1, 1, 1, 1) sets (0.5, 1, 1, 1).
        ColorRGBAf color = light->GetColor();
        ColorChannel(color, attribute) = value;
        light->SetColor(color);
        return;
    }
    if (attribute == kLightIntensity)
    {
        light->SetIntensity(value);
        return;
    }
    // Tested before the unsharing below, so that an unknown hash leaves the light's data as it is.
    if (attribute == -1)
        return;
    // Has to come before the writable reference is taken, or the write could reach data that other
    // holders share.
    light->UnshareLightData();
    SharedLightData& data = light->GetWritableLightData();
    switch (attribute)
    {
        case kLightCookieSize:
            data.m_CookieSize = value;
            light->CheckConsistency();
            light->Precalc();
            break;
        case kLightDrawHalo:
            // Any value other than zero switches the halo on, so 0.25 and -1 both count as on.
            data.m_DrawHalo = value != 0.0f;
            light->SetupHalo();
            break;
        case kLightRange:
            // Negative ranges are stored as 0, and the clamp precedes Precalc so that it works
            // from the clamped value.
            data.m_Range = std::max(value, 0.0f);
            light->Precalc();
            break;
        // The three shadow values are stored as given, without a clamp or a recompute call.
        case kLightShadowStrength: data.m_Shadows.m_Strength = value; break;
        case kLightShadowBias: data.m_Shadows.m_Bias = value; break;
        case kLightShadowNormalBias: data.m_Shadows.m_NormalBias = value; break;
        case kLightSpotAngle:
            data.m_SpotAngle = value;
            light->CheckConsistency();
            light->Precalc();
            break;
        default: break;
    }
}

void LightPropertyBinding::SetPPtrValue(const BoundCurve&, int) const
{
}

int LightPropertyBinding::GetPPtrValue(const BoundCurve&) const
{
    return 0;
}

void InitializeLightAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    gLightBinding = ORVEL_NEW(LightPropertyBinding, kMemAnimation)();
    // The hashes start out as zeros, so they are filled in before registration makes the binding
    // reachable for the animation module.
    gLightBinding->GenerateHashes();
    animation->RegisterIAnimationBinding(kLightBindingClassID, kLightBindingCustomType, gLightBinding);
}

void CleanupLightAnimationBindingInterface()
{
    ORVEL_DELETE(gLightBinding, kMemAnimation);
    gLightBinding = nullptr;
}
