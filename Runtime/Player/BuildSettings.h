#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/GameManager.h"

#include <string>
#include <vector>

/// The build's list of scenes (class 141, manager-context slot 10) with the
/// names their files are loaded under, "level%d" by index, and its graphics
/// APIs. Only what scene loading and device selection read so far.
class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BuildSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    /// Replaces the scene list and rebuilds the load names.
    void SetScenes(const std::vector<std::string>& scenes);
    /// The index whose path matches name in full, without its first folder
    /// and extension, or as its last component without extension, ignoring
    /// case; -1 when none does.
    int GetSceneIndex(const std::string& name) const;
    int GetSceneCount() const { return (int)m_Scenes.size(); }
    const std::string& GetScenePath(int index) const { return m_Scenes[index]; }
    const std::string& GetSceneLoadName(int index) const { return m_LevelNames[index]; }

    /// The build's graphics APIs in the order they are tried (possibly empty).
    dynamic_array<GfxDeviceRenderer> m_GraphicsAPIs;

private:
    void UpdateLevelNames();

    std::vector<std::string> m_Scenes;
    std::vector<std::string> m_LevelNames;
};

/// The build settings in slot 10, or null when none are loaded.
BuildSettings* GetBuildSettingsPtr();
/// Puts settings into slot 10 (null empties it).
void SetBuildSettingsPtr(BuildSettings* settings);
