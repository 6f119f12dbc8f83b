/*
 * Answers setup questions for drawing and prepares lightmap state. The first functions decide
 * whether a pass may draw, which sub-shader applies under shader replacement, and how a range of
 * renderers becomes render nodes. The lightmap half splits its work: SetupLightmaps stores the
 * decode vectors, which do not depend on an object, while SetupObjectLightmaps chooses keywords
 * and binds textures for one pair of lightmap indices. Both write into the caller's
 * ShaderPassContext, and built-in textures go to the device's parameter values.
 */
#include "Runtime/Rendering/RenderSetup.h"

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

uint32_t GetCurrentRenderOptions()
{
    // Without quality settings no option is on, so passes that require soft vegetation are not
    // drawn.
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation ? kRenderOptionSoftVegetation : 0u;
}

// False for a material without a parsed shader, without a valid active sub-shader, or with a pass
// index outside the sub-shader's valid passes, so the lookups below stay in range.
bool CheckShouldRenderPass(int pass, Orvel::Material& material)
{
    Shader* shader = material.GetShader();
    const Lumora::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return false;
    const int active = parsed->GetActiveSubShaderIndex();
    if (active < 0 || (size_t)active >= parsed->GetSubShaders().size())
        return false;
    const Lumora::SubShader& subShader = *parsed->GetSubShaders()[active];
    if (pass < 0 || pass >= subShader.GetValidPassCount())
        return false;
    const uint32_t required = subShader.GetPass(pass)->GetRequireSoftVegetation() ? kRenderOptionSoftVegetation : 0u;
    // A pass that requires nothing has required 0 and always succeeds; the soft vegetation option
    // never hides a pass that does not ask for it.
    return (required & GetCurrentRenderOptions()) == required;
}

// Without a replacement shader the object's own active sub-shader is used. With one, a negative
// tag ID means no tag matching and picks sub-shader 0; otherwise the object's tag value selects
// the sub-shader.
int CalculateSubShaderIndexToUse(Shader* shader, Shader* replacementShader, int replacementTagID, int tagValue)
{
    if (replacementShader == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (replacementTagID < 0)
        return 0;
    // A negative tagValue means the caller has not looked it up yet, so it is read from the
    // object's shader here. If the shader lacks the tag too, -1 reports that there is no match.
    if (tagValue < 0)
    {
        const Lumora::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
        tagValue = parsed != nullptr ? parsed->GetTag(replacementTagID, false) : -1;
        if (tagValue < 0)
            return -1;
    }
    return replacementShader->GetSubShaderWithTagValue(replacementTagID, tagValue);
}

// Converts the half-open range from begin to end. The arrays are indexed by absolute position, not
// relative to begin, and in the per-renderer path a null array stands for -1 in each entry.
void BatchConvertRenderers(RenderNodeQueue& queue, RendererType type, unsigned begin, unsigned end,
                           BaseRenderer** renderers, int* callerValues1, int* callerValues2, int* tags)
{
    if (begin == end)
        return;
    if (type == kRendererMesh)
    {
        MeshRenderer::BatchConvertRenderers(queue, begin, end, renderers, callerValues1, callerValues2, tags);
        return;
    }
    for (unsigned i = begin; i < end; ++i)
        renderers[i]->AddAsRenderNode(queue, callerValues1 != nullptr ? callerValues1[i] : -1,
                                      callerValues2 != nullptr ? callerValues2[i] : -1,
                                      tags != nullptr ? tags[i] : -1);
}

// ---------------------------------------------------------------------------
// Lightmaps

namespace
{
struct LightmapKeywords
{
    int dirOff = keywords::Create("DIRLIGHTMAP_OFF");
    int dirCombined = keywords::Create("DIRLIGHTMAP_COMBINED");
    int dirSeparate = keywords::Create("DIRLIGHTMAP_SEPARATE");
    int lightmapOff = keywords::Create("LIGHTMAP_OFF");
    int lightmapOn = keywords::Create("LIGHTMAP_ON");
    int dynamicOff = keywords::Create("DYNAMICLIGHTMAP_OFF");
    int dynamicOn = keywords::Create("DYNAMICLIGHTMAP_ON");
};

const LightmapKeywords& GetLightmapKeywords()
{
    // Created on the first call rather than during static initialization, then shared by later
    // calls.
    static const LightmapKeywords lightmapKeywords;
    return lightmapKeywords;
}

/// Binds texture as a 2D texture to the device's built-in texture of that name, or to the
/// context's global texture of that name when the device has no such built-in.
void BindLightmapTexture(GfxDevice& device, ShaderPassContext& context, const char* name, TextureID texture)
{
    int slot = -1;
    if (!IsTexEnvBuiltinParam(name, &slot))
    {
        context.properties.SetTextureWithNoAuxiliaryProperties(Lumora::FastPropertyName(name).index, texture,
                                                               kTexDim2D);
        return;
    }
    // The built-in slot is changed by copying it, replacing its texture and writing the copy back;
    // without the write the device would keep the old texture.
    Lumora::TexEnv env = device.GetBuiltinParamValues().GetTexEnvParam(slot);
    env.SetTextureInfo(texture, kTexDim2D, name);
    device.GetBuiltinParamValues().SetTexEnvParam(slot, env);
}

const Lumora::FastPropertyName& LightmapHDRName()
{
    static const Lumora::FastPropertyName name("orvel_Lightmap_HDR");
    return name;
}

const Lumora::FastPropertyName& DynamicLightmapHDRName()
{
    static const Lumora::FastPropertyName name("orvel_DynamicLightmap_HDR");
    return name;
}
} // namespace

// The low 16 bits hold the static index and the high 16 the dynamic one. For example, 0xFFFF0002
// gives static 2 and dynamic 65535: LIGHTMAP_ON with the textures of pair 2, and
// DYNAMICLIGHTMAP_OFF.
void SetupObjectLightmaps(const LightmapSettings& settings, uint32_t lightmapIndices, ShaderPassContext& context)
{
    const LightmapKeywords& k = GetLightmapKeywords();
    ShaderKeywordSet& set = context.keywords;
    const uint32_t staticIndex = lightmapIndices & 0xFFFFu;
    const uint32_t dynamicIndex = lightmapIndices >> 16;
    const int mode = settings.GetLightmapsMode();

    // The keyword set carries over between calls, so each group is cleared before exactly one of
    // its keywords is enabled.
    set.Disable(k.dirOff);
    set.Disable(k.dirCombined);
    set.Disable(k.dirSeparate);
    // Static indices 65534 and 65535 mean no lightmap, but for dynamic ones only 65535 does.
    // Either kind of lightmap is enough to turn on a directional keyword, unless the workflow is
    // legacy.
    if ((staticIndex <= 65533u || dynamicIndex <= 65534u) &&
        settings.GetGIWorkflowMode() != LightmapSettings::kGIWorkflowLegacy)
        set.Enable(mode == 2 ? k.dirSeparate : mode == 1 ? k.dirCombined : k.dirOff);
    else
        set.Enable(k.dirOff);

    GfxDevice& device = GetGfxDevice();
    set.Disable(k.lightmapOff);
    set.Disable(k.lightmapOn);
    if (staticIndex > 65533u)
        set.Enable(k.lightmapOff);
    else
    {
        set.Enable(k.lightmapOn);
        const LightmapTextureIDPair& pair = settings.GetLightmapTextures(staticIndex);
        BindLightmapTexture(device, context, "orvel_Lightmap", pair.lightmap);
        BindLightmapTexture(device, context, "orvel_LightmapInd", pair.indirectLightmap);
    }

    set.Disable(k.dynamicOff);
    set.Disable(k.dynamicOn);
    if (dynamicIndex > 65534u)
        set.Enable(k.dynamicOff);
    else
    {
        set.Enable(k.dynamicOn);
        const RealtimeLightmapIDData& record = settings.GetDynamicGILightmapTextures(dynamicIndex);
        BindLightmapTexture(device, context, "orvel_DynamicLightmap", record.lightmapID);
        // Mode 1 binds directionality only and mode 2 adds the normal texture; in mode 0 neither
        // binding is touched.
        if (mode != 0)
            BindLightmapTexture(device, context, "orvel_DynamicDirectionality", record.directionalityID);
        if (mode == 2)
            BindLightmapTexture(device, context, "orvel_DynamicNormal", record.normalID);
    }
}

// SetupObjectLightmaps does not set these vectors, so a context needs this call as well.
void SetupLightmaps(const LightmapSettings& settings, ShaderPassContext& context)
{
    context.properties.SetVector(LightmapHDRName().index, settings.GetLightmapDecodeValues());
    context.properties.SetVector(DynamicLightmapHDRName().index, settings.GetRealtimeLightmapDecodeValues());
}
