/*
 * Collects one object's shader values in a property sheet and passes them to the device in one
 * flush. SetBuiltinVector writes to the sheet and, for a built-in name, also to the device's value
 * block stored by Init; SetSHConstants sends its vectors through it. Init has to come first:
 * without a device a flush only clears the sheet.
 */
#include "Runtime/Renderers/ApplyBuiltinInstanceProperty.h"

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector4.h"

ApplyBuiltinInstanceProperty::ApplyBuiltinInstanceProperty() : ShaderPropertySheet(kMemTempAlloc)
{
}

void ApplyBuiltinInstanceProperty::Init(GfxDevice& device)
{
    m_Device = &device;
    m_BuiltinParams = &device.GetBuiltinParamValues();
}

void ApplyBuiltinInstanceProperty::SetBuiltinVector(Lumora::FastPropertyName name, const Vector4f& value)
{
    int slot = -1;
    if (m_BuiltinParams != nullptr && IsVectorBuiltinParam(name.GetName(), &slot))
        m_BuiltinParams->SetVectorParam(slot, value);
    SetVector(name.index, value);
}

void ApplyBuiltinInstanceProperty::PerformFlushProperties()
{
    if (m_Device != nullptr)
        m_Device->SetShaderPropertiesCopied(*this);
    Clear(true);
}

void SetSHConstants(ApplyBuiltinInstanceProperty& applier, const SphericalHarmonicsL2& sh)
{
    static const Lumora::FastPropertyName kSHA[3] = {Lumora::FastPropertyName("orvel_SHAr"),
                                                     Lumora::FastPropertyName("orvel_SHAg"),
                                                     Lumora::FastPropertyName("orvel_SHAb")};
    static const Lumora::FastPropertyName kSHB[3] = {Lumora::FastPropertyName("orvel_SHBr"),
                                                     Lumora::FastPropertyName("orvel_SHBg"),
                                                     Lumora::FastPropertyName("orvel_SHBb")};
    static const Lumora::FastPropertyName kSHC("orvel_SHC");
    const float* c = sh.sh;
    // Three SHA vectors, three SHB vectors and one SHC vector make the seven.
    applier.ReservePropertyCount(7);
    for (int channel = 0; channel < 3; ++channel)
    {
        const float* s = c + 9 * channel;
        // The coefficient s[6] belongs to a term of the form 3z² - 1: its constant -1 is folded
        // into w here, and its factor 3 goes into the z of the SHB vector below. With s[0] = 0.5
        // and s[6] = 0.1, w is 0.4 and that z is 0.3.
        applier.SetBuiltinVector(kSHA[channel], Vector4f(s[3], s[1], s[2], s[0] - s[6]));
    }
    for (int channel = 0; channel < 3; ++channel)
    {
        const float* s = c + 9 * channel;
        applier.SetBuiltinVector(kSHB[channel], Vector4f(s[4], s[5], 3.0f * s[6], s[7]));
    }
    // The ninth coefficient of each channel, at 9 * channel + 8.
    applier.SetBuiltinVector(kSHC, Vector4f(c[8], c[17], c[26], 1.0f));
}
