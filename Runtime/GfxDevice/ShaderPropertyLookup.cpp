#include "Runtime/GfxDevice/ShaderPropertyLookup.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

namespace Lumora
{
namespace
{
const Vector4f kDefaultVector(0.0f, 0.0f, 0.0f, 0.0f);
const ComputeBufferID kDefaultComputeBufferID = 0;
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
}
