#include "Runtime/Rendering/ShadowReceiving.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
bool UseScreenSpaceShadows()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr && settings->GetUseScreenSpaceShadows();
}

void SetBuiltinVector(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    int slot = -1;
    if (IsVectorBuiltinParam(name, &slot))
        values.SetVectorParam(slot, value);
}

void SetBuiltinMatrix(BuiltinShaderParamValues& values, const char* name, const Matrix4x4f& value)
{
    int slot = -1;
    if (IsMatrixBuiltinParam(name, &slot))
        values.SetMatrixParam(slot, value);
}
}

void SetNoShadowsKeywords(ShaderPassContext& context)
{
    for (int bit = kShadowKeywordOff; bit <= kShadowKeywordSingleCascade; ++bit)
        context.keywords.Disable(bit);
    context.keywords.Enable(kShadowKeywordOff);
}

void SetShadowsKeywords(ShaderPassContext& context, LightType lightType, ShadowType shadowType, bool screenSpace,
                        bool softAllowed)
{
    ShaderKeywordSet& keywords = context.keywords;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    const bool nativeMaps = GetGraphicsCaps().hasNativeShadowMap;

    keywords.Disable(kShadowKeywordOff);
    keywords.Disable(kShadowKeywordSoft);
    keywords.Disable(kShadowKeywordNative);
    if (shadowType == kShadowSoft && softAllowed)
        keywords.Enable(kShadowKeywordSoft);

    if (lightType == kLightDirectional && shadowType != kShadowNone && projection == 1)
    {
        keywords.Enable(kShadowKeywordSplitSpheres);
    }
    else
    {
        keywords.Disable(kShadowKeywordOff);
        keywords.Disable(kShadowKeywordSplitSpheres);
        keywords.Disable(kShadowKeywordNative);
    }

    keywords.Disable(kShadowKeywordOff);
    keywords.Disable(kShadowKeywordDepth);
    keywords.Disable(kShadowKeywordScreen);
    keywords.Disable(kShadowKeywordCube);
    keywords.Disable(kShadowKeywordNative);
    if (screenSpace)
    {
        keywords.Enable(kShadowKeywordScreen);
        if (nativeMaps && !UseScreenSpaceShadows())
            keywords.Enable(kShadowKeywordNative);
    }
    else if (lightType == kLightPoint)
    {
        keywords.Enable(kShadowKeywordCube);
    }
    else
    {
        keywords.Enable(kShadowKeywordDepth);
        if (nativeMaps)
            keywords.Enable(kShadowKeywordNative);
    }
}

void SetCascadedShadowShaderParams(const Matrix4x4f* matrices, int cascadeCount, const float* splitDistances,
                                   const Vector4f* splitSpheres, const Vector2f&, ShaderPassContext& context)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    SetBuiltinMatrix(values, "_World2Shadow1", matrices[1]);
    SetBuiltinMatrix(values, "_World2Shadow2", matrices[2]);
    SetBuiltinMatrix(values, "_World2Shadow3", matrices[3]);
    const float* d = splitDistances;
    SetBuiltinVector(values, "_LightSplitsNear", Vector4f(d[0], d[1], d[2], d[3]));
    SetBuiltinVector(values, "_LightSplitsFar", Vector4f(d[1], d[2], d[3], d[4]));
    static const char* const kSphereNames[4] = { "orvel_ShadowSplitSpheres0", "orvel_ShadowSplitSpheres1",
                                                 "orvel_ShadowSplitSpheres2", "orvel_ShadowSplitSpheres3" };
    for (int i = 0; i < 4; ++i)
        SetBuiltinVector(values, kSphereNames[i], splitSpheres[i]);
    SetBuiltinVector(values, "orvel_ShadowSplitSqRadii",
                     Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    float scale[4];
    for (int i = 0; i < 4; ++i)
        scale[i] = Magnitude(matrices[i].GetColumn3(0)) + 1e-6f;
    SetBuiltinVector(values, "orvel_ShadowCascadeScales",
                     Vector4f(1.0f, scale[0] / scale[1], scale[0] / scale[2], scale[0] / scale[3]));
    if (cascadeCount < 2)
        context.keywords.Enable(kShadowKeywordSingleCascade);
    else
        context.keywords.Disable(kShadowKeywordSingleCascade);
}
