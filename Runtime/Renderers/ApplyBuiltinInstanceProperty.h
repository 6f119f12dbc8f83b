#pragma once

// Per-object built-in shader values: a property sheet that collects the
// values of one object and hands them to the device when flushed (the batch
// renderer derives from it), and the spherical-harmonics constants written
// through it.

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

class GfxDevice;
class SphericalHarmonicsL2;
class Vector4f;
class BuiltinShaderParamValues;

class ApplyBuiltinInstanceProperty : public ShaderPropertySheet
{
public:
    ApplyBuiltinInstanceProperty();

    /// Stores the device and its built-in value block.
    void Init(GfxDevice& device);
    /// Writes value to the device's built-in vector of that name, when it is one, and to the sheet.
    void SetBuiltinVector(Lumora::FastPropertyName name, const Vector4f& value);
    /// Whether the sheet holds any collected property.
    bool HasPendingProperties() const { return !GetNames().empty(); }
    /// Hands the collected sheet to the device as a copy and clears it, keeping its storage.
    void PerformFlushProperties();

    BuiltinShaderParamValues* m_BuiltinParams = nullptr;
    GfxDevice* m_Device = nullptr;
};

/// The seven "orvel_SH..." vectors of sh (9 coefficients per channel, red, green, blue).
void SetSHConstants(ApplyBuiltinInstanceProperty& applier, const SphericalHarmonicsL2& sh);
