#include "Runtime/Player/BuildSettings.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"

#include <cstdio>

namespace
{
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string RemoveExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}
}

BuildSettings::BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_GraphicsAPIs(kMemDynamicArray)
{
}

BuildSettings::~BuildSettings()
{
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Scenes, "scenes");
}

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateLevelNames();
}

void BuildSettings::SetScenes(const std::vector<std::string>& scenes)
{
    m_Scenes = scenes;
    UpdateLevelNames();
}

void BuildSettings::UpdateLevelNames()
{
    m_LevelNames.clear();
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        char name[32];
        snprintf(name, sizeof(name), "level%d", (int)i);
        m_LevelNames.push_back(name);
    }
}

int BuildSettings::GetSceneIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        const std::string& path = m_Scenes[i];
        if (EqualsIgnoringCase(path, name))
            return (int)i;
        size_t firstSlash = path.find('/');
        if (firstSlash != std::string::npos && EqualsIgnoringCase(RemoveExtension(path.substr(firstSlash + 1)), name))
            return (int)i;
        size_t lastSlash = path.rfind('/');
        std::string last = lastSlash == std::string::npos ? path : path.substr(lastSlash + 1);
        if (EqualsIgnoringCase(RemoveExtension(last), name))
            return (int)i;
    }
    return -1;
}

BuildSettings* GetBuildSettingsPtr()
{
    return dynamic_cast<BuildSettings*>(GetManagerPtrFromContext(ManagerContext::kBuildSettings));
}

void SetBuildSettingsPtr(BuildSettings* settings)
{
    SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
}

IMPLEMENT_OBJECT_CLASS(BuildSettings, BuildSettings)
IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)
