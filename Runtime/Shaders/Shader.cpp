#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/Lumora/IntShader.h"

namespace
{
Shader* s_DefaultShader = nullptr;
std::vector<Shader*> s_ShadersWithErrors;
std::vector<Shader*> s_ShadersWithUnsupportedState;
std::map<std::string, Shader*> s_ShadersByName;

void AddOnce(std::vector<Shader*>& list, Shader* shader)
{
    if (shader != nullptr && std::find(list.begin(), list.end(), shader) == list.end())
        list.push_back(shader);
}

void Forget(std::vector<Shader*>& list, Shader* shader)
{
    list.erase(std::remove(list.begin(), list.end(), shader), list.end());
}
}

Shader::Shader() : m_InstanceID(0), m_Persistent(false), m_SubProgramBlob(kMemDynamicArray), m_ParsedShader(nullptr) {}

Shader::~Shader()
{
    SetParsedShader(nullptr);
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
    Forget(s_ShadersWithErrors, this);
    Forget(s_ShadersWithUnsupportedState, this);
    for (std::map<std::string, Shader*>::iterator it = s_ShadersByName.begin(); it != s_ShadersByName.end();)
        it = it->second == this ? s_ShadersByName.erase(it) : std::next(it);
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

void Shader::SetParsedShader(Lumora::IntShader* shader)
{
    if (m_ParsedShader != nullptr && m_ParsedShader != shader)
        ORVEL_DELETE(m_ParsedShader, kMemShader);
    m_ParsedShader = shader;
}

Shader* Shader::GetDefault()
{
    return s_DefaultShader;
}

void Shader::SetDefault(Shader* shader)
{
    s_DefaultShader = shader;
}

void Shader::MarkShaderHasErrors(Shader* shader)
{
    AddOnce(s_ShadersWithErrors, shader);
}

void Shader::MarkShaderStateNotSupported(Shader* shader)
{
    AddOnce(s_ShadersWithUnsupportedState, shader);
}

std::vector<Shader*>& Shader::GetShadersWithErrors()
{
    return s_ShadersWithErrors;
}

std::vector<Shader*>& Shader::GetShadersWithUnsupportedState()
{
    return s_ShadersWithUnsupportedState;
}

Shader* FindLumoraShader(const std::string& name, std::vector<PPtr<Shader> >& dependencies, bool dependenciesGiven)
{
    std::map<std::string, Shader*>::const_iterator found = s_ShadersByName.find(name);
    if (found == s_ShadersByName.end())
        return nullptr;
    Shader* shader = found->second;
    const PPtr<Shader> reference(shader);
    const bool listed = std::find(dependencies.begin(), dependencies.end(), reference) != dependencies.end();
    if (dependenciesGiven)
        return listed ? shader : nullptr;
    if (!listed)
        dependencies.push_back(reference);
    return shader;
}

void RegisterShaderForLookup(const std::string& name, Shader* shader)
{
    if (shader == nullptr)
        s_ShadersByName.erase(name);
    else
        s_ShadersByName[name] = shader;
}

void ClearShaderLookup()
{
    s_ShadersByName.clear();
}
