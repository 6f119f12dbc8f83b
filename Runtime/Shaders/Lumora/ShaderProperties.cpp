#include "Runtime/Shaders/Lumora/ShaderProperties.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Player/Settings/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace Lumora
{
int g_GlobalMaximumShaderLOD = 2147483647;

namespace
{
const Vector4f kDefaultVector(0.0f, 0.0f, 0.0f, 0.0f);
const ComputeBufferID kDefaultComputeBufferID = 0;
bool s_Initialized = false;

const Matrix4x4f& IdentityMatrix()
{
    static Matrix4x4f identity = [] {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }();
    return identity;
}

bool IsBuiltinName(int name)
{
    return name != -1 && (name & (int)FastPropertyName::kBuiltinKindMask) != 0;
}

int BuiltinSlot(int name)
{
    return name & (int)FastPropertyName::kBuiltinSlotMask;
}

const BuiltinShaderParamValues* Builtins()
{
    return IsGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
}

/// The offset of name in the sheet's range of type, or -1.
int FindOffset(const ShaderPropertySheet* sheet, int name, ShaderPropertySheet::PropertyType type)
{
    if (sheet == nullptr)
        return -1;
    return sheet->FindPropertyOffset(name, type);
}

bool DimensionMatches(int dimension, TextureDimension wanted)
{
    return wanted == kTexDimAny || dimension == wanted;
}

/// The device's built-in texture standing in for a default texture name, or null.
const TexEnv* BuiltinDefault(int defaultName, TextureDimension wanted, int& slot)
{
    const BuiltinShaderParamValues* builtins = Builtins();
    if (builtins == nullptr || defaultName == -1 ||
        ((uint32_t)defaultName & FastPropertyName::kBuiltinKindMask) != FastPropertyName::kBuiltinTexEnvMask)
        return nullptr;
    slot = BuiltinSlot(defaultName);
    if (slot >= kBuiltinTexEnvParamCount)
        return nullptr;
    const TexEnv& texEnv = builtins->GetTexEnvParam(slot);
    if (texEnv.textureID == 0 || !DimensionMatches(texEnv.dimension, wanted))
        return nullptr;
    return &texEnv;
}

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

namespace shaderprops
{
float GetFloat(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int name,
               PropertyLocation& location)
{
    if (name == -1)
    {
        location = MakeLocation(kPlaceNameNotSet, -1);
        return 0.0f;
    }
    if (IsBuiltinName(name))
    {
        const int slot = BuiltinSlot(name);
        location = MakeLocation(kPlaceBuiltin, slot);
        const BuiltinShaderParamValues* builtins = Builtins();
        return builtins != nullptr && slot < kBuiltinVectorParamCount ? builtins->GetVectorParam(slot).x : 0.0f;
    }
    int offset = FindOffset(local, name, ShaderPropertySheet::kFloat);
    if (offset >= 0)
    {
        location = MakeLocation(kPlaceLocal, offset);
        return *local->GetFloatAt(offset);
    }
    offset = FindOffset(global, name, ShaderPropertySheet::kFloat);
    if (offset >= 0)
    {
        location = MakeLocation(kPlaceGlobal, offset);
        return *global->GetFloatAt(offset);
    }
    location = MakeLocation(kPlaceNotFound, -1);
    return 0.0f;
}

const Vector4f& GetVector(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int name,
                          PropertyLocation& location)
{
    if (name == -1)
    {
        location = MakeLocation(kPlaceNameNotSet, -1);
        return kDefaultVector;
    }
    if (IsBuiltinName(name))
    {
        const int slot = BuiltinSlot(name);
        location = MakeLocation(kPlaceBuiltin, slot);
        const BuiltinShaderParamValues* builtins = Builtins();
        return builtins != nullptr && slot < kBuiltinVectorParamCount ? builtins->GetVectorParam(slot) : kDefaultVector;
    }
    int offset = FindOffset(local, name, ShaderPropertySheet::kVector);
    if (offset >= 0)
    {
        location = MakeLocation(kPlaceLocal, offset);
        return *local->GetVectorAt(offset);
    }
    offset = FindOffset(global, name, ShaderPropertySheet::kVector);
    if (offset >= 0)
    {
        location = MakeLocation(kPlaceGlobal, offset);
        return *global->GetVectorAt(offset);
    }
    location = MakeLocation(kPlaceNotFound, -1);
    return kDefaultVector;
}

const Matrix4x4f& GetMatrix(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int name,
                            PropertyLocation& location)
{
    if (name == -1)
    {
        location = MakeLocation(kPlaceNameNotSet, -1);
        return IdentityMatrix();
    }
    if (IsBuiltinName(name))
    {
        const int slot = BuiltinSlot(name);
        location = MakeLocation(kPlaceBuiltin, slot);
        const BuiltinShaderParamValues* builtins = Builtins();
        return builtins != nullptr && slot < kBuiltinMatrixParamCount ? builtins->GetMatrixParam(slot)
                                                                      : IdentityMatrix();
    }
    int offset = FindOffset(local, name, ShaderPropertySheet::kMatrix);
    if (offset >= 0)
    {
        location = MakeLocation(kPlaceLocal, offset);
        return *local->GetMatrixAt(offset);
    }
    offset = FindOffset(global, name, ShaderPropertySheet::kMatrix);
    if (offset >= 0)
    {
        location = MakeLocation(kPlaceGlobal, offset);
        return *global->GetMatrixAt(offset);
    }
    location = MakeLocation(kPlaceNotFound, -1);
    return IdentityMatrix();
}

const TexEnv& GetTexEnv(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int name,
                        TextureDimension wanted, PropertyLocation& location)
{
    if (IsBuiltinName(name))
    {
        const int slot = BuiltinSlot(name);
        const BuiltinShaderParamValues* builtins = Builtins();
        if (builtins != nullptr && slot < kBuiltinTexEnvParamCount)
        {
            const TexEnv& texEnv = builtins->GetTexEnvParam(slot);
            if (texEnv.textureID != 0 && DimensionMatches(texEnv.dimension, wanted))
            {
                location = MakeLocation(kPlaceBuiltin, slot);
                return texEnv;
            }
        }
    }
    if (name != -1)
    {
        const ShaderPropertySheet* sheets[2] = { local, global };
        for (int place = 0; place < 2; ++place)
        {
            const int offset = FindOffset(sheets[place], name, ShaderPropertySheet::kTexture);
            if (offset < 0)
                continue;
            const TexEnv* texEnv = (const TexEnv*)sheets[place]->GetTextureAt(offset);
            if (texEnv->textureID != 0 && DimensionMatches(texEnv->dimension, wanted))
            {
                location = MakeLocation(place, offset);
                return *texEnv;
            }
            int slot;
            if (const TexEnv* builtin = BuiltinDefault(texEnv->defaultTextureName, wanted, slot))
            {
                location = MakeLocation(kPlaceBuiltin, slot);
                return *builtin;
            }
        }
    }
    location = MakeLocation(kPlaceNotFound, -1);
    return builtintex::GetDefaultTexEnv(wanted);
}

const ComputeBufferID& GetComputeBuffer(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                        int name, PropertyLocation& location)
{
    if (name == -1)
    {
        location = MakeLocation(kPlaceNameNotSet, -1);
        return kDefaultComputeBufferID;
    }
    const ShaderPropertySheet* sheets[2] = { local, global };
    for (int place = 0; place < 2; ++place)
    {
        const int offset = FindOffset(sheets[place], name, ShaderPropertySheet::kComputeBuffer);
        if (offset >= 0 && *sheets[place]->GetComputeBufferAt(offset) != 0)
        {
            location = MakeLocation(place, offset);
            return *sheets[place]->GetComputeBufferAt(offset);
        }
    }
    location = MakeLocation(kPlaceNotFound, -1);
    return kDefaultComputeBufferID;
}
}

TexEnv::TexEnv(const ParserTextureProperty& property)
    : textureID(0), dimension(kTexDimNone), declaredDimension((TextureDimension)property.dimension),
      defaultTextureName(property.name.empty() ? -1 : GetFastPropertyIndexByName(property.name.c_str()))
{
}

void TexEnv::SetTextureInfo(TextureID texture, TextureDimension textureDimension, const char* propertyName)
{
    static const char* const kDimensionNames[] = { "NONE", "1D", "2D", "3D", "cubemap", "any" };
    if ((texture != 0 || textureDimension != kTexDimNone) && declaredDimension != kTexDimAny &&
        declaredDimension != textureDimension)
    {
        const int assigned = (unsigned)textureDimension <= 5u ? (int)textureDimension : 0;
        const int declared = (unsigned)declaredDimension <= 5u ? (int)declaredDimension : 0;
        char message[512];
        snprintf(message, sizeof(message),
                 "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                 kDimensionNames[assigned], kDimensionNames[declared], propertyName);
        DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
    }
    textureID = texture;
    dimension = textureDimension;
}

void TexEnv::PrepareData(int textureUnit, int samplerUnit, GfxTextureParam& output) const
{
    output.nameIndex = textureUnit;
    output.samplerIndex = samplerUnit;
    output.textureID = textureID != 0 ? textureID : builtintex::GetDefaultTexture(dimension);
}

void UpdateGlobalShaderProperties(float time)
{
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    TimeManager* timeManager = GetTimeManagerPtr();
    const float t = time >= 0.0f ? time : (timeManager != nullptr ? (float)timeManager->GetCurTime() : 0.0f);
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
    dt = dt < 0.005f ? 0.005f : (dt > 0.2f ? 0.2f : dt);
    sdt = sdt < 0.005f ? 0.005f : (sdt > 0.2f ? 0.2f : sdt);
    if (std::isnan(dt))
        dt = 0.005f;
    if (std::isnan(sdt))
        sdt = 0.005f;
    set("orvel_DeltaTime", dt, 1.0f / dt, sdt, 1.0f / sdt);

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
    ClearParserStateStack();
    keywords::Cleanup();
    shadertag::Cleanup();
}

void InitLumora()
{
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
