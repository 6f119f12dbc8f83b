/*
 * Holds the scene list of a build and turns scene names into indices and indices into load names.
 * Both ways of filling the list, loading and SetScenes, end in UpdateLevelNames, which keeps the
 * two vectors equal in length and order. The object itself is reached through a manager-context
 * slot.
 */
#include "Runtime/Player/BuildSettings.h"

#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"

#include <cstdio>

namespace
{
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    // The length test rejects most mismatches cheaply before the character comparison.
    return a.size() == b.size() && StrICmp(a.c_str(), b.c_str()) == 0;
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
    // Scene paths are strings and hold no object references, so a remapping pass has nothing to
    // visit here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Scenes, "scenes");
}

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The load names are not serialized, so they are derived again after each load.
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
        // "Assets/Levels/Intro.unity" is found by its full path, by "Levels/Intro" and by "Intro".
        // If two scenes share a file name, the lower index wins.
        if (EqualsIgnoringCase(path, name) ||
            EqualsIgnoringCase(DeletePathNameExtension(DeleteFirstPathNameComponent(path)), name) ||
            EqualsIgnoringCase(DeletePathNameExtension(GetLastPathNameComponent(path)), name))
            return (int)i;
    }
    return -1;
}

BuildSettings* GetBuildSettingsPtr()
{
    // The cast gives null both for an empty slot and for a manager of another type.
    return dynamic_cast<BuildSettings*>(GetManagerPtrFromContext(ManagerContext::kBuildSettings));
}

void SetBuildSettingsPtr(BuildSettings* settings)
{
    SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
}

IMPLEMENT_OBJECT_CLASS(BuildSettings, BuildSettings)
IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)
