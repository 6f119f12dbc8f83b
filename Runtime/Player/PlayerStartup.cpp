#include "Runtime/Player/PlayerStartup.h"
#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/Player/PlayerCleanup.h"
#include "Runtime/VR/VRSplashScreen.h"

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"

#include <initializer_list>
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Player/NativePluginPaths.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/SelectDataFolder.h"

#ifndef ORVEL_VERSION
#define ORVEL_VERSION "1.0.0"
#endif
#ifndef ORVEL_REVISION
#define ORVEL_REVISION "local"
#endif

int g_Renderer = 0;

const char* GetOrvelVersion()
{
    return ORVEL_VERSION;
}
int gPluginVersion = 0;

namespace
{
bool g_RuntimeInitialized = false;
bool g_sIsEngineGraphicsInitialized = false;

const char kGlobalGameManagers[] = "globalgamemanagers";
const char kFirstSceneFile[] = "level0";
const char kFirstSceneSharedAssets[] = "sharedassets0.assets";

const char kGlobalGameManagersAssets[] = "globalgamemanagers.assets";
const char kDataArchive[] = "data.orvel3d";

// Why the last synchronous start of the first scene gave no scene; empty when it did.
std::string s_FirstSceneLoadError;
// The data folder's files lie in its archive.
bool s_DataFolderIsArchive = false;

// After a failed load of some of the data folder's files: one line per file
// naming it (and the archive holding it) with what is wrong; when nothing is
// seen on any of them, the line names the file the load blamed.
void ReportDataFileProblems(std::initializer_list<const char*> files, const char* blamed)
{
    const std::string inside = s_DataFolderIsArchive ? Format(" (inside \"%s\")", kDataArchive) : std::string();
    bool reported = false;
    for (const char* file : files)
    {
        const std::string problem = gPlayerServices.DataFileProblem(file);
        if (problem.empty())
            continue;
        printf_console("The data file \"%s\"%s could not be read: %s.\n", file, inside.c_str(), problem.c_str());
        reported = true;
    }
    if (!reported)
        printf_console("The data file \"%s\"%s holds data this player cannot use.\n", blamed, inside.c_str());
}

// Cleared by the exit-play-mode callbacks: the renderer scene's intermediate renderers.
void ClearIntermediateRenderersOnExitPlayMode()
{
    gPlayerServices.ClearIntermediateRenderers();
}

// The graphics engine, then the GPU check; false after printing why.
bool StartGraphicsAndCheckGPU(bool batchmode)
{
    if (!gPlayerServices.InitializeEngineGraphics(batchmode))
    {
        printf_console("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const std::string unsupported = gPlayerServices.CheckGPUSupported();
    if (!unsupported.empty())
    {
        printf_console("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    return true;
}
}

void RuntimeInitialize()
{
    if (g_RuntimeInitialized)
        return;
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    g_RuntimeInitialized = true;
    // The executable's path is fixed now, before set-up changes folder.
    MainBundle::Capture();
    MemoryManager::StaticInitialize();
    // The class library's check is the longest step before the scripting
    // runtime can start: it begins here, on threads of its own, beside the
    // rest of the player's start (not remembered: set-up chooses the folder).
    const std::string dataFolder = FindDataFolder(MainBundle::BundlePath());
    if (!dataFolder.empty())
        StartClassLibraryCheckAhead(AppendPathName(dataFolder, "Managed"));
    FileSystem::Start();
    SetApplicationPath(MainBundle::BundlePath());
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
}

void RuntimeCleanup()
{
    if (!g_RuntimeInitialized)
        return;
    g_RuntimeInitialized = false;
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    FileSystem::Shutdown();
    File::CleanupClass();
    GetMemoryManager().FrameMaintenance(true);
    MemoryManager::StaticDestroy();
}

bool IsRuntimeInitialized()
{
    return g_RuntimeInitialized;
}

void AddPathRemapsForBuiltinResources(const std::string& contentsFolder)
{
    gPlayerServices.SetPathRemap("library/orvel default resources",
                                 AppendPathName(contentsFolder, "Resources/orvel default resources"));
    gPlayerServices.SetPathRemap("resources/orvel_builtin_extra", "Resources/orvel_builtin_extra");
}

bool InitializeEngineNoGraphics()
{
    PlayerServices& s = gPlayerServices;
    s.SetCurrentThreadAsMainThread();

    s.InitializeBatchDelete();
    s.RegisterAllClasses();
    s.InitializeClassTree();
    s.InitializeAsyncReadManager();
    s.InitializeMessageIdentifiers();
    s.ManagerContextInitializeClasses();
    s.InitRenderBufferManager();

    // Modules fill the player-loop hooks and their interfaces here.
    s.LoadAndInitializeModules();

    s.InitScreenManager();
    s.InitDisplayManager();
    s.InitFloatingPointExceptions();
    s.InputInit();
    s.CallInitializeClass();
    return true;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& contentsFolder)
{
    PlayerServices& s = gPlayerServices;
    GiveDebuggerChanceToAttachIfRequired();

    s.SetFileCurrentDirectory(dataFolder);
    s.InitPathNamePersistentManager();
    AddPathRemapsForBuiltinResources(contentsFolder);

    if (!s.InitializeEngineNoGraphics())
    {
        printf_console("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    const std::string archive = AppendPathName(dataFolder, kDataArchive);
    s_DataFolderIsArchive = s.IsFileCreated(archive);
    s.MountDataFolderFileSystem(dataFolder, s_DataFolderIsArchive ? archive : std::string());

    const std::string managers = AppendPathName(dataFolder, kGlobalGameManagers);
    if (!s.IsFileCreated(managers))
    {
        printf_console("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }

    const std::string error = s.PlayerLoadSettingsAndInput(kGlobalGameManagers);
    if (!error.empty())
    {
        printf_console("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        ReportDataFileProblems({kGlobalGameManagers}, kGlobalGameManagers);
        return false;
    }

    s.InvokeSettingsLoadedCallbacks();
    return true;
}

void OrvelGfxInitedCallback()
{
    g_Renderer = gPlayerServices.GetGfxDeviceRenderer();
}

bool InitializeEngineGraphics(bool batchmode)
{
    if (g_sIsEngineGraphicsInitialized)
        return true;
    PlayerServices& s = gPlayerServices;
    printf_console("Initialize engine version: %s\n", ORVEL_VERSION " (" ORVEL_REVISION ")");
    printf_console("Host system: %s\n", systeminfo::GetHostSystemDescription().c_str());
    s.SetBatchModeForGLContext(batchmode);
    if (!s.CreateGfxDevice())
        return false;
    OrvelGfxInitedCallback();

    s.CreateJobSystem();
    s.InitializeLumora();
    s.CallPostInitializeClass();
    s.InitializeMessageHandlers();
    s.InitializeBuiltinResources();
    s.LoadDefaultShaders();
    s.WarmupPreloadedShaders();

    // A full list logs the failure and adds nothing.
    GlobalCallbacks::Get().exitPlayMode.Register(&ClearIntermediateRenderersOnExitPlayMode);

    g_sIsEngineGraphicsInitialized = true;
    s.InvokeGraphicsInitializedCallbacks();
    return true;
}

bool PlayerInitEngineGraphics(bool batchmode)
{
    PlayerServices& s = gPlayerServices;
    if (!StartGraphicsAndCheckGPU(batchmode))
        return false;
    s.SendHardwareInfoReport();
    const std::string error = s.PlayerLoadGlobalManagers(kGlobalGameManagers, kGlobalGameManagersAssets);
    if (!error.empty())
    {
        printf_console("PlayerInitEngineGraphics: %s\n", error.c_str());
        ReportDataFileProblems({kGlobalGameManagers, kGlobalGameManagersAssets}, kGlobalGameManagersAssets);
        return false;
    }
    // The files holding the game's Resources are otherwise first opened when
    // a script loads one, and a damaged or missing one then answers every
    // such load with nothing, and no word. Each is opened now: one that is
    // missing or does not open ends the start, named once, as a damaged
    // global managers' file is.
    for (const std::string& file : s.ResourceFiles())
    {
        if (s.DataFileProblem(file).empty())
            continue;
        printf_console("PlayerInitEngineGraphics: Loading the game's Resources failed\n");
        ReportDataFileProblems({file.c_str()}, file.c_str());
        return false;
    }
    s.UpdateGlobalShaderProperties();
    return true;
}

long ClampScreenSize(long value, bool width, const char* givenBy)
{
    const long largest = gPlayerServices.LargestScreenSize(width);
    if (value >= 1 && value <= largest)
        return value;
    const long clamped = value < 1 ? 1 : largest;
    DebugStringToFile(Format("%s: the screen %s must lie between 1 and %ld, the largest this device shows; %ld is "
                             "used instead.",
                             givenBy, width ? "width" : "height", largest, clamped)
                          .c_str(),
                      0, __FILE__, __LINE__, 0x200);
    return clamped;
}

bool SwitchToStandaloneDefaultSettings()
{
    PlayerServices& s = gPlayerServices;
    s.QualitySettingsApplyDefaults();

    const char kWidth[] = "Screenmanager Resolution Width";
    const char kHeight[] = "Screenmanager Resolution Height";
    int width = s.PlayerPrefsGetInt(kWidth, s.GetDefaultScreenWidth());
    int height = s.PlayerPrefsGetInt(kHeight, s.GetDefaultScreenHeight());
    // A size stored by an earlier start that the device cannot show is
    // replaced, in the preferences too.
    for (int* size : {&width, &height})
    {
        const bool isWidth = size == &width;
        const char* key = isWidth ? kWidth : kHeight;
        const int clamped = (int)ClampScreenSize(*size, isWidth, Format("The preference \"%s\"", key).c_str());
        if (clamped != *size && s.PlayerPrefsHasKey(key))
            s.PlayerPrefsSetInt(key, clamped);
        *size = clamped;
    }
    const bool fullscreen = s.PlayerPrefsGetInt("Screenmanager Is Fullscreen mode", s.GetDefaultIsFullScreen()) != 0;

    if (fullscreen && (!s.PlayerPrefsHasKey(kWidth) || !s.PlayerPrefsHasKey(kHeight)) &&
        s.GetDefaultIsNativeResolution())
    {
        width = s.ScreenManagerCurrentWidth();
        height = s.ScreenManagerCurrentHeight();
    }

    const bool result = s.SetResolutionImmediate(width, height, fullscreen, 0);
    s.SetShowCursor(true);
    return result;
}

bool SwitchToBatchmode()
{
    gPlayerServices.QualitySettingsApplyDefaults();
    return gPlayerServices.ScreenManagerSwitchToBatchmode();
}

AsyncOperation* PlayerStartFirstScene(bool loadAsync)
{
    PlayerServices& s = gPlayerServices;
    s.ClearPendingScenes();
    s.ResetTime(true);
    s_FirstSceneLoadError.clear();

    const std::string path = s.GetBuildSceneName(0);
    if (path.empty())
    {
        // Nothing to start: the bootstrap scene stays.
        DebugStringToFile("The build has no scenes: no first scene to load.", 0, __FILE__, __LINE__, 1);
        return nullptr;
    }
    const int kLoadingMode = 2;
    if (loadAsync)
        return s.LoadSceneAsync(path, kFirstSceneFile, kFirstSceneSharedAssets, 0, kLoadingMode, false);
    s.LoadScene(path, kFirstSceneFile, kFirstSceneSharedAssets, 0, kLoadingMode, false);
    // Shared assets that do not open, or that are missing while the scene
    // file refers to them, leave the scene unread: a sound scene file then
    // holds no game object because of them, and they are the reason the start
    // gives. Missing ones the scene file does not refer to do not stop the
    // scene: they are named here, and the game decides whether it can run
    // without them.
    const std::string sharedProblem = s.DataFileProblem(kFirstSceneSharedAssets);
    std::string reason = s.SceneLoadError(kFirstSceneFile);
    if (!reason.empty() && !sharedProblem.empty() && s.DataFileProblem(kFirstSceneFile).empty())
        reason = Format("its shared assets \"%s\" could not be read: %s", kFirstSceneSharedAssets, sharedProblem.c_str());
    else if (!sharedProblem.empty())
        DebugStringToFile(Format("The first scene's shared assets \"%s\"%s could not be read: %s.", kFirstSceneSharedAssets,
                                 s_DataFolderIsArchive ? " (inside \"data.orvel3d\")" : "", sharedProblem.c_str())
                              .c_str(),
                          0, __FILE__, __LINE__, 1);
    if (!reason.empty())
        s_FirstSceneLoadError =
            Format("The first scene \"%s\" (file \"%s\"%s) could not be loaded: %s", path.c_str(), kFirstSceneFile,
                   s_DataFolderIsArchive ? " inside \"data.orvel3d\"" : "", reason.c_str());
    return nullptr;
}

const std::string& GetFirstSceneLoadError()
{
    return s_FirstSceneLoadError;
}

void PlayerLoadFirstScene()
{
    gPlayerServices.PrepareNewBootstrapScene();
    // A VR splash screen starts the first scene itself when it is done.
    if (!gPlayerServices.CreateVRSplashScreen())
        PlayerStartFirstScene(false);
}

void PlayerInitState()
{
    gPlayerServices.SendPlayerPauseToEveryone(gPlayerServices.GetPlayerPause() == 2);
    gPlayerServices.SetPlayerFocus(gPlayerServices.ScreenManagerGetIsFocused());
}

int GetPluginVersion()
{
    return gPluginVersion;
}

bool PlayerInitEngineWebNoGraphics(const std::string& dataFolder, int pluginVersion)
{
    PlayerServices& s = gPlayerServices;
    gPluginVersion = pluginVersion;
    s.InitPathNamePersistentManager();
    s.SetFileCurrentDirectory(dataFolder);
    AddPathRemapsForBuiltinResources(dataFolder);
    if (!s.InitializeEngineNoGraphics())
    {
        printf_console("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    return true;
}

bool PlayerInitEngineWebGraphics()
{
    return StartGraphicsAndCheckGPU(false);
}

bool PlayerInitEngineWeb(const std::string& dataFolder, int pluginVersion)
{
    return PlayerInitEngineWebNoGraphics(dataFolder, pluginVersion) && PlayerInitEngineWebGraphics();
}

void ResetEngineGraphicsInitializedForTesting()
{
    g_sIsEngineGraphicsInitialized = false;
    // What an earlier start mounted and failed to load is forgotten too.
    s_DataFolderIsArchive = false;
    s_FirstSceneLoadError.clear();
}

bool IsEngineGraphicsInitialized()
{
    return g_sIsEngineGraphicsInitialized;
}

void ClearEngineGraphicsInitialized()
{
    g_sIsEngineGraphicsInitialized = false;
}

namespace
{
// The VR splash screen starts the first scene itself once it is shown.
const bool s_VRSplashServicesInstalled =
    (SetVRSplashServices({&PlayerStartFirstScene, &UnloadGameScene, &GetTimeSinceStartup}), true);
}
