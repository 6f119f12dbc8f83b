#include "Runtime/Player/Tests/PlayerTestFixture.h"

#include "Runtime/Player/NativePluginPaths.h"
#include "Tests/Support/CaptureStandardOutput.h"

namespace
{
using Strings = std::vector<std::string>;

std::string s_MountedFolder;
std::string s_MountedArchive;
void RecordMount(const std::string& folder, const std::string& archive)
{
    s_MountedFolder = folder;
    s_MountedArchive = archive;
}

void Dummy()
{
}
}

class PlayerStartupTest : public PlayerBundleTest
{
};

TEST_F(PlayerStartupTest, DataFolderPrefersResourcesDataOverTheFolderBesideTheBundle)
{
    Run("mkdir -p '" + m_Root + "/Data'");
    Touch(m_Root + "/Data/globalgamemanagers");
    Touch(m_Bundle + "/Contents/Resources/Data/globalgamemanagers");
    EXPECT_EQ(m_Bundle + "/Contents/Resources/Data", SelectDataFolder());
}

TEST_F(PlayerStartupTest, ArchiveOnlyDataFolderIsChosenAndMountedWithItsArchive)
{
    const std::string data = m_Bundle + "/Contents/Data";
    Touch(data + "/data.orvel3d");
    ASSERT_EQ(data, SelectDataFolder());

    RecordingPlayerServices::Injected().MountDataFolderFileSystem = &RecordMount;
    // Inside the mounted archive the global settings exist.
    RecordingPlayerServices::Injected().IsFileCreated = [](const std::string&) { return true; };
    EXPECT_TRUE(PlayerInitEngineNoGraphics(data, m_Bundle + "/Contents"));
    EXPECT_EQ(data, s_MountedFolder);
    EXPECT_EQ(data + "/data.orvel3d", s_MountedArchive);
}

TEST_F(PlayerStartupTest, DataFolderIsChosenOnce)
{
    EXPECT_EQ("", SelectDataFolder());
    Touch(m_Bundle + "/Contents/Data/globalgamemanagers");
    EXPECT_EQ("", SelectDataFolder()); // the empty answer is remembered too

    ResetDataFolderForTesting();
    EXPECT_EQ(m_Bundle + "/Contents/Data", SelectDataFolder());
    Touch(m_Bundle + "/Contents/Resources/Data/globalgamemanagers");
    EXPECT_EQ(m_Bundle + "/Contents/Data", SelectDataFolder());
}

TEST_F(PlayerStartupTest, BuiltinResourceRemaps)
{
    static std::vector<std::pair<std::string, std::string>> remaps;
    remaps.clear();
    RecordingPlayerServices::Injected().SetPathRemap = [](const std::string& from, const std::string& to) {
        remaps.emplace_back(from, to);
    };
    AddPathRemapsForBuiltinResources("/games/Game.app/Contents");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"library/orvel default resources", "/games/Game.app/Contents/Resources/orvel default resources"},
        {"resources/orvel_builtin_extra", "Resources/orvel_builtin_extra"},
    };
    EXPECT_EQ(expected, remaps);
}

TEST_F(PlayerStartupTest, SecondGraphicsStartReturnsTrueAndPrintsNothing)
{
    const std::string first = CaptureStandardOutput([] { EXPECT_TRUE(InitializeEngineGraphics(true)); });
    EXPECT_NE(std::string::npos, first.find("Initialize engine version: "));
    Calls().clear();
    const std::string second = CaptureStandardOutput([] { EXPECT_TRUE(InitializeEngineGraphics(true)); });
    EXPECT_EQ("", second);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PlayerStartupTest, GraphicsStartFailsWhenTheDeviceCannotBeCreated)
{
    RecordingPlayerServices::Injected().CreateGfxDevice = [] { return false; };
    CaptureStandardOutput([] { EXPECT_FALSE(InitializeEngineGraphics(true)); });
    EXPECT_EQ((Strings{"SetBatchModeForGLContext", "CreateGfxDevice"}), Calls());
}

TEST_F(PlayerStartupTest, FullExitPlayModeListRefusesTheCallback)
{
    CallbackArray<GlobalCallbacks::exitPlayModeCallback>& list = GlobalCallbacks::Get().exitPlayMode;
    for (int i = 0; i < kMaxCallback; ++i)
        list.Register(&Dummy);
    const std::string output = CaptureStandardOutput([] { EXPECT_TRUE(InitializeEngineGraphics(true)); });
    EXPECT_NE(std::string::npos, output.find("Callback registration failed. Increase kMaxCallback."));
    EXPECT_EQ(static_cast<uint32_t>(kMaxCallback), list.GetNumRegistered());
    list.Clear();
}

TEST_F(PlayerStartupTest, GraphicsStartStoresTheRenderer)
{
    RecordingPlayerServices::Injected().GetGfxDeviceRenderer = [] { return 17; };
    CaptureStandardOutput([] { InitializeEngineGraphics(true); });
    EXPECT_EQ(17, g_Renderer);
}

TEST_F(PlayerStartupTest, RuntimeCleanupWithoutInitializeDoesNothing)
{
    ASSERT_FALSE(IsRuntimeInitialized());
    RuntimeCleanup();
    RuntimeCleanup();
    EXPECT_FALSE(IsRuntimeInitialized());
    // The file system is still up.
    EXPECT_TRUE(gPlayerServices.IsFileCreated(m_Root) == false);
}

namespace
{
struct SceneLoad
{
    std::string path, file, shared;
    int index, mode;
    bool flag;
};
SceneLoad s_Load;
AsyncOperation* const kOperation = reinterpret_cast<AsyncOperation*>(0x10);
AsyncOperation* RecordAsyncLoad(const std::string& path, const std::string& file, const std::string& shared,
                                int index, int mode, bool flag)
{
    s_Load = {path, file, shared, index, mode, flag};
    return kOperation;
}
}

TEST_F(PlayerStartupTest, FirstSceneIsBuildSceneZero)
{
    RecordingPlayerServices::Injected().GetBuildSceneName = [](int index) {
        return index == 0 ? std::string("Assets/First.orvel") : std::string();
    };
    RecordingPlayerServices::Injected().LoadSceneAsync = &RecordAsyncLoad;

    EXPECT_EQ(kOperation, PlayerStartFirstScene(true));
    EXPECT_EQ("Assets/First.orvel", s_Load.path);
    EXPECT_EQ("level0", s_Load.file);
    EXPECT_EQ("sharedassets0.assets", s_Load.shared);
    EXPECT_EQ(0, s_Load.index);
    EXPECT_EQ(2, s_Load.mode);
    EXPECT_FALSE(s_Load.flag);
    EXPECT_EQ((Strings{"ClearPendingScenes", "ResetTime", "GetBuildSceneName", "LoadSceneAsync"}), Calls());

    Calls().clear();
    EXPECT_EQ(nullptr, PlayerStartFirstScene(false));
    EXPECT_EQ((Strings{"ClearPendingScenes", "ResetTime", "GetBuildSceneName", "LoadScene", "DataFileProblem",
                       "SceneLoadError"}),
              Calls());
    EXPECT_EQ("", GetFirstSceneLoadError());
}

TEST_F(PlayerStartupTest, AFirstSceneThatGaveNoSceneIsReportedWithItsFileAndReason)
{
    RecordingPlayerServices::Injected().GetBuildSceneName = [](int) { return std::string("Assets/First.orvel"); };
    RecordingPlayerServices::Injected().SceneLoadError = [](const std::string& file) {
        return file == "level0" ? std::string("the file is empty") : std::string("wrong file");
    };
    PlayerStartFirstScene(false);
    EXPECT_EQ("The first scene \"Assets/First.orvel\" (file \"level0\") could not be loaded: the file is empty",
              GetFirstSceneLoadError());

    // An asynchronous start is not judged here; it forgets an earlier verdict.
    PlayerStartFirstScene(true);
    EXPECT_EQ("", GetFirstSceneLoadError());
}

TEST_F(PlayerStartupTest, AFirstSceneLeftUnreadByItsSharedAssetsBlamesThem)
{
    RecordingPlayerServices::Injected().GetBuildSceneName = [](int) { return std::string("Assets/First.orvel"); };
    RecordingPlayerServices::Injected().SceneLoadError = [](const std::string&) {
        return std::string("it holds no game object");
    };
    static std::string s_LevelProblem;
    RecordingPlayerServices::Injected().DataFileProblem = [](const std::string& file) {
        return file == "sharedassets0.assets" ? std::string("the file is damaged") : s_LevelProblem;
    };
    s_LevelProblem.clear();
    std::string output = CaptureStandardOutput([] { PlayerStartFirstScene(false); });
    EXPECT_EQ("The first scene \"Assets/First.orvel\" (file \"level0\") could not be loaded: its shared assets "
              "\"sharedassets0.assets\" could not be read: the file is damaged",
              GetFirstSceneLoadError());
    EXPECT_EQ(std::string::npos, output.find("The first scene's shared assets")) << "named once, as the reason";

    // The scene file's own damage stays the reason, and the shared assets are named beside it.
    s_LevelProblem = "the file is empty";
    output = CaptureStandardOutput([] { PlayerStartFirstScene(false); });
    EXPECT_EQ("The first scene \"Assets/First.orvel\" (file \"level0\") could not be loaded: it holds no game object",
              GetFirstSceneLoadError());
    EXPECT_NE(std::string::npos,
              output.find("The first scene's shared assets \"sharedassets0.assets\" could not be read: the file is damaged."));
}

TEST_F(PlayerStartupTest, EmptySceneListLogsAndLoadsNothing)
{
    const std::string output = CaptureStandardOutput([] { EXPECT_EQ(nullptr, PlayerStartFirstScene(true)); });
    EXPECT_NE(std::string::npos, output.find("no first scene"));
    EXPECT_EQ((Strings{"ClearPendingScenes", "ResetTime", "GetBuildSceneName"}), Calls());
}

TEST_F(PlayerStartupTest, VRSplashStartsTheFirstSceneItself)
{
    RecordingPlayerServices::Injected().CreateVRSplashScreen = [] { return true; };
    PlayerLoadFirstScene();
    EXPECT_EQ((Strings{"PrepareNewBootstrapScene", "CreateVRSplashScreen"}), Calls());
}

TEST_F(PlayerStartupTest, StandaloneSettingsUseTheDesktopForNativeFullScreen)
{
    static std::vector<int> resolution;
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.PlayerPrefsGetInt = [](const char* key, int fallback) {
        return std::string(key) == "Screenmanager Is Fullscreen mode" ? 1 : fallback;
    };
    s.GetDefaultIsNativeResolution = [] { return true; };
    s.ScreenManagerCurrentWidth = [] { return 1920; };
    s.ScreenManagerCurrentHeight = [] { return 1080; };
    s.SetResolutionImmediate = [](int w, int h, bool full, int refresh) {
        resolution = {w, h, full, refresh};
        return true;
    };
    EXPECT_TRUE(SwitchToStandaloneDefaultSettings());
    EXPECT_EQ((std::vector<int>{1920, 1080, 1, 0}), resolution);

    // Both size preferences present: they win over the desktop.
    s.PlayerPrefsHasKey = [](const char*) { return true; };
    s.PlayerPrefsGetInt = [](const char* key, int) {
        const std::string k(key);
        return k == "Screenmanager Resolution Width" ? 800 : k == "Screenmanager Resolution Height" ? 600 : 1;
    };
    EXPECT_TRUE(SwitchToStandaloneDefaultSettings());
    EXPECT_EQ((std::vector<int>{800, 600, 1, 0}), resolution);
}

TEST_F(PlayerStartupTest, StoredSizesTheDeviceCannotShowAreClampedAndStoredAgain)
{
    static std::vector<int> resolution;
    static std::vector<std::pair<std::string, int>> written;
    resolution.clear();
    written.clear();
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.PlayerPrefsHasKey = [](const char*) { return true; };
    s.PlayerPrefsGetInt = [](const char* key, int) {
        const std::string k(key);
        return k == "Screenmanager Resolution Width" ? 34464 : k == "Screenmanager Resolution Height" ? 0 : 0;
    };
    s.PlayerPrefsSetInt = [](const char* key, int value) { written.emplace_back(key, value); };
    s.LargestScreenSize = [](bool width) { return width ? 4096 : 2160; };
    s.SetResolutionImmediate = [](int w, int h, bool full, int refresh) {
        resolution = {w, h, full, refresh};
        return true;
    };
    EXPECT_TRUE(SwitchToStandaloneDefaultSettings());
    EXPECT_EQ((std::vector<int>{4096, 1, 0, 0}), resolution);
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"Screenmanager Resolution Width", 4096},
                                                         {"Screenmanager Resolution Height", 1}}),
              written);
}

TEST_F(PlayerStartupTest, InitialStateSendsPauseAndFocus)
{
    static bool paused = false;
    static bool focused = true;
    PlayerServices& s = RecordingPlayerServices::Injected();
    s.GetPlayerPause = [] { return 2; };
    s.SendPlayerPauseToEveryone = [](bool p) { paused = p; };
    s.ScreenManagerGetIsFocused = [] { return false; };
    s.SetPlayerFocus = [](bool f) { focused = f; };
    PlayerInitState();
    EXPECT_TRUE(paused);
    EXPECT_FALSE(focused);
}

TEST_F(PlayerStartupTest, NativeLibrariesLieInsideTheBundle)
{
    EXPECT_EQ(m_Bundle + "/Contents/Frameworks/MonoEmbedRuntime/osx", GetApplicationNativeLibsPath());
}

TEST_F(PlayerStartupTest, BrowserHostedStartMountsNothingAndLoadsNoSettings)
{
    CaptureStandardOutput([] { EXPECT_TRUE(PlayerInitEngineWeb("/web/data", 7)); });
    EXPECT_EQ(7, GetPluginVersion());
    EXPECT_EQ((Strings{"InitPathNamePersistentManager", "SetFileCurrentDirectory", "SetPathRemap", "SetPathRemap",
                       "InitializeEngineNoGraphics", "InitializeEngineGraphics", "CheckGPUSupported"}),
              RecordingPlayerServices::CallsAmong({"InitPathNamePersistentManager", "SetFileCurrentDirectory",
                                                   "SetPathRemap", "InitializeEngineNoGraphics",
                                                   "InitializeEngineGraphics", "CheckGPUSupported",
                                                   "MountDataFolderFileSystem", "PlayerLoadSettingsAndInput",
                                                   "SendHardwareInfoReport", "PlayerLoadGlobalManagers"}));

    RecordingPlayerServices::Injected().CheckGPUSupported = [] { return std::string("no shaders"); };
    const std::string output = CaptureStandardOutput([] { EXPECT_FALSE(PlayerInitEngineWebGraphics()); });
    EXPECT_EQ("PlayerInitEngineGraphics: GPU not supported; no shaders\n", output);
}
