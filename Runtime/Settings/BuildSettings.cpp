/*
 * Stores what a build contains and answers look-ups by scene name, scene index, class ID or script
 * key. Transfer moves the stored fields, then AwakeFromLoad derives the load names and the numeric
 * version from them, so look-ups that use those need both steps done in that order. Hash look-ups
 * bisect the stored pairs and rely on their key order, which is checked after a read. The
 * constructor also installs hooks through which scene resolution reaches whichever settings are in
 * the manager slot.
 */
#include "Runtime/Settings/BuildSettings.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Settings/SettingsHooks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeHash128.h"
#include "Runtime/Serialize/TransferFunctions/SerializeVectorMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

// Needed only as a type to compare with, so a declaration is enough.
class SafeBinaryRead;

namespace
{
const char* const kDefaultVersion = "1.6.0";

// Builds the number from the last byte down, so the result is the same on any host: bytes 01 02
// followed by zeros give 0x0201, or 513.
uint64_t ReadLittleEndian64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

bool SameIgnoringCase(const std::string& query, const std::string& candidate)
{
    return StrICmp(query.c_str(), candidate.c_str()) == 0;
}

// Scene paths are asset paths: "/" separates components, and an extension is
// a "." after the last "/". (The files area's path helpers say the same; the
// settings sit below it.)

/// The path without the extension of its last component.
std::string WithoutExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder, so "Assets/v1.2/Main" is returned whole.
    if (slash != std::string::npos && dot < slash)
        return path;
    return path.substr(0, dot);
}

/// The last component without its extension ("Main" for "Assets/Scenes/Main.orvel").
std::string SceneNameOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return WithoutExtension(slash == std::string::npos ? path : path.substr(slash + 1));
}

/// The path without extension and without its first component; "" without a "/".
std::string ShortPathOfPath(const std::string& path)
{
    if (path.find('/') == std::string::npos)
        return std::string();
    // "Assets/Scenes/Main.orvel" becomes "Assets/Scenes/Main" here, and cutting after the first
    // slash gives "Scenes/Main".
    const std::string stem = WithoutExtension(path);
    const size_t slash = stem.find('/');
    return slash == std::string::npos ? std::string() : stem.substr(slash + 1);
}

/// Runs once the global settings are loaded.
void InitializePreloadedPlugins()
{
    if (gSettingsHooks.initializePreloadedPlugins != nullptr)
        gSettingsHooks.initializePreloadedPlugins();
}

/// Reserved stored data: streamed forms carry it, the type-tree reader does not ask for it.
template<class TransferFunction>
constexpr bool BuildSettingsCarryReservedFields()
{
    return !std::is_same<TransferFunction, SafeBinaryRead>::value;
}
}

// This is not plain byte order: with zeros after them, 02 00 sorts before 01 01, as 2 is less than
// 257. GetHashOfScript bisects by this order, so stored data must follow it too.
bool ScriptHashKeyLess::operator()(const Hash128& a, const Hash128& b) const
{
    const uint64_t a0 = ReadLittleEndian64(a.hashData.bytes), b0 = ReadLittleEndian64(b.hashData.bytes);
    if (a0 != b0)
        return a0 < b0;
    return ReadLittleEndian64(a.hashData.bytes + 8) < ReadLittleEndian64(b.hashData.bytes + 8);
}

namespace
{
// What resolving a scene reads of the build settings in slot 10: no scene
// while none are loaded.
int BuildSceneCount()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetSceneCount() : 0;
}
int BuildSceneIndex(const std::string& name)
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetSceneIndex(name) : -1;
}
std::string BuildScenePath(int index)
{
    // Unlike the count and index hooks, this one and the next need loaded settings and an index in
    // range; callers must establish both first.
    return GetBuildSettings().GetScenePath(index);
}
std::string BuildSceneLoadName(int index)
{
    return GetBuildSettings().GetSceneLoadName(index);
}
}

BuildSettings::BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , hasShadows(true)
    , hasSoftShadows(true)
    , hasLocalLightShadows(true)
    , enableDynamicBatching(true)
    , isDebugBuild(true)
    , usesOnMouseEvents(true)
    , hasClusterRendering(false)
    , m_Version(kDefaultVersion)
    , m_GraphicsAPIs(kMemDynamicArray)
    , m_NumericVersion(::GetNumericVersion(kDefaultVersion))
{
    GlobalCallbacks::Get().initializedPreloadedPlugins.RegisterOnce(InitializePreloadedPlugins);
    // The build settings have no class initialisation; the first instance
    // hands scene resolution the scene list.
    gSceneSourceHooks.sceneCount = &BuildSceneCount;
    // These functions look in the slot at each call and are not tied to this instance, so a later
    // instance storing them again changes nothing.
    gSceneSourceHooks.sceneIndex = &BuildSceneIndex;
    gSceneSourceHooks.scenePath = &BuildScenePath;
    gSceneSourceHooks.sceneLoadName = &BuildSceneLoadName;
}

BuildSettings::~BuildSettings()
{
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // None of the fields below refers to an object, so a remapping pass has nothing to do after
    // the base class.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    // In the streamed forms the order of the calls below is the layout: moving, adding or dropping
    // one on only one side shifts everything after it.
    transfer.SetVersion(2);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    if constexpr (BuildSettingsCarryReservedFields<TransferFunction>())
    {
        // Placeholders only: written as false, and dropped after a read. They keep the following
        // fields at their stored positions.
        bool reserved[6] = {};
        for (int i = 0; i < 6; ++i)
        {
            char name[24];
            snprintf(name, sizeof(name), "m_Reserved%d", i);
            transfer.Transfer(reserved[i], name);
        }
    }
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    if constexpr (BuildSettingsCarryReservedFields<TransferFunction>())
    {
        bool reserved = false;
        transfer.Transfer(reserved, "m_Reserved6");
    }
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    // A streamed form has just passed fourteen flags (6 + 3 + 1 + 4), so padding is due before the
    // version string.
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    if constexpr (BuildSettingsCarryReservedFields<TransferFunction>())
    {
        std::string reserved;
        transfer.Transfer(reserved, "m_ReservedString");
    }
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(scriptHashes, "scriptHashes");

    // The APIs are stored as plain 32-bit values.
    dynamic_array<int32_t> apis(kMemTempAlloc);
    // Filled for reads as well, so a transfer that leaves apis untouched gives the present list
    // back.
    for (size_t i = 0; i < m_GraphicsAPIs.size(); ++i)
        apis.push_back((int32_t)m_GraphicsAPIs[i]);
    transfer.Transfer(apis, "m_GraphicsAPIs");
    if constexpr (TransferFunction::IsReading())
    {
        // Without this, a second read would append to the APIs of the first.
        m_GraphicsAPIs.clear();
        for (size_t i = 0; i < apis.size(); ++i)
            m_GraphicsAPIs.push_back((GfxDeviceRenderer)apis[i]);
        CheckHashOrder();
    }
}

// Only reports; it neither sorts nor rejects the data. Equal neighbouring keys count as sorted,
// and a look-up then finds the first of them.
void BuildSettings::CheckHashOrder() const
{
    // Lookups search by bisection, so pairs stored out of order would be missed silently.
    const bool classesSorted = std::is_sorted(runtimeClassHashes.begin(), runtimeClassHashes.end(),
        [](const ClassHashMap::value_type& a, const ClassHashMap::value_type& b) { return a.first < b.first; });
    ScriptHashKeyLess less;
    const bool scriptsSorted = std::is_sorted(scriptHashes.begin(), scriptHashes.end(),
        [&less](const ScriptHashMap::value_type& a, const ScriptHashMap::value_type& b) { return less(a.first, b.first); });
    if (!classesSorted || !scriptsSorted)
        ErrorString("The build settings' type hashes are not stored in key order; some lookups may fail.");
}

// Load names and the numeric version are not stored, so they are rebuilt here from the scenes and
// version string just read.
void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateLevelNames();
    // The leading :: is needed, because the member of the same name takes no argument and hides
    // the global function.
    m_NumericVersion = ::GetNumericVersion(m_Version);
}

void BuildSettings::SetScenes(const std::vector<std::string>& newScenes)
{
    scenes = newScenes;
    UpdateLevelNames();
}

// Names depend on position alone: three scenes give "level0", "level1" and "level2", whatever
// their paths. Run this after each change to scenes, or names and scenes no longer pair up.
void BuildSettings::UpdateLevelNames()
{
    m_LevelNames.resize(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        char name[32];
        snprintf(name, sizeof(name), "level%d", (int)i);
        m_LevelNames[i] = name;
    }
}

// With "Assets/A/Main.orvel" and "Assets/B/Main.orvel", "main" gives 0, the first match, while
// "b/main" gives 1. The full path "Assets/B/Main.orvel" matches neither form and gives -1.
int BuildSettings::GetSceneIndex(const std::string& name) const
{
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        const std::string& path = scenes[i];
        if (SameIgnoringCase(name, SceneNameOfPath(path)) || SameIgnoringCase(name, ShortPathOfPath(path)))
            return (int)i;
    }
    return -1;
}

int BuildSettings::GetSceneIndexChecked(const std::string& name) const
{
    const int index = GetSceneIndex(name);
    // The error is only logged; the caller still receives -1 and must test for it.
    if (index == -1)
    {
        ErrorString("Level " + name + " couldn't be found because it has not been added to the build settings.\n"
                    "To add a level to the build settings use the menu File->Build Settings...");
    }
    return index;
}

std::string BuildSettings::GetScenePathName(int index) const
{
    // The public scene list can grow without the load names being rebuilt, so both sizes are
    // checked.
    if (index < 0 || index >= (int)scenes.size() || index >= (int)m_LevelNames.size())
        return std::string();
    return m_LevelNames[index];
}

std::string BuildSettings::GetScenePathName(const std::string& name) const
{
    // A miss arrives as -1, which the index overload's range test turns into an empty string.
    return GetScenePathName(GetSceneIndex(name));
}

std::string BuildSettings::GetSceneName(int index) const
{
    if (index < 0 || index >= (int)scenes.size())
        return std::string();
    return SceneNameOfPath(scenes[index]);
}

Hash128 BuildSettings::GetHashOfClass(int classID) const
{
    auto it = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), classID,
        [](const ClassHashMap::value_type& a, int id) { return a.first < id; });
    // The search stops at the first ID not below classID, which may be a larger one: among 1, 4
    // and 21, asking for 5 lands on 21 and must count as absent.
    if (it != runtimeClassHashes.end() && it->first == classID)
        return it->second;
    return Hash128();
}

Hash128 BuildSettings::GetHashOfScript(const Hash128& key) const
{
    ScriptHashKeyLess less;
    auto it = std::lower_bound(scriptHashes.begin(), scriptHashes.end(), key,
        [&less](const ScriptHashMap::value_type& a, const Hash128& k) { return less(a.first, k); });
    // The entry found is not less than key, so if key is not less than it either, the two are
    // equal.
    if (it != scriptHashes.end() && !less(key, it->first))
        return it->second;
    return Hash128();
}

BuildSettings* GetBuildSettingsPtr()
{
    // The cast gives null both for an empty slot and for an object of another class.
    return dynamic_cast<BuildSettings*>(GetManagerPtrFromContext(ManagerContext::kBuildSettings));
}

BuildSettings& GetBuildSettings()
{
    return *GetBuildSettingsPtr();
}

void SetBuildSettingsPtr(BuildSettings* settings)
{
    SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
}

IMPLEMENT_OBJECT_CLASS(BuildSettings, BuildSettings)
IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)
