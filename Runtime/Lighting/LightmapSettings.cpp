#include "Runtime/Lighting/LightmapSettings.h"

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Textures/ImageConversion.h"

void LightmapSettings::SetLightmapTextures(const LightmapTextureIDPair* pairs, size_t count)
{
    m_LightmapTextures.assign(pairs, pairs + count);
}

void LightmapSettings::SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, size_t count)
{
    m_DynamicGILightmapTextures.assign(records, records + count);
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    return GetTextureDecodeValues(0, 0);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    const float exponent = GetActiveColorSpace() == kGammaColorSpace ? 0.45454547f : 1.0f;
    return Vector4f(5.0f, exponent, 0.0f, 0.0f);
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return nullptr;
}
