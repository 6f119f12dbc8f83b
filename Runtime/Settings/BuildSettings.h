#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/vector_map.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <string>
#include <vector>

// The renderer kinds of the graphics device (Runtime/GfxDevice/GfxDeviceTypes.h
// lists them); the settings only store them.
enum GfxDeviceRenderer : int32_t;

/// Orders script keys by their first eight bytes read as an unsigned 64-bit
/// little-endian number, then by their last eight bytes.
struct ScriptHashKeyLess
{
    bool operator()(const Hash128& a, const Hash128& b) const;
};

/// What was put into this build (class 141, manager-context slot 10): the
/// scenes in build order and the names their files are loaded under
/// ("level%d" by index), the plug-ins to preload, the build's feature flags,
/// the engine version that built the data, the type hashes of the classes and
/// scripts compiled in and the preferred graphics APIs. Read-only at run time.
class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef vector_map<int32_t, Hash128> ClassHashMap;
    typedef vector_map<Hash128, Hash128, ScriptHashKeyLess> ScriptHashMap;

    BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BuildSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    /// Replaces the scene list and rebuilds the load names.
    void SetScenes(const std::vector<std::string>& scenes);
    /// The first index whose scene name (last component without extension)
    /// or short path (without extension and first folder) equals name,
    /// ignoring ASCII case; -1 when none does.
    int GetSceneIndex(const std::string& name) const;
    /// As GetSceneIndex, logging an error when the scene is not in the build.
    int GetSceneIndexChecked(const std::string& name) const;
    /// The file name of the scene at index ("level3"); "" out of range.
    std::string GetScenePathName(int index) const;
    /// The file name of the scene GetSceneIndex finds for name; "" when none.
    std::string GetScenePathName(const std::string& name) const;
    /// The last component of the scene's path without extension; "" out of range.
    std::string GetSceneName(int index) const;

    int GetSceneCount() const { return (int)scenes.size(); }
    const std::string& GetScenePath(int index) const { return scenes[index]; }
    const std::string& GetSceneLoadName(int index) const { return m_LevelNames[index]; }

    /// The stored hash of the class, all zero when absent.
    Hash128 GetHashOfClass(int classID) const;
    /// The stored hash of the script key, all zero when absent.
    Hash128 GetHashOfScript(const Hash128& key) const;

    uint32_t GetNumericVersion() const { return m_NumericVersion; }

    std::vector<std::string> scenes;
    std::vector<std::string> preloadedPlugins;
    bool hasShadows;
    bool hasSoftShadows;
    bool hasLocalLightShadows;
    bool enableDynamicBatching;
    bool isDebugBuild;
    bool usesOnMouseEvents;
    bool hasClusterRendering;
    std::string m_Version;
    ClassHashMap runtimeClassHashes;
    ScriptHashMap scriptHashes;
    /// The build's graphics APIs in the order they are tried (possibly empty).
    dynamic_array<GfxDeviceRenderer> m_GraphicsAPIs;

private:
    void UpdateLevelNames();
    void CheckHashOrder() const;

    std::vector<std::string> m_LevelNames;
    uint32_t m_NumericVersion;
};

/// The build settings in slot 10, or null when none are loaded.
BuildSettings* GetBuildSettingsPtr();
/// The build settings; only valid once GetBuildSettingsPtr returned non-null.
BuildSettings& GetBuildSettings();
/// Puts settings into slot 10 (null empties it).
void SetBuildSettingsPtr(BuildSettings* settings);
