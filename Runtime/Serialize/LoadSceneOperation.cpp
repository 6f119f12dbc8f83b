#include "Runtime/Serialize/LoadSceneOperation.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/SceneLoadHooks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TimeSliceAwakeFromLoadQueue.h"

#include <algorithm>

namespace
{
const int kHideFlagKeptAcrossLoad = 4;
}

bool IsDataFolderFile(const std::string& path)
{
    // The built-in resources are found wherever the player keeps them, and
    // files inside a mounted archive or in memory only once they are mounted
    // or made: none of them is a file of the data folder.
    for (const char* builtin : {"library/orvel default resources", "library/orvel editor resources",
                                "resources/orvel_builtin_extra"})
    {
        if (StrICmp(path.c_str(), builtin) == 0)
            return false;
    }
    return !path.empty() && !BeginsWith(path.c_str(), "archive:") && !BeginsWith(path.c_str(), "mem:");
}

std::vector<std::string> MissingExternalFiles(PersistentManager& pm, const std::string& path)
{
    std::vector<std::string> missing;
    pm.Lock();
    if (SerializedFile* file = pm.GetSerializedFileInternal(path))
    {
        for (const FileIdentifier& external : file->GetExternalRefs())
        {
            if (std::find(missing.begin(), missing.end(), external.pathName) == missing.end() &&
                IsDataFolderFile(external.pathName) && !IsFileCreated(pm.RemapToAbsolutePath(external.pathName)))
                missing.push_back(external.pathName);
        }
    }
    pm.Unlock();
    return missing;
}

LoadSceneOperation::LoadSceneOperation(OrvelScene* scene, const std::string& sceneFilePath, int mode,
                                       bool mustCompleteNextFrame)
    : m_Scene(scene), m_SceneFilePath(sceneFilePath), m_AwakeQueue(kMemSerialization), m_LoadingMode(mode),
      m_AllowSceneActivation(true), m_ActivationStepTaken(false), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
}

void LoadSceneOperation::Perform()
{
    PersistentManager& pm = GetPersistentManager();

    // A file the scene file names among its external references that is not
    // there would leave every reference into it null: the scene would play
    // without the meshes, materials and colliders it holds, and nothing
    // would say why (a missing file leaves no load error). Each such file is
    // named, and nothing is read: the load ends with an empty scene, as it
    // does for shared assets that do not open.
    const std::vector<std::string> missing = MissingExternalFiles(pm, m_SceneFilePath);
    if (!missing.empty())
    {
        for (const std::string& file : missing)
            DebugStringToFile(Format("Failed to load '%s' because the file '%s' it refers to is missing.",
                                     m_SceneFilePath.c_str(), file.c_str())
                                  .c_str(),
                              0, __FILE__, __LINE__, kLogModeError);
        pm.Lock();
        UnloadStreams(false);
        pm.Unlock();
        SetProgress(0.9f);
        return;
    }

    dynamic_array<int> preloadIDs(kMemSerialization);

    const std::string& sharedAssets = m_Scene->GetSharedAssetsPath();
    if (!sharedAssets.empty())
    {
        const int preloadID = pm.GetInstanceIDFromPathAndFileID(sharedAssets, 1);
        LockObjectCreation();
        Object* object = Object::IDToPointer(preloadID);
        UnlockObjectCreation();
        if (object == nullptr)
            object = pm.ReadObjectThreaded(preloadID);
        if (object != nullptr && object->IsDerivedFrom(ClassTraits_PreloadData::kClassID))
        {
            PreloadData& preload = static_cast<PreloadData&>(*object);
            preload.GetInstanceIDArray(preloadIDs);
            if (gSceneLoadHooks.collectPreloadData != nullptr)
                gSceneLoadHooks.collectPreloadData(preload.m_Dependencies.data(), preload.m_Dependencies.size(), preloadIDs);
        }
        // A shared-assets file that is there but does not open (cut short,
        // damaged, of a newer format) would leave every reference the scene
        // makes into it null: the scene would play without its meshes,
        // materials and colliders, and nothing would say why. Its load error
        // names it, and the scene's own objects are not read: the load ends
        // with an empty scene, as it does when the scene file does not open.
        const std::string sharedError = pm.GetLoadErrorMessageFromPath(sharedAssets);
        if (!sharedError.empty())
        {
            DebugStringToFile(sharedError.c_str(), 0, __FILE__, __LINE__, kLogModeError);
            SetProgress(0.9f);
            return;
        }
    }

    const std::string error = pm.GetLoadErrorMessageFromPath(m_SceneFilePath);
    if (!error.empty())
        DebugStringToFile(error.c_str(), 0, __FILE__, __LINE__, kLogModeError);

    dynamic_array<int64_t> fileIDs(kMemSerialization);
    dynamic_array<int64_t> sceneFileIDs(kMemSerialization);
    dynamic_array<int> awakePositions(kMemSerialization);
    {
        dynamic_array<int> classIDs(kMemSerialization);
        pm.Lock();
        pm.GetAllFileIDsAndClassIDsFromPath(m_SceneFilePath, fileIDs, classIDs);
        for (size_t i = 0; i < fileIDs.size(); ++i)
        {
            if (Object::IsDerivedFromClassID(classIDs[i], ClassTraits_GlobalGameManager::kClassID))
                continue;
            if (!IsTimeslicableAsset(classIDs[i]))
                awakePositions.push_back((int)sceneFileIDs.size());
            sceneFileIDs.push_back(fileIDs[i]);
        }
        pm.Unlock();
    }

    LoadProgress progress;
    InitializeProgress(progress, (int)(preloadIDs.size() + sceneFileIDs.size()));

    pm.LoadObjectsThreaded(preloadIDs.data(), (int)preloadIDs.size(), progress);
    preloadIDs.clear_dealloc();

    if (!sharedAssets.empty())
        pm.LoadFileCompletelyThreaded(sharedAssets, nullptr, nullptr, -1, false, progress);
    pm.Lock();
    ExtractWaitingObjectsToTimeSliceQueue();
    pm.Unlock();

    // A file whose objects hold references no writer makes is damaged: the
    // reader named it, and the scene fails as it does for shared assets
    // that do not open, rather than playing with those references null.
    if (!sharedAssets.empty() && pm.HasDamagedReferences(sharedAssets))
    {
        pm.Lock();
        UnloadStreams(false);
        pm.Unlock();
        SetProgress(0.9f);
        return;
    }

    pm.Lock();
    dynamic_array<int> instanceIDs(kMemSerialization);
    instanceIDs.resize_initialized(sceneFileIDs.size(), 0);
    pm.LoadFileCompletelyThreaded(m_SceneFilePath, sceneFileIDs.data(), instanceIDs.data(), (int)sceneFileIDs.size(),
                                  true, progress);
    dynamic_array<int> awakeIDs(kMemSerialization);
    for (size_t i = 0; i < awakePositions.size(); ++i)
        awakeIDs.push_back(instanceIDs[awakePositions[i]]);
    pm.ExtractAwakeFromLoadQueue(awakeIDs.data(), (int)awakeIDs.size(), m_AwakeQueue);
    ExtractWaitingObjectsToTimeSliceQueue();
    m_ReadDamagedFile = pm.HasDamagedReferences(m_SceneFilePath);
    UnloadStreams(false);
    pm.Unlock();

    SetProgress(0.9f);
}

bool LoadSceneOperation::IntegrateTimeSliced(int timeoutMS)
{
    if (!LoadOperation::IntegrateTimeSliced(timeoutMS))
        return false;
    if (m_ActivationStepTaken || GetStatus() != kPerformed)
        return true;
    m_ActivationStepTaken = true;
    return false;
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.BeginIntegrateMainThread(*m_Scene);
    LoadOperation::IntegrateMainThread();
    if (m_ReadDamagedFile)
        m_AwakeQueue.UnloadAllObjects();
    switch (m_LoadingMode)
    {
        case RuntimeSceneManager::kLoadSceneAdditive:
            m_AwakeQueue.RegisterObjectInstanceIDs();
            CompleteAwakeSequence();
            if (gSceneLoadHooks.postprocessScene != nullptr)
                gSceneLoadHooks.postprocessScene();
            break;
        case RuntimeSceneManager::kLoadSceneFirstScene:
            PlayerLoadSceneFromThread();
            if (Object* physics = GetManagerPtrFromContext(ManagerContext::kPhysicsManager))
                physics->AwakeFromLoad(kDefaultAwakeFromLoad);
            break;
        default:
            PlayerLoadSceneFromThread();
            break;
    }
    if (gSceneLoadHooks.verifyNothingIsPersistentInLoadedScene != nullptr)
        gSceneLoadHooks.verifyNothingIsPersistentInLoadedScene(m_SceneFilePath);
    scenes.EndIntegrateMainThread();
    CleanupMemory();
    SetProgress(1.0f);
}

void LoadSceneOperation::PlayerLoadSceneFromThread()
{
    std::set<int> kept;
    GetSceneManager().CollectDontDestroyOnLoadObjects(kept);
    std::vector<int> protectedIDs;
    for (int instanceID : kept)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(instanceID);
        if (object == nullptr || (object->GetHideFlags() & kHideFlagKeptAcrossLoad) != 0)
            continue;
        object->SetHideFlags(object->GetHideFlags() | kHideFlagKeptAcrossLoad);
        protectedIDs.push_back(instanceID);
    }

    if (gSceneLoadHooks.pauseVideoTextures != nullptr)
        gSceneLoadHooks.pauseVideoTextures();

    if (gSceneLoadHooks.unloadGameScene != nullptr)
        gSceneLoadHooks.unloadGameScene();

    for (int instanceID : protectedIDs)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~kHideFlagKeptAcrossLoad);
    }

    if (gSceneLoadHooks.resetInput != nullptr)
        gSceneLoadHooks.resetInput();

    m_AwakeQueue.RegisterObjectInstanceIDs();
    CompleteAwakeSequence();
    if (gSceneLoadHooks.postprocessScene != nullptr)
        gSceneLoadHooks.postprocessScene();
    if (gSceneLoadHooks.cleanupAfterLoad != nullptr)
        gSceneLoadHooks.cleanupAfterLoad();

    MessageData data;
    data.SetData(m_Scene->GetBuildIndex());
    SendMessageToEveryone(kSceneWasLoaded, data);

    GlobalCallbacks::Get().didLoadScene.Invoke();

    if (gSceneLoadHooks.didFinishLoadingScene != nullptr)
        gSceneLoadHooks.didFinishLoadingScene();
}

void LoadSceneOperation::CompleteAwakeSequence()
{
    m_Scene->ExtractLevelGameManagers(m_AwakeQueue);
    if (m_LoadingMode != RuntimeSceneManager::kLoadSceneAdditive)
        m_Scene->RegisterLevelGameManagersWithManagerContext();
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Invoke(m_Scene->GetHandle(), m_AwakeQueue, m_LoadingMode);
    m_AwakeQueue.PersistentManagerAwakeFromLoad();
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(m_Scene->GetHandle(), m_AwakeQueue, m_LoadingMode);
}

void LoadSceneOperation::UnloadStreams(bool)
{
    PersistentManager& pm = GetPersistentManager();
    const std::string files[] = {m_SceneFilePath, m_Scene->GetSharedAssetsPath()};
    for (const std::string& file : files)
    {
        if (!file.empty() && !pm.HasMemoryOrCachedSerializedFile(file))
            pm.UnloadStream(file);
    }
}

void LoadSceneOperation::CleanupMemory()
{
    m_AwakeQueue.Clear();
    m_TimeSliceQueue.FreeBlocks();
}
