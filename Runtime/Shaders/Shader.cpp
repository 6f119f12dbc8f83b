#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/ShaderNameLookup.h"

void (*g_ResetAllMaterialsCachedPasses)() = nullptr;

namespace
{
Shader* gDefaultShader = nullptr;
Lumora::IntShader* gDefaultLumoraShader = nullptr;
std::vector<int> s_ShadersWithErrors;
std::vector<int> s_ShadersWithUnsupportedStates;
std::vector<Shader*> s_LiveShaders;
}

Shader::Shader()
    : m_InstanceID(0), m_Persistent(false), m_HideFlags(0), m_SubProgramBlob(kMemDynamicArray), m_ParsedShader(gDefaultLumoraShader),
      m_ShadowCasterPass(nullptr), m_ShadowCasterPassIndex(0)
{
    if (gDefaultLumoraShader == nullptr)
        Lumora::InitLumora();
    s_LiveShaders.push_back(this);
}

Shader::~Shader()
{
    SetParsedShader(nullptr);
    if (gDefaultShader == this)
        gDefaultShader = nullptr;
    s_LiveShaders.erase(std::remove(s_LiveShaders.begin(), s_LiveShaders.end(), this), s_LiveShaders.end());
    if (m_InstanceID != 0)
        RemoveShaderByName(this);
}

bool Shader::GetBlobData(int index, const uint8_t** data, size_t* size) const
{
    *data = nullptr;
    *size = 0;
    const size_t blobSize = m_SubProgramBlob.size();
    if (index < 0 || blobSize < 4)
        return false;
    uint32_t count;
    std::memcpy(&count, m_SubProgramBlob.data(), 4);
    if ((uint32_t)index >= count || (uint64_t)count * 8 + 4 > blobSize)
        return false;
    uint32_t offset, length;
    std::memcpy(&offset, m_SubProgramBlob.data() + 4 + 8 * (size_t)index, 4);
    std::memcpy(&length, m_SubProgramBlob.data() + 8 + 8 * (size_t)index, 4);
    if ((uint64_t)offset + length > blobSize)
        return false;
    *data = m_SubProgramBlob.data() + offset;
    *size = length;
    return true;
}

void Shader::DecompressSubProgramBlob(const uint8_t* compressed, size_t compressedSize, uint32_t decompressedSize)
{
    m_SubProgramBlob.clear_dealloc();
    if (compressed == nullptr || compressedSize == 0 || decompressedSize == 0)
        return;
    // An LZ4 block expands at most 255 times: a larger size is not what the bytes hold.
    if ((uint64_t)decompressedSize > (uint64_t)compressedSize * 255 + 16)
        return;
    Decompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
    if (decompressor == nullptr)
        return;
    m_SubProgramBlob.resize_uninitialized(decompressedSize);
    size_t sourceSize = compressedSize;
    size_t produced = decompressedSize;
    const bool ok = m_SubProgramBlob.size() == decompressedSize &&
                    decompressor->DecompressMemory(compressed, &sourceSize, m_SubProgramBlob.data(), &produced);
    ORVEL_DELETE(decompressor, kMemTempAlloc);
    if (!ok || produced != decompressedSize)
        m_SubProgramBlob.clear_dealloc();
}

void Shader::SetParsedShader(Lumora::IntShader* shader)
{
    if (m_ParsedShader != nullptr && m_ParsedShader != shader && m_ParsedShader != gDefaultLumoraShader)
        ORVEL_DELETE(m_ParsedShader, kMemShader);
    m_ParsedShader = shader;
    m_ShadowCasterPass = shader != nullptr ? FindLightModePass(shader, Lumora::kPassShadowCaster, m_ShadowCasterPassIndex)
                                           : nullptr;
    if (shader == nullptr)
        m_ShadowCasterPassIndex = 0;
}

bool Shader::IsSupported() const
{
    return m_ParsedShader != gDefaultLumoraShader;
}

Shader* Shader::GetDefault()
{
    return gDefaultShader;
}

void Shader::SetDefault(Shader* shader)
{
    gDefaultShader = shader;
    gDefaultLumoraShader = shader != nullptr ? shader->m_ParsedShader : nullptr;
}

Lumora::IntShader* Shader::GetDefaultLumoraShader()
{
    return gDefaultLumoraShader;
}

void Shader::DeleteDefaultLumoraShader()
{
    Lumora::IntShader* form = gDefaultLumoraShader;
    gDefaultLumoraShader = nullptr;
    for (Shader* shader : s_LiveShaders)
        if (shader->m_ParsedShader == form)
        {
            shader->m_ParsedShader = nullptr;
            shader->m_ShadowCasterPass = nullptr;
            shader->m_ShadowCasterPassIndex = 0;
        }
    ORVEL_DELETE(form, kMemShader);
}

void Shader::SetGlobalMaximumShaderLOD(int lod)
{
    if (lod == Lumora::g_GlobalMaximumShaderLOD)
        return;
    Lumora::g_GlobalMaximumShaderLOD = lod;
    for (Shader* shader : s_LiveShaders)
        if (shader->m_ParsedShader != nullptr)
            shader->m_ParsedShader->PostLoad();
}

int Shader::GetGlobalMaximumShaderLOD()
{
    return Lumora::g_GlobalMaximumShaderLOD;
}

void Shader::SetMaximumShaderLOD(int lod)
{
    if (m_ParsedShader != nullptr)
        m_ParsedShader->SetMaximumShaderLOD(lod);
}

int Shader::GetMaximumShaderLOD() const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->GetMaximumShaderLOD() : -1;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->GetActiveSubShaderIndex() : 0;
}

int Shader::GetSubShaderWithTagValue(int tagID, int valueID) const
{
    if (m_ParsedShader == nullptr)
        return -1;
    const std::vector<Lumora::SubShader*>& subs = m_ParsedShader->GetSubShaders();
    for (size_t i = 0; i < subs.size(); ++i)
        if (subs[i]->GetTag(tagID) == valueID && valueID != -1)
            return (int)i;
    return -1;
}

Lumora::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    if (m_ParsedShader == nullptr || subShaderIndex < 0 ||
        (size_t)subShaderIndex >= m_ParsedShader->GetSubShaders().size())
        return nullptr;
    const Lumora::SubShader& sub = *m_ParsedShader->GetSubShaders()[(size_t)subShaderIndex];
    if (!sub.GetCanCastShadows())
        return nullptr;
    if (sub.GetShadowCasterPass() >= 0)
    {
        passIndex = sub.GetShadowCasterPass();
        return sub.GetPass(passIndex);
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

void Shader::MarkShaderHasErrors(Shader* shader)
{
    s_ShadersWithErrors.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::MarkShaderStateNotSupported(Shader* shader)
{
    s_ShadersWithUnsupportedStates.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

std::vector<int>& Shader::GetShadersWithErrors()
{
    return s_ShadersWithErrors;
}

std::vector<int>& Shader::GetShadersWithUnsupportedState()
{
    return s_ShadersWithUnsupportedStates;
}

Shader* Shader::FindShader(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    for (Shader* shader : s_LiveShaders)
        if (shader->m_InstanceID == instanceID)
            return shader;
    return nullptr;
}

void Shader::HandleShadersWithErrors()
{
    if (s_ShadersWithErrors.empty() && s_ShadersWithUnsupportedStates.empty())
        return;
    for (int id : s_ShadersWithUnsupportedStates)
    {
        Shader* shader = FindShader(id);
        if (shader == nullptr || shader->m_ParsedShader == nullptr || shader->m_ParsedShader == gDefaultLumoraShader)
            continue;
        shader->m_ParsedShader->RemoveUnsupportedSubShaders();
        // The indices must keep naming existing sub-shaders: select again.
        shader->m_ParsedShader->PostLoad();
        if (shader->m_ShadowCasterPass != nullptr)
            shader->m_ShadowCasterPass =
                FindLightModePass(shader->m_ParsedShader, Lumora::kPassShadowCaster, shader->m_ShadowCasterPassIndex);
        if (shader->m_ParsedShader->GetSubShaders().empty())
            s_ShadersWithErrors.push_back(id);
    }
    std::vector<int>().swap(s_ShadersWithUnsupportedStates);
    for (int id : s_ShadersWithErrors)
    {
        Shader* shader = FindShader(id);
        if (shader == nullptr || shader->m_ParsedShader == gDefaultLumoraShader)
            continue;
        ORVEL_DELETE(shader->m_ParsedShader, kMemShader);
        shader->m_ParsedShader = gDefaultLumoraShader;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
    }
    std::vector<int>().swap(s_ShadersWithErrors);
    if (g_ResetAllMaterialsCachedPasses != nullptr)
        g_ResetAllMaterialsCachedPasses();
}

bool ShaderDisablesBatching(const Shader* shader, float lodFade)
{
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return false;
    const int mode = shader->GetParsedShader()->GetDisableBatching();
    if (mode == 1)
        return true;
    if (mode == 2)
        return lodFade != 0.0f;
    return false;
}

Lumora::Pass* FindLightModePass(Lumora::IntShader* shader, int lightMode, int& passIndex)
{
    passIndex = 0;
    if (shader == nullptr)
        return nullptr;
    for (Lumora::SubShader* sub : shader->GetSubShaders())
    {
        const int index = Lumora::FindLightModePass(*sub, lightMode);
        if (index >= 0)
        {
            passIndex = index;
            return sub->GetPass(index);
        }
    }
    return nullptr;
}

Shader* FindLumoraShader(const std::string& name, std::vector<PPtr<Shader> >& dependencies, bool baked)
{
    const std::string parsing = g_LastParsedShaderName;
    Shader* result = nullptr;
    if (baked)
    {
        const char* current = FindBackwardsCompatShaderName(name.c_str());
        for (const PPtr<Shader>& dependency : dependencies)
        {
            Shader* shader = Shader::FindShader(dependency.GetInstanceID());
            if (shader == nullptr)
                continue;
            if (name == shader->GetName() || (current != nullptr && std::strcmp(current, shader->GetName()) == 0))
            {
                result = shader;
                break;
            }
        }
    }
    else
        result = FindShaderByName(name);
    g_LastParsedShaderName = parsing;
    if (!baked && result != nullptr)
    {
        bool listed = false;
        for (const PPtr<Shader>& dependency : dependencies)
            listed = listed || dependency.GetInstanceID() == result->GetInstanceID();
        if (!listed)
            dependencies.push_back(PPtr<Shader>(result));
    }
    return result;
}
