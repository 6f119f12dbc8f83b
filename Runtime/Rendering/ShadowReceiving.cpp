/*
 * Chooses the shader keywords and built-in values with which receivers sample a light's shadows,
 * and can first turn a directional light's shadow map into a screen-sized mask. Keywords go into
 * the caller's pass context, while cascade matrices, splits and spheres go into the device's
 * built-in values. The mask path sets the context up for sampling the shadow map, draws one quad
 * with a cached collect material, then sets the context up for reading the mask. In both paths the
 * shadow projection of the quality settings decides whether split spheres are used.
 */
#include "Runtime/Rendering/ShadowReceiving.h"

#include <cmath>
#include <initializer_list>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/CachedMaterial.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/ShadowCulling.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace ShadowsPrivate
{
Lumora::FastPropertyName kSLPropShadowMapTexture;

const Lumora::FastPropertyName& GetShadowMapTextureName()
{
    if (!kSLPropShadowMapTexture.IsValid())
        kSLPropShadowMapTexture.Init("_ShadowMapTexture");
    return kSLPropShadowMapTexture;
}
}

namespace
{
/// The collect material: made once, on first use, and kept for the process
/// (made again only if something destroyed it meanwhile).
PPtr<Orvel::Material> s_CollectMaterial;

bool UseScreenSpaceShadows()
{
    // Without a settings object the answer is false, which lets the native keyword through in the
    // screen-space case.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr && settings->GetUseScreenSpaceShadows();
}

void SetBuiltinVector(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    // A name that is not a built-in vector is skipped without a write; the slot is read only after
    // the lookup has succeeded.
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
    // The range runs from 5 to 12, so it also clears the single-cascade keyword, which
    // SetShadowsKeywords leaves as it is. Off has to be enabled after the loop because the loop
    // clears it too.
    for (int bit = kShadowKeywordOff; bit <= kShadowKeywordSingleCascade; ++bit)
        context.keywords.Disable(bit);
    context.keywords.Enable(kShadowKeywordOff);
}

void SetShadowsKeywords(ShaderPassContext& context, LightType lightType, ShadowType shadowType, bool screenSpace,
                        bool softAllowed)
{
    ShaderKeywordSet& keywords = context.keywords;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Missing quality settings count as projection 0, so no split spheres are used.
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    const bool nativeMaps = GetGraphicsCaps().hasNativeShadowMap;

    keywords.Disable(kShadowKeywordOff);
    keywords.Disable(kShadowKeywordSoft);
    keywords.Disable(kShadowKeywordNative);
    if (shadowType == kShadowSoft && softAllowed)
        keywords.Enable(kShadowKeywordSoft);

    // Split spheres need a directional light with shadows and projection 1. The other branch has
    // to clear the keyword, since the context may still carry it from an earlier light.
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
    // Exactly one of the screen, cube and depth keywords is on afterwards. The native keyword
    // follows the device support for a depth map, also needs the screen-space setting to be off
    // for the mask, and is never set for a cube map.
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
    // All four matrices and spheres and all five distances are read whatever cascadeCount is, so
    // the caller must fill the slots past the count too. Matrix 0 is not written here.
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    SetBuiltinMatrix(values, "_World2Shadow1", matrices[1]);
    SetBuiltinMatrix(values, "_World2Shadow2", matrices[2]);
    SetBuiltinMatrix(values, "_World2Shadow3", matrices[3]);
    const float* d = splitDistances;
    // Cascade i spans d[i] to d[i + 1], so the two vectors are the same array shifted by one. With
    // three cascades and distances 0.3, 10, 20, 50, 50.5, near is (0.3, 10, 20, 50) and far is
    // (10, 20, 50, 50.5).
    SetBuiltinVector(values, "_LightSplitsNear", Vector4f(d[0], d[1], d[2], d[3]));
    SetBuiltinVector(values, "_LightSplitsFar", Vector4f(d[1], d[2], d[3], d[4]));
    static const char* const kSphereNames[4] = { "orvel_ShadowSplitSpheres0", "orvel_ShadowSplitSpheres1",
                                                 "orvel_ShadowSplitSpheres2", "orvel_ShadowSplitSpheres3" };
    for (int i = 0; i < 4; ++i)
        SetBuiltinVector(values, kSphereNames[i], splitSpheres[i]);
    SetBuiltinVector(values, "orvel_ShadowSplitSqRadii",
                     Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    // The length of a matrix's first column stands for the scale of its cascade, and each scale is
    // given relative to cascade 0. Lengths of 0.1 and 0.05 give about 2 for cascade 1. The small
    // addend keeps the divisor above zero when a column is all zero.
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

RenderTexture* ComputeScreenSpaceShadowMap(const Camera& camera, const SharedLightData& light,
                                           RenderTexture* shadowMap, ShadowType shadowType,
                                           ShaderPassContext& context)
{
    Orvel::Material* collect = GetLiveCachedMaterial(s_CollectMaterial);
    if (collect == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-PrePassCollectShadows") : nullptr;
        collect = Orvel::Material::CreateMaterial(shader, 61);
        s_CollectMaterial = PPtr<Orvel::Material>(collect);
    }
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    const bool nativeMaps = GetGraphicsCaps().hasNativeShadowMap;
    ShaderKeywordSet& keywords = context.keywords;
    // The collect pass reads the shadow map itself, so the receiver keywords are cleared first.
    // The loop stops at 11 and leaves the single-cascade keyword (12) as
    // SetCascadedShadowShaderParams set it.
    for (int bit = kShadowKeywordOff; bit <= kShadowKeywordNative; ++bit)
        keywords.Disable(bit);
    if (shadowType != kShadowNone && projection == 1)
        keywords.Enable(kShadowKeywordSplitSpheres);
    keywords.Enable(kShadowKeywordDepth);
    if (nativeMaps)
        keywords.Enable(kShadowKeywordNative);

    RenderTexture* mask =
        GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatColor32, 0, kRTReadWriteLinear, 1);
    if (mask == nullptr)
        return nullptr;
    mask->SetName("Screenspace ShadowMap");
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(mask, 0, (CubemapFace)-1, 0);
    device.Clear(1, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);

    if (collect != nullptr)
        collect->SetTexture(ShadowsPrivate::GetShadowMapTextureName().index, shadowMap);
    // These command buffers run with the mask already active and cleared, and before the collect
    // pass is set, so the quad is drawn after whatever they do.
    light.m_RenderEvents.ExecuteCommandBuffers(2, context, nullptr, light.m_LightInstanceID);

    // The soft keyword stays off during the collect pass; soft filtering is picked by subshader
    // instead. Hard shadows, disabled soft shadows, shader caps below 30 or a missing tag all end
    // at subshader 0.
    int subShader = 0;
    Shader* shader = collect != nullptr ? collect->GetShader() : nullptr;
    if (shadowType == kShadowSoft && GetSoftShadowsEnabled() && GetGraphicsCaps().shaderCaps >= 30 &&
        shader != nullptr)
    {
        subShader = shader->GetSubShaderWithTagValue(shadertag::GetShaderTagID("ShadowmapFilter"),
                                                     shadertag::GetShaderTagID("PCF_5x5"));
        if (subShader < 0)
            subShader = 0;
    }
    const ChannelAssigns* channels =
        collect != nullptr ? collect->SetPassSlow(0, context, subShader, true) : nullptr;
    if (channels != nullptr)
    {
        // View space looks down negative z, so the flip makes depth positive: with a far plane at
        // 1000, a corner at view z -1000 gets a normal with z 1000. Scaling the interpolated
        // vector by a pixel's depth over the far distance then gives its view position.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f toView;
        MultiplyMatrices4x4(&flip, &camera.GetWorldToCameraMatrix(), &toView);
        const float far = camera.GetProjectionFar();
        device.ImmediateBegin(kPrimitiveQuads, channels);
        const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
        for (const float* uv : corners)
        {
            device.ImmediateTexCoord(0, uv[0], uv[1], 0.0f);
            // The view-space vector from the camera to this corner of the far plane, z forward.
            const Vector3f normal = toView.MultiplyPoint3(camera.ViewportToWorldPoint(Vector3f(uv[0], uv[1], far)));
            device.ImmediateNormal(normal.x, normal.y, normal.z);
            device.ImmediateVertex(uv[0], uv[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // The quad samples the shadow map, so the map may return to the pool only after the draw; from
    // here on the caller must not use it outside stereo.
    if (!camera.GetStereoEnabled())
        GetRenderBufferManager().ReleaseTempBuffer(shadowMap);

    // From here the context describes receiving from the mask. The result matches
    // SetShadowsKeywords for a directional light with screenSpace and softAllowed both true, so a
    // change to either place has to be made in both.
    keywords.Disable(kShadowKeywordOff);
    keywords.Disable(kShadowKeywordSoft);
    keywords.Disable(kShadowKeywordNative);
    if (shadowType == kShadowSoft)
        keywords.Enable(kShadowKeywordSoft);
    for (int bit : { kShadowKeywordOff, kShadowKeywordDepth, kShadowKeywordScreen, kShadowKeywordCube,
                     kShadowKeywordNative })
        keywords.Disable(bit);
    if (shadowType != kShadowNone && projection == 1)
        keywords.Enable(kShadowKeywordSplitSpheres);
    else
        keywords.Disable(kShadowKeywordSplitSpheres);
    keywords.Enable(kShadowKeywordScreen);
    if (nativeMaps && !UseScreenSpaceShadows())
        keywords.Enable(kShadowKeywordNative);
    light.m_RenderEvents.ExecuteCommandBuffers(3, context, nullptr, light.m_LightInstanceID);
    return mask;
}
