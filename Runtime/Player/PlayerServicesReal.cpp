/*
 * Carries out the player's service table with the engine's own managers, graphics device and
 * modules. PlayerServices::Defaults stores these functions in the table, and the player reaches
 * them through it, so each must keep the signature of its row. Managers are looked up on every
 * call instead of being kept, because they come and go during start-up and clean-up; where one may
 * be absent, the call does nothing, gives a neutral value or asks PlayerServices::Fallbacks.
 * Little state lives here: a flag that pairs the start of the scripting runtime with its clean-up,
 * and the input hooks installed during static initialization.
 */
#include "Runtime/Player/Cursors.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/ScreenSelectorHook.h"

#include "Platform/AppKit/NSWindow.h"
#include "Platform/FMOD/SoundDevices.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/MessageLoop.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScreenHooks.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalGameManagerLoading.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Player/HardwareInfoReporter.h"
#include "Runtime/Player/PlayerCleanup.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerScriptingHooks.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Player/ShellScreenHooks.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/LoadSceneOperation.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Lighting/SkyboxGenerator.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/WebRequest/OrvelWebStream.h"
#include "Runtime/osx/GameCenter/GameCenter.h"

// The engine's own operations behind the player's service table.
namespace PlayerServiceImpl
{
namespace
{
// GetGfxDevice gives a reference, which cannot express absence, so IsGfxDevice is asked first and
// the callers get a pointer they can test. Take it afresh in each function: a kept pointer would
// dangle after Real_DestroyGfxDevice.
GfxDevice* Device()
{
    return IsGfxDevice() ? &GetGfxDevice() : nullptr;
}
}

/// Whether the scripting runtime was started (and so may be shut down).
bool gMonoStarted = false;

bool Real_InitializeMonoFromMain(const std::vector<std::string>& paths, const std::string& configPath, int argc,
                                 const char** argv, bool flag)
{
    // The hooks go in before the runtime starts, because its start-up asks them for the plug-in
    // folder, the plug-in loader and the wait for a debugger.
    InstallPlayerScriptingHooks();
    // The result is kept as well as returned: after a failed start the flag stays false and
    // Real_CleanupMono does nothing.
    gMonoStarted = ::InitializeMonoFromMain(paths, configPath, argc, argv, flag);
    return gMonoStarted;
}

void Real_StartListingSoundDevices()
{
    kit::StartListingOutputDevices();
}

bool Real_ChangeCurrentDirectoryPath(const std::string& path)
{
    return ::ChangeCurrentDirectoryPath(path);
}

void Real_SetFileCurrentDirectory(const std::string& path)
{
    // Tells the File class only. Real_ChangeCurrentDirectoryPath is a separate call, so a caller
    // that wants both to agree has to make both with the same path.
    File::SetCurrentDirectory(path);
}

void Real_InitPathNamePersistentManager()
{
    ::InitPathNamePersistentManager();
}

void Real_SetPathRemap(const std::string& path, const std::string& target)
{
    GetPersistentManager().SetPathRemap(path, target);
}

void Real_MountDataFolderFileSystem(const std::string& dataFolder, const std::string& archivePath)
{
    // Without a file system the mount is skipped silently; the service returns nothing, so the
    // caller cannot learn of it.
    if (gFileSystem != nullptr)
        gFileSystem->MountDataFolderFileSystem(dataFolder, archivePath);
}

bool Real_IsFileCreated(const std::string& path)
{
    return ::IsFileCreated(path);
}

std::string Real_PlayerLoadSettingsAndInput(const std::string& path)
{
    return ::PlayerLoadSettingsAndInput(path);
}

void Real_InitScreenManager()
{
    ::InitScreenManager();
}

void Real_DrawSoftwareCursor()
{
    Cursors::RenderSoftwareCursor();
}

void Real_CleanupCursors()
{
    Cursors::CleanupCursors();
}

void Real_InitDisplayManager()
{
    OrvelDisplayManager_Initialize();
}

void Real_OrvelDisplayManager_InitScripting()
{
    ::OrvelDisplayManager_InitScripting();
}

void Real_ExecuteGameCenterCallbacks()
{
    GameCenter::ExecuteGameCenterCallbacks();
}

void Real_InitRenderBufferManager()
{
    RenderBufferManager::InitRenderBufferManager();
}

int Real_PlayerPrefsGetInt(const char* key, int defaultValue)
{
    return PlayerPrefs::GetInt(key, defaultValue);
}

bool Real_PlayerPrefsHasKey(const char* key)
{
    return PlayerPrefs::HasKey(key);
}

void Real_PlayerPrefsSetInt(const char* key, int value)
{
    PlayerPrefs::SetInt(key, value);
}

std::string Real_PlayerLoadGlobalManagers(const char* managersPath, const char* assetsPath)
{
    return ::PlayerLoadGlobalManagers(managersPath, assetsPath, 0xffffffffu);
}

void Real_InvokeSettingsLoadedCallbacks()
{
    // The row and the list have different names: the callbacks that run here are those registered
    // in initializedPreloadedPlugins.
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
}

bool Real_InitializeEngineNoGraphics()
{
    return ::InitializeEngineNoGraphics();
}

void Real_SetCurrentThreadAsMainThread()
{
    // Stores the ID of whichever thread makes the call, so it has to be called on the main thread
    // itself and not on behalf of it.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
}

void Real_InitializeBatchDelete()
{
    ::InitializeBatchDelete();
}

void Real_RegisterAllClasses()
{
    ::RegisterAllClasses();
}

void Real_InitializeClassTree()
{
    // Works on the classes registered so far, so Real_RegisterAllClasses has to come first.
    Object::InitializeAllClasses();
}

void Real_InitializeAsyncReadManager()
{
    ::InitializeAsyncReadManager();
}

void Real_InitializeMessageIdentifiers()
{
    Orvel::GameObject::InitializeMessageIdentifiers();
}

void Real_ManagerContextInitializeClasses()
{
    ::ManagerContextInitializeClasses();
}

void Real_LoadAndInitializeModules()
{
    // Loads the modules as well as running their initialize list; the counterpart,
    // Real_RunModuleCleanups, only runs the clean-up list.
    ModuleManager::Get().LoadAndRun(ModuleManager::kInitializeList);
}

void Real_CallInitializeClass()
{
    Object::CallInitializeClass();
}

bool Real_InitializeEngineGraphics(bool batchmode)
{
    return ::InitializeEngineGraphics(batchmode);
}

bool Real_CreateGfxDevice()
{
    // Reports success only. The device stays with the engine and is reached later through
    // Device().
    return InitializeGfxDevice(0) != nullptr;
}

int Real_GetGfxDeviceRenderer()
{
    GfxDevice* device = Device();
    // The table carries plain integers, so the renderer's enum value is cast; 0 is the answer
    // without a device.
    return device != nullptr ? static_cast<int>(device->GetRenderer()) : 0;
}

void Real_CallPostInitializeClass()
{
    Object::CallPostInitializeClass();
}

void Real_InitializeMessageHandlers()
{
    Orvel::GameObject::InitializeMessageHandlers();
}

void Real_InitializeBuiltinResources()
{
    GetBuiltinResourceManager().InitializeAllResources();
}

void Real_InitializeLumora()
{
    Lumora::InitLumora();
}

void Real_LoadDefaultShaders()
{
    Shader::LoadDefaultShaders();
}

void Real_WarmupPreloadedShaders()
{
    // Loaded graphics settings are optional here; without them there is no list of shaders to warm
    // up.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmupPreloadedShaders();
}

void Real_InvokeGraphicsInitializedCallbacks()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
}

std::string Real_CheckGPUSupported()
{
    return GetGraphicsCaps().CheckGPUSupported();
}

void Real_SendHardwareInfoReport()
{
    GetHardwareInfoReporter().ReportHardwareInfo();
}

void Real_HardwareInfoReporterShutdown()
{
    GetHardwareInfoReporter().Shutdown();
}

int Real_GetMaxSupportedVSyncCount()
{
    return GetGraphicsCaps().maxVSyncCount;
}

bool Real_IsGfxDeviceValid()
{
    GfxDevice* device = Device();
    // No device counts as a valid one, so a player without graphics is never sent into the
    // handling of an invalid device.
    return device == nullptr || device->IsValidState();
}

bool Real_HandleInvalidGfxDevice()
{
    GfxDevice* device = Device();
    // True without a device as well, in step with Real_IsGfxDeviceValid: there is nothing to
    // recover.
    return device == nullptr || device->HandleInvalidState();
}

int Real_GetPresentMode()
{
    GfxDevice* device = Device();
    return device != nullptr ? static_cast<int>(device->GetPresentMode()) : 2;
}

void Real_ResetGfxFrameStats()
{
    if (GfxDevice* device = Device())
        device->ResetFrameStats();
}

void Real_ExecuteMainThreadJobs()
{
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
}

bool Real_IsWorldPlaying()
{
    return ::IsWorldPlaying();
}

void Real_DelayedCallUpdate(int modeMask)
{
    GetDelayedCallManager().Update(modeMask);
}

bool Real_DelayedCallsQueued()
{
    // Counts every queued call whatever its mode, while Real_DelayedCallUpdate takes a mode mask.
    // True therefore does not promise that an update with a given mask will run something.
    return GetDelayedCallManager().GetCallCount() != 0;
}

void Real_ExecuteMessageLoopJobs()
{
    // The message loop may not exist, unlike the background job queue above, which is used without
    // a test.
    if (MessageLoop* loop = GetMessageLoopPtr())
        loop->ExecuteQueuedJobs();
}

void Real_FixedBehaviourUpdate()
{
    GetFixedBehaviourManager().Update();
}

void Real_BehaviourUpdate()
{
    GetBehaviourManager().Update();
}

void Real_LateBehaviourUpdate()
{
    GetLateBehaviourManager().Update();
}

void Real_ExecuteOneJobInMainThread()
{
    ::ExecuteOneJobInMainThread();
}

void Real_GfxEndFrame()
{
    if (GfxDevice* device = Device())
        device->EndFrame();
}

void Real_MemoryFrameMaintenance()
{
    GetMemoryManager().FrameMaintenance(false);
}

void Real_SwapDynamicBuffers()
{
    // The frame that ends is the one the dynamic geometry's handles carry.
    const uint32_t frame = DynamicVBO::NextFrame();
    // The frame number was advanced before this test, so it moves on even when there is no device.
    // For the same reason this service belongs once in a frame: a second call would advance the
    // number again.
    if (GfxDevice* device = Device())
        device->SwapDynamicVBOBuffers(frame);
}

bool Real_ShouldBlitToScreen()
{
    // The device test comes first, so without a device the answer is false and the capabilities
    // are not read.
    return IsGfxDevice() && GetGraphicsCaps().presentsThroughBlit;
}

void Real_PresentDeviceFrame(bool throughBlit)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    // The blit material draws the lower-resolution frame over the screen.
    ScreenManager* screen = GetScreenManagerPtr();
    // The blit material is set only when the caller asks for the blit and a screen manager exists.
    // In every other case the pointer stays null and PresentFrame receives that null.
    const ChannelAssigns* channels = throughBlit && screen != nullptr ? screen->SetBlitMaterial() : nullptr;
    // Cleared before presenting, so that an inverted projection left by earlier drawing does not
    // carry over into the presented frame.
    device->SetInvertProjectionMatrix(false);
    device->PresentFrame(channels);
}

void Real_AsyncUploadTimeSlicedUpdate()
{
    GetAsyncUploadManager().TimeSlicedUpdate();
}

void Real_HandleShadersWithErrors()
{
    Shader::HandleShadersWithErrors();
}

void Real_SetBackBufferActive()
{
    // Off-screen cameras leave their target active: what draws next (the
    // displays' cameras, overlays, the cursor) goes to the screen.
    if (IsGfxDevice())
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, kRTSetActiveForceRebind);
}

int Real_GetDisplayCount()
{
    return OrvelDisplayManager_DisplayCount();
}

bool Real_IsDisplayActive(int display)
{
    return OrvelDisplayManager_DisplayActive(display);
}

bool Real_IsGfxInsideFrame()
{
    GfxDevice* device = Device();
    return device != nullptr && device->IsInsideFrame();
}

void Real_GfxBeginFrame()
{
    if (GfxDevice* device = Device())
        device->BeginFrame();
}

void Real_GfxSetDisplayTarget(int display)
{
    // The display must not be negative: the cast would turn -1 into 4294967295.
    if (GfxDevice* device = Device())
        device->SetDisplayTarget(static_cast<unsigned>(display));
}

bool Real_GfxGetSRGBWrite()
{
    GfxDevice* device = Device();
    return device != nullptr && device->GetSRGBWrite();
}

void Real_GfxSetSRGBWrite(bool enable)
{
    if (GfxDevice* device = Device())
        device->SetSRGBWrite(enable);
}

void Real_GfxSetStereoTarget(int eye)
{
    // The number is cast without a check, so it has to be a value of StereoscopicEye already.
    if (GfxDevice* device = Device())
        device->SetStereoTarget(static_cast<StereoscopicEye>(eye));
}

void Real_GfxEndGeometryJobFrame()
{
    if (GfxDevice* device = Device())
        device->EndGeometryJobFrame();
}

void Real_ResetTime(bool playing)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(playing);
}

bool Real_ClusterSkipsTimeUpdate()
{
    IClusterRenderer* cluster = GetIClusterRenderer();
    // True only for a connected cluster node that is not the master. Without a cluster, on the
    // master, or on a node that has lost its connection, the answer is false and the player
    // updates its own time.
    return cluster != nullptr && !cluster->IsMasterOfCluster() && !cluster->IsDisconnected();
}

bool Real_CreateVRSplashScreen()
{
    IVRDevice* vr = GetIVRDevice();
    // The result tells whether a VR splash screen was created. A device that does not want one is
    // left untouched, and the caller gets the same false as without a device.
    if (vr == nullptr || !vr->GetShowVRSplashScreen())
        return false;
    vr->CreateVRSplashScreen();
    return true;
}

bool Real_VRDisablesVSync()
{
    IVRDevice* vr = GetIVRDevice();
    return vr != nullptr && vr->GetDisableVSync();
}

void Real_TimeManagerSync(float frameRate)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->Sync(frameRate);
}

void Real_TimeManagerUpdate()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

float Real_GetTimeScale()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the scale is 1, at which time runs at normal speed; 0 would look like
    // a stopped game.
    return time != nullptr ? time->GetTimeScale() : 1.0f;
}

bool Real_StepFixedTime()
{
    TimeManager* time = GetTimeManagerPtr();
    // False without a time manager, so a caller that repeats fixed steps for as long as this
    // returns true ends at once instead of looping forever.
    return time != nullptr && time->StepFixedTime();
}

void Real_AudioFixedUpdate()
{
    // Audio is reached through an interface that may be null, and each of the three audio steps
    // tests it for itself. A player without audio goes through the same frame with these steps
    // empty.
    if (IAudio* audio = GetIAudio())
        audio->FixedUpdate();
}

void Real_AudioUpdate()
{
    if (IAudio* audio = GetIAudio())
        audio->Update();
}

void Real_AudioUpdateVideoTextures()
{
    if (IAudio* audio = GetIAudio())
        audio->UpdateVideoTextures();
}

// Scenes and asynchronous loading.

void Real_PrepareNewBootstrapScene()
{
    GetSceneManager().PrepareNewBootstrapScene();
}

std::string Real_GetBuildSceneName(int index)
{
    BuildSettings* settings = GetBuildSettingsPtr();
    // The index is checked on both sides before the look-up. With three scenes, 0 to 2 give a
    // path, while -1 and 3 give the empty string, as does a player without build settings.
    if (settings == nullptr || index < 0 || index >= settings->GetSceneCount())
        return std::string();
    return settings->GetScenePath(index);
}

AsyncOperation* Real_LoadSceneAsync(const std::string& path, const std::string& file, const std::string& sharedAssets,
                                    int buildIndex, int mode, bool flag)
{
    // The scene variable only serves the call; the caller of the service gets the operation and
    // has to follow the load through that.
    OrvelScene* scene = nullptr;
    return GetSceneManager().LoadSceneAsync(path, file, sharedAssets, OrvelGUID(), buildIndex,
                                            (RuntimeSceneManager::LoadingMode)mode, flag, scene);
}

void Real_LoadScene(const std::string& path, const std::string& file, const std::string& sharedAssets, int buildIndex,
                    int mode, bool)
{
    // The last flag of the signature has no name because this path does not use it; it is there to
    // match the row. Nothing is returned either, so a caller learns of a failed load by asking
    // Real_SceneLoadError afterwards.
    GetSceneManager().LoadScene(path, file, sharedAssets, OrvelGUID(), buildIndex, (RuntimeSceneManager::LoadingMode)mode);
}

std::string Real_DataFileProblem(const std::string& file)
{
    // What is wrong with a file of the data folder, in words for the log; empty
    // when nothing is seen (the loader read it, or has not tried).
    const std::string absolute = PathToAbsolutePath(file);
    // The checks run from the plainest cause to the least certain and the first that applies is
    // reported. A missing file may well have left a load error too, but "missing" tells the reader
    // of the log more.
    if (!::IsFileCreated(absolute))
        return IsDirectoryCreated(absolute) ? "it is a folder, not a file" : "the file is missing";
    // Tested before the loader's message, so a file of length 0 is called empty and not damaged.
    if (GetFileLength(absolute) == 0)
        return "the file is empty";
    // The persistent manager is asked with the path as it was given, while the disk checks above
    // use the absolute one. Passing the absolute path here could miss an error recorded under the
    // other spelling.
    const std::string error = GetPersistentManager().GetLoadErrorMessageFromPath(file);
    if (!error.empty())
        return "the file is damaged or not a file of this kind (" + error + ")";
    return std::string();
}

std::vector<std::string> Real_ResourceFiles()
{
    // The files the objects of the game's Resources lie in, once each in the
    // container's order: those of the data folder, whether there or not (the
    // built-in resources are found elsewhere).
    std::vector<std::string> files;
    ResourceManager* resources = GetResourceManagerPtr();
    PersistentManager* persistent = GetPersistentManagerPtr();
    // Both managers are needed: one holds the container, the other knows the files. Without either
    // the list is empty, which a caller cannot tell from a game without Resources.
    if (resources == nullptr || persistent == nullptr)
        return files;
    // Many objects can lie in one file, so paths repeat. Entries that lie in files a, b, a give
    // the list a, b: the first appearance fixes the place.
    for (const std::pair<const OrvelStr, PPtr<Object> >& entry : resources->m_Container)
    {
        // Only the instance ID is taken from the pointer. The object itself is not used, so
        // listing the files does not depend on what the object contains.
        const std::string path = persistent->GetPathName(entry.second.GetInstanceID());
        // A linear search through the files found so far. It keeps the container's order without a
        // second set, and the list holds distinct files only, so it stays shorter than the
        // container.
        if (std::find(files.begin(), files.end(), path) != files.end())
            continue;
        if (IsDataFolderFile(path))
            files.push_back(path);
    }
    return files;
}

std::string Real_SceneLoadError(const std::string& file)
{
    // Why a scene file gave no scene, in words for the log; empty when it did.
    const std::string problem = Real_DataFileProblem(file);
    if (!problem.empty())
        return problem;
    // This looks at the active scene, not at one found by the file's name. The answer is therefore
    // about this file only right after a load that was meant to make its scene the active one.
    OrvelScene* scene = GetSceneManager().GetActiveScene();
    // A scene without a single root object counts as not loaded, so a scene file that is valid but
    // empty is reported here too.
    if (scene == nullptr || scene->GetRootCount() == 0)
        return "it holds no game object: it is not a scene file, or its objects could not be read";
    return std::string();
}

std::string Real_RequiredAssemblyError()
{
    MonoManager* manager = GetMonoManagerPtr();
    // An empty text means no error is known, which includes the case without a manager.
    return manager != nullptr ? manager->GetRequiredAssemblyError() : std::string();
}

void Real_UpdateGlobalShaderProperties()
{
    // A negative time takes the time manager's current time.
    Lumora::UpdateGlobalShaderProperties(-1.0f);
}

void Real_ReleaseLogHandlers()
{
    ::ReleaseLogHandlers();
}

void Real_DestroyMainContextGL()
{
    ::DestroyMainContextGL();
}

bool Real_IsMasterGraphicsContextValid()
{
    return ::IsMasterGraphicsContextValid();
}

void Real_CleanupMasterContext()
{
    ::CleanupMasterContext();
}

void Real_UpdateAllWebStreams()
{
    OrvelWebStream::UpdateAllOrvelWebStreams();
}

void Real_UpdatePreloading()
{
    GetPreloadManager().UpdatePreloading();
}

void Real_GarbageCollectTemporaryRenderTextures(int frames)
{
    // The pool is absent before Real_InitRenderBufferManager and may be gone again during
    // clean-up; then there are no temporary textures to collect.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->GarbageCollect(frames);
}

// The render manager and the renderer scene.
void Real_NotifyInvisibleRenderers()
{
    Orvel::GetRendererScene().NotifyInvisible();
}

// The frame's step of the procedural-texture system, when it exists.
void Real_ProceduralMaterialUpdate()
{
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->Update(false);
}

void Real_RenderManagerUpdateAllRenderers()
{
    RenderManager::UpdateAllRenderers();
}

// The frame's skinning of the visible skinned meshes.
void Real_UpdateSkinnedMeshes()
{
    // The update kind has to match the one in Real_SkinnedMeshesToUpdate. If only one of them
    // changed, the question would be about other meshes than this step handles.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
}

bool Real_SkinnedMeshesToUpdate()
{
    return SkinnedMeshRenderer::HasSkinnedMeshesToUpdate(SkinnedMeshRenderer::kUpdateNonCloth);
}

void Real_RenderManagerBatchModeUpdate()
{
    GetRenderManager().BatchModeUpdate();
}

void Real_ClearIntermediateRenderers()
{
    Orvel::GetRendererScene().ClearIntermediateRenderers();
}

void Real_RenderOffscreenCameras()
{
    GetRenderManager().RenderOffscreenCameras();
}

void Real_TakeScreenShots()
{
    UpdateCaptureScreenshot();
}

void Real_RenderDisplayCameras(int display)
{
    GetRenderManager().RenderCameras(display);
}

// Settings and the screen. Without loaded settings or a screen the fallbacks hold.
void Real_QualitySettingsApplyDefaults()
{
    // Applies the quality settings by running their load step again, so the defaults take the same
    // path as settings just read from a file.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->AwakeFromLoad(kDefaultAwakeFromLoad);
}

int Real_GetDefaultScreenWidth()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // The fallback is asked through the table instead of being written here a second time, so the
    // default has one source, the row in PlayerServices.inc. The getters below follow the same
    // pattern.
    return settings != nullptr ? settings->defaultScreenWidth : PlayerServices::Fallbacks().GetDefaultScreenWidth();
}

int Real_GetDefaultScreenHeight()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->defaultScreenHeight : PlayerServices::Fallbacks().GetDefaultScreenHeight();
}

bool Real_GetDefaultIsFullScreen()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->defaultIsFullScreen : PlayerServices::Fallbacks().GetDefaultIsFullScreen();
}

bool Real_GetDefaultIsNativeResolution()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->defaultIsNativeResolution : PlayerServices::Fallbacks().GetDefaultIsNativeResolution();
}

int Real_GetWantedVSyncCount()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The count is tested before GetCurrent, since without any quality level there is no current
    // one to read. The answer is then 0, no waiting for the vertical sync.
    return quality != nullptr && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().vSyncCount : 0;
}

bool Real_HasWindowServer()
{
    // The connection to the X display stands for the window server: without one, no window can be
    // opened.
    return AppKitXDisplay() != nullptr;
}

int Real_LargestScreenSize(bool width)
{
    // The largest mode of the displays, within the largest texture the device draws.
    int largest = 0;
    // Width and height are searched separately, so the largest width and the largest height may
    // come from two different modes.
    if (ScreenManager* screen = GetScreenManagerPtr())
        for (const ScreenManager::Resolution& mode : screen->GetResolutions(0, false))
            largest = std::max(largest, width ? mode.width : mode.height);
    const int texture = GetGraphicsCaps().maxTextureSize;
    // With modes of 1920 and 3840 and a texture limit of 2048, the width becomes min(3840, 2048) =
    // 2048. Without any mode the limit itself is taken. A limit of 0 or less is treated as unknown
    // and leaves the modes' value as it is.
    if (texture > 0)
        largest = largest > 0 ? std::min(largest, texture) : texture;
    // Reached with 0 only when neither a mode nor a texture limit is known; the fallback then
    // decides, so callers do not get 0 from the search itself.
    return largest > 0 ? largest : PlayerServices::Fallbacks().LargestScreenSize(width);
}

int Real_ScreenManagerCurrentWidth()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetCurrentResolution().width : PlayerServices::Fallbacks().ScreenManagerCurrentWidth();
}

int Real_ScreenManagerCurrentHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetCurrentResolution().height : PlayerServices::Fallbacks().ScreenManagerCurrentHeight();
}

int Real_ScreenManagerCurrentRefreshRate()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetCurrentResolution().refreshRate
                             : PlayerServices::Fallbacks().ScreenManagerCurrentRefreshRate();
}

int Real_ScreenManagerWidth()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Asks the manager for its own width, not for the width of the current resolution as
    // Real_ScreenManagerCurrentWidth does. The two need not agree, so a caller has to choose the
    // one it means; the heights differ in the same way.
    return screen != nullptr ? screen->GetWidth() : PlayerServices::Fallbacks().ScreenManagerWidth();
}

int Real_ScreenManagerHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : PlayerServices::Fallbacks().ScreenManagerHeight();
}

bool Real_ScreenManagerSwitchToBatchmode()
{
    // The shell's screen manager switches itself; a headless screen (batch
    // mode's, and every screen without the shell) has nothing to switch.
    return gShellScreenHooks.switchToBatchmode != nullptr ? gShellScreenHooks.switchToBatchmode()
                                                          : PlayerServices::Fallbacks().ScreenManagerSwitchToBatchmode();
}

bool Real_SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate)
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the request goes to the fallback with the same arguments, and the
    // result is the fallback's answer, not a sign that a screen changed.
    return screen != nullptr ? screen->SetResolutionImmediate(width, height, fullscreen, refreshRate)
                             : PlayerServices::Fallbacks().SetResolutionImmediate(width, height, fullscreen, refreshRate);
}

void Real_SetShowCursor(bool show)
{
    // Without a screen manager the wish is dropped and not remembered, so a caller has to repeat
    // it once the manager exists. The same holds for the cursor lock below.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetShowCursor(show);
}

void Real_SetAllowCursorLock(bool allow)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetAllowCursorLock(allow);
}

bool Real_DisplayScreenSelectorIfNecessary()
{
    // Without the shell's dialog the player starts as in batch mode.
    const ScreenSelectorFunction dialog = GetScreenSelectorFunction();
    // True lets the start go on, so false can only come from an installed dialog.
    return dialog != nullptr ? dialog() : true;
}

bool Real_ScreenManagerGetIsFocused()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetIsFocused() : PlayerServices::Fallbacks().ScreenManagerGetIsFocused();
}

void Real_SetCursorInsideWindow(bool inside)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetCursorInsideWindow(inside);
}

bool Real_SetRequestedResolution()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // False covers two cases, no screen manager and a manager that answered false; the caller
    // cannot tell them apart.
    return screen != nullptr && screen->SetRequestedResolution();
}

bool Real_IsStereoscopic()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsStereoscopic();
}

void Real_ScreenManagerSetupDisplay(int display)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetupDisplay(display);
}

// Input. Without an input manager the fallbacks hold.
void Real_InputProcess()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
}

void Real_InputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
}

// What input asks of the screen manager: the player links both, so its
// services install the table when the program starts.
namespace
{
bool ScreenStateForInput(bool& fullScreen, int& height)
{
    ScreenManager* screen = GetScreenManagerPtr();
    // The two outputs are written only on the way to true. After false they keep what the caller
    // had in them, so the result has to be tested before they are read.
    if (screen == nullptr)
        return false;
    fullScreen = screen->IsFullScreen();
    height = screen->GetHeight();
    return true;
}

void SetScreenResolutionSwitchCallback(void (*callback)())
{
    // A callback handed over before the screen manager exists is lost, so input has to register
    // after Real_InitScreenManager.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RegisterDidSwitchResolutions(callback);
}

// The comma expression assigns the hook table and then yields true; the constant exists only to
// make that assignment run during static initialization. The order of such initializers between
// source files is not fixed, so no other static initializer may count on the hooks being there.
const bool gInputScreenHooksInstalled =
    (gInputScreenHooks = InputScreenHooks{&ScreenStateForInput, &SetScreenResolutionSwitchCallback}, true);
}

void Real_InputInit()
{
    ::InputInit();
}

void Real_InputShutdown()
{
    ::InputShutdown();
}

void Real_ResetInputAxes()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

bool Real_UsesOnMouseEvents()
{
    // Asked every frame: the slot's object is checked by its class ID, as the
    // managers are, rather than through the settings' look-up's dynamic cast.
    const Object* object = GetManagerPtrFromContext(ManagerContext::kBuildSettings);
    // The order of the tests matters: an empty slot ends the expression, and the static_cast is
    // valid only once the class check has passed.
    return object != nullptr && object->IsDerivedFrom(BuildSettings::GetClassIDStatic()) &&
           static_cast<const BuildSettings*>(object)->usesOnMouseEvents;
}

namespace
{
// Whether this frame's mouse events would send nothing and change nothing:
// their last call left no game object under the mouse and none pressed, and
// neither physics world holds anything a ray could hit, so every camera's ray
// misses, nothing is left to exit or release, and what they keep stays empty,
// wherever the mouse is and whatever its buttons do. The mouse position must
// be finite: a ray that is not is refused by the 3D scene with an error even
// when the scene is empty.
bool MouseEventsHaveNothingToDo(CoreScriptingClasses& classes)
{
    // Each test here can only find a reason to run the events, and one reason is enough. A missing
    // physics interface counts as an empty world, since no ray can hit anything in it.
    IRaycast* raycast = GetRaycastInterface();
    if (raycast != nullptr && !raycast->HoldsNothingToHit())
        return false;
    IPhysics2D* physics2D = GetIPhysics2D();
    if (physics2D != nullptr && !physics2D->HoldsNothingToHit())
        return false;
    const InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
    {
        // NaN and infinity both fail isfinite. Returning false then keeps the normal path, so the
        // error about the bad ray still appears as it would without this shortcut.
        const Vector2f& mouse = input->GetMousePosition();
        if (!std::isfinite(mouse.x) || !std::isfinite(mouse.y))
            return false;
    }
    // Empty worlds alone are not enough. When the last collider disappears while the mouse is over
    // it, both worlds are empty but its object is still held, and the events have to run once more
    // to let it go.
    return MouseEventsHoldNoObject(classes);
}
}

void Real_SendMouseEvents()
{
    // The engine assembly's mouse events: the ray under the mouse from the
    // cameras, and the messages to the game object of the collider it hits.
    // The argument 1 leaves out cameras that render into textures.
    CoreScriptingClasses& classes = GetCoreScriptingClasses();
    // Saves the call into managed code on frames in which it could have no effect.
    if (MouseEventsHaveNothingToDo(classes))
        return;
    // Set before the call, so it holds on both paths below and even when the script throws. If the
    // method was not found, no call can follow and the flag stays as it is.
    if (!classes.sendMouseEvents_DoSendMouseEvents.IsNull())
        classes.sendMouseEventsCalled = true;
    // The thunk is the quicker way and is taken when there is one; otherwise the same method is
    // called through an ordinary invocation further down.
    if (classes.sendMouseEvents_DoSendMouseEventsThunk != nullptr)
    {
        // The invocation's call and report of what it threw, without its
        // per-call look-up of the runtime's wrapper.
        MonoException* thrown = nullptr;
        // A thunk does not pass a managed exception on to native code; it hands it back through
        // the last argument. Without the test that follows, an error in a mouse handler would
        // vanish without a log entry.
        classes.sendMouseEvents_DoSendMouseEventsThunk(1, &thrown);
        if (thrown != nullptr)
            ScriptingRuntime::LogException(thrown, 0, std::string());
        // Leaves here even after an exception; going on would send the same frame's mouse events a
        // second time through the invocation.
        return;
    }
    const ScriptingMethodMono& method = classes.sendMouseEvents_DoSendMouseEvents;
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    // The same argument as in the thunk call above; both have to change together, or the two paths
    // would treat cameras differently.
    invocation.arguments.AddInt(1);
    invocation.Invoke();
}

bool Real_GetTextFieldInput()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->m_TextFieldInput;
}

float Real_GetInputMouseX()
{
    const InputManager* input = GetInputManagerPtr();
    // Without an input manager the answer is 0, the same as for a mouse at coordinate 0. Code that
    // must tell the two apart cannot do so from this value.
    return input != nullptr ? input->GetMousePosition().x : 0.0f;
}

float Real_GetInputMouseY()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetMousePosition().y : 0.0f;
}

bool Real_GetQuitRequested()
{
    const InputManager* input = GetInputManagerPtr();
    // The quit flag lives in the input manager, so without one nobody can have asked to quit.
    return input != nullptr && input->ShouldQuit();
}

void Real_SetQuitRequested()
{
    // The request is dropped when there is no input manager, and Real_GetQuitRequested goes on
    // answering false.
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}

void Real_GUIEventManagerClear()
{
    GetGUIEventManager().ClearEvents();
}

// Pause and focus.
int Real_GetPlayerPause()
{
    return ::GetPlayerPause();
}

void Real_SendPlayerPauseToEveryone(bool paused)
{
    ::SendPlayerPauseToEveryone(paused);
}

void Real_SetPlayerFocus(bool focused)
{
    ::SetPlayerFocus(focused);
}

// Quitting and clean-up.
bool Real_PlayerCleanup(bool forceQuit)
{
    return ::PlayerCleanup(forceQuit);
}

void Real_ReleasePreloadManager()
{
    ::ReleasePreloadManager();
}

void Real_PlayerPrefsSync()
{
    PlayerPrefs::Sync();
}

void Real_CleanupEngine()
{
    ::CleanupEngine();
}

void Real_CleanupMono()
{
    // Clean-up may be reached after a failed start or without any start at all; the runtime is
    // shut down only if Real_InitializeMonoFromMain succeeded.
    if (!gMonoStarted)
        return;
    // Cleared before the shutdown, so a second call, even one made from within the clean-up,
    // returns at the test above.
    gMonoStarted = false;
    ::CleanupMono();
}

void Real_CleanupPersistentManager()
{
    ::CleanupPersistentManager();
}

void Real_FinishRendering()
{
    // Without a device nothing can have been drawn, so there is no rendering to wait for.
    if (GfxDevice* device = Device())
        device->FinishRendering();
}

void Real_CleanupAllObjects()
{
    ::CleanupAllObjects();
}

void Real_CleanupAllClasses()
{
    Object::CleanupAllClasses();
}

void Real_RunModuleCleanups()
{
    ModuleManager::Get().Run(ModuleManager::kCleanupList);
}

void Real_CleanupSkyboxBuffersAndRenderTexturePool()
{
    // Vertex buffers and pooled render textures both belong to the graphics device, so this step
    // has to come before Real_DestroyGfxDevice.
    SkyboxGenerator::ReleaseSkyboxVertexBuffers();
    RenderBufferManager::CleanupRenderBufferManager();
}

bool Real_IsEngineGraphicsInitialized()
{
    return ::IsEngineGraphicsInitialized();
}

void Real_CleanupShadersAndBuiltinResources()
{
    // Releases two things in a fixed order, the shaders first and the built-in resources after
    // them. As both may hold objects of the device, the step belongs before the device is
    // destroyed.
    CleanupShaders();
    GetBuiltinResourceManager().DestroyAllResources();
}

void Real_DestroyGfxDevice()
{
    // The test lets clean-up call this in a run that never created a device.
    if (IsGfxDevice())
        ::DestroyGfxDevice();
}

void Real_ClearEngineGraphicsInitialized()
{
    ::ClearEngineGraphicsInitialized();
}

void Real_CleanupBatchDelete()
{
    ::CleanupBatchDelete();
}

void Real_CreateJobSystem()
{
    ::CreateJobSystem();
}

void Real_ShutdownJobQueues()
{
    // The background queue is shut down while the job system still exists, so background work that
    // is finishing does not find the job system gone.
    GetBackgroundJobQueue().Shutdown();
    ::DestroyJobSystem();
}

void Real_ReleaseScreenManager()
{
    ::ReleaseScreenManager();
}
}

namespace PlayerServiceImpl
{
// The network step: the legacy network manager, then the master server interface.
void Real_NetworkUpdate()
{
    // Through the managers' kept look-ups: their slots hold nothing else.
    if (NetworkManager* network = GetNetworkManagerPtr())
        network->NetworkUpdate();
    // Tested on its own and not inside the branch above, so the master server interface gets its
    // step even when there is no network manager.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->NetworkUpdate();
}
}
