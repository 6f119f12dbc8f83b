/*
 * Writes the time, delta-time and colour-space vectors into the current device's built-in values,
 * and sets up and tears down process-wide shader state. Two lifetimes exist side by side: the
 * registered static callbacks handle the keyword and tag tables and the parser stack, while
 * InitLumora and CleanupLumora handle the initialized flag, the LOD limit and the last parsed
 * shader name.
 */
#include "Runtime/Shaders/Lumora/ShaderProperties.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"

namespace Lumora
{
int g_GlobalMaximumShaderLOD = 2147483647;

namespace
{
bool s_Initialized = false;

void StaticInitializeCallback(void*)
{
    StaticInitializeLumora();
}

void StaticDestroyCallback(void*)
{
    StaticDestroyLumora();
}

RegisterRuntimeInitializeAndCleanup s_LumoraCallbacks(&StaticInitializeCallback, &StaticDestroyCallback, 0);
}

// An empty default name becomes index -1 and is not looked up. The declared dimension comes from
// the property, while the current one starts as none.
TexEnv::TexEnv(const ParserTextureProperty& property)
    : textureID(0), dimension(kTexDimNone), declaredDimension((TextureDimension)property.dimension),
      defaultTextureName(property.name.empty() ? -1 : GetFastPropertyIndexByName(property.name.c_str()))
{
}

void UpdateGlobalShaderProperties(float time)
{
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    TimeManager* timeManager = GetTimeManagerPtr();
    // A negative or NaN time fails the comparison and falls back to the time manager, or to 0
    // without one. With t = 20, _Time becomes 1, 20, 40, 60.
    const float t = time >= 0.0f ? time : (timeManager != nullptr ? (float)timeManager->GetCurTime() : 0.0f);
    // A name that is not a vector built-in is skipped silently.
    auto set = [&values](const char* name, float x, float y, float z, float w) {
        int slot;
        if (IsVectorBuiltinParam(name, &slot))
            values.SetVectorParam(slot, Vector4f(x, y, z, w));
    };
    set("_Time", t / 20.0f, t, t * 2.0f, t * 3.0f);
    set("_SinTime", sinf(t / 8.0f), sinf(t / 4.0f), sinf(t / 2.0f), sinf(t));
    set("_CosTime", cosf(t / 8.0f), cosf(t / 4.0f), cosf(t / 2.0f), cosf(t));
    const float pi = 3.1415927f;
    set("_PiTime", fmodf(t, pi), fmodf(t * 2.0f, pi), fmodf(t * 3.0f, pi), fmodf(t * 4.0f, pi));

    float dt = timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f;
    float sdt = timeManager != nullptr ? timeManager->GetSmoothDeltaTime() : 0.0f;
    // The range 0.005 to 0.2 keeps the reciprocals below between 5 and 200, so a zero delta cannot
    // divide by zero.
    dt = dt < 0.005f ? 0.005f : (dt > 0.2f ? 0.2f : dt);
    sdt = sdt < 0.005f ? 0.005f : (sdt > 0.2f ? 0.2f : sdt);
    // NaN passes through the clamp above because both of its comparisons are false, so it is
    // replaced here.
    if (std::isnan(dt))
        dt = 0.005f;
    if (std::isnan(sdt))
        sdt = 0.005f;
    set("orvel_DeltaTime", dt, 1.0f / dt, sdt, 1.0f / sdt);

    // If the cached value is uninitialized as well, the non-linear branch below applies.
    ColorSpace space = GetActiveColorSpace();
    if (space == kUninitializedColorSpace)
        space = GetCachedActiveColorSpace();
    if (space == kLinearColorSpace)
    {
        const float g = 0.214041144f, d = 4.59479380f, s = 0.0399999842f;
        set("orvel_ColorSpaceGrey", g, g, g, 0.5f);
        set("orvel_ColorSpaceDouble", d, d, d, 2.0f);
        set("orvel_ColorSpaceDielectricSpec", s, s, s, 1.0f - s);
        set("orvel_ColorSpaceLuminance", 0.0396819152f, 0.458021790f, 0.00609653955f, 1.0f);
    }
    else
    {
        const float s = 0.220916301f;
        set("orvel_ColorSpaceGrey", 0.5f, 0.5f, 0.5f, 0.5f);
        set("orvel_ColorSpaceDouble", 2.0f, 2.0f, 2.0f, 2.0f);
        set("orvel_ColorSpaceDielectricSpec", s, s, s, 1.0f - s);
        set("orvel_ColorSpaceLuminance", 0.22f, 0.707f, 0.071f, 0.0f);
    }
}

void StaticInitializeLumora(void*)
{
    keywords::Initialize();
    shadertag::Initialize();
    ClearParserStateStack();
}

void StaticDestroyLumora(void*)
{
    // Parser state is dropped first, while the keyword and tag tables still stand.
    ClearParserStateStack();
    keywords::Cleanup();
    shadertag::Cleanup();
}

void InitLumora()
{
    // A repeated call leaves a changed LOD limit alone; it is reset only on the first call after a
    // cleanup.
    if (s_Initialized)
        return;
    s_Initialized = true;
    g_GlobalMaximumShaderLOD = 2147483647;
}

void CleanupLumora()
{
    s_Initialized = false;
    std::string().swap(g_LastParsedShaderName);
}

bool IsLumoraInitialized()
{
    return s_Initialized;
}
}
