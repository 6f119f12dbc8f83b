/*
 * These tests load real shared libraries from a temporary application bundle and check how
 * plug-ins are found, loaded, told of device events and unloaded. The test plug-in keeps a text
 * log of the calls it gets, and comparing that log with an expected string shows both which calls
 * arrived and in what order. A counting resolver and a recording device-event callback note the
 * host's side in globals. The fixture resets those globals, and unloads the plug-ins after each
 * test, because the plug-in registry and the renderer variable are shared by the whole process.
 */
#include <gtest/gtest.h>

#include "Platform/CoreFoundation/CFBundle.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Player/NativePlugins.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Number of resolver calls for each plug-in name. A name that was not asked for reads as 0.
std::map<std::string, int> gResolved;
std::vector<std::string> gDeviceEvents;

// Counts the request and then passes it to the real lookup, so results are the same as without it.
// A count that stays at 1 over repeated loads proves the path was remembered.
std::string CountingResolver(const char* name)
{
    ++gResolved[name];
    return FindPluginExecutable(name);
}

/// A loaded test plug-in whose log the device-event callback notes, to show what it had seen.
void* gWatchedPlugin = nullptr;
// Declared ahead of its definition because the callback below needs it.
std::string PluginLogOf(void* handle);

// Turns an event into one line of text, such as "callback 0 renderer 17 after load;". The part
// from "after" is the watched plug-in's log at that moment, so an event missing from it had not
// reached the plug-in yet.
void RecordDeviceEvent(OrvelGfxDeviceEventType eventType)
{
    gDeviceEvents.push_back("callback " + std::to_string(eventType) + " renderer " +
                            std::to_string(s_OrvelGraphicsRenderer) +
                            (gWatchedPlugin != nullptr ? " after " + PluginLogOf(gWatchedPlugin) : std::string()));
}

/// Records the device forgetting its state, beside what the recording device records.
class StateRecordingDevice : public RecordingGfxDevice
{
public:
    explicit StateRecordingDevice(GfxDeviceRenderer renderer) : RecordingGfxDevice(renderer) {}
    void InvalidateState() override
    {
        Record("InvalidateState");
        RecordingGfxDevice::InvalidateState();
    }
};

// A failed assertion here returns from this function alone; the caller carries on with the failure
// recorded. An empty source also fails, since inserting no characters sets the output stream's
// fail bit.
void CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    ASSERT_TRUE(in.good() && out.good()) << from << " -> " << to;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Looks the log function up in the given library, so each loaded copy answers with its own log. A
// library without that symbol gives a fixed text instead of a crash.
std::string PluginLogOf(void* handle)
{
    typedef const char* (*LogFunction)();
    LogFunction log = reinterpret_cast<LogFunction>(dlsym(handle, "TestPluginLog"));
    return log != nullptr ? log() : "<no log>";
}

/// A bundle in a fresh folder: TestPlugin.bundle and EmptyPlugin.bundle as
/// plain files, FolderPlugin.bundle as a folder bundle whose Info.plist names
/// a relative executable, and Corrupt.bundle, which is no library.
class NativePluginsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        root = testsupport::MakeTemporaryFolder("orvel-plugins");
        ASSERT_FALSE(root.empty());
        bundle = root + "/Game.app";
        plugins = bundle + "/Contents/Plugins";
        // Parents stand before their children in the list, as mkdir creates one level at a time.
        for (const std::string& dir : {bundle, bundle + "/Contents", plugins, plugins + "/FolderPlugin.bundle",
                                       plugins + "/FolderPlugin.bundle/Contents",
                                       plugins + "/FolderPlugin.bundle/Contents/MacOS"})
            ASSERT_EQ(0, mkdir(dir.c_str(), 0755)) << dir;
        CopyFile(ORVEL_TESTPLUGIN_PATH, plugins + "/TestPlugin.bundle");
        CopyFile(ORVEL_EMPTYPLUGIN_PATH, plugins + "/EmptyPlugin.bundle");
        // The executable has no extension and is found through the name in Info.plist, which the
        // plain-file bundles do not need.
        CopyFile(ORVEL_TESTPLUGIN_PATH, plugins + "/FolderPlugin.bundle/Contents/MacOS/FolderPlugin");
        WriteText(plugins + "/FolderPlugin.bundle/Contents/Info.plist",
                  "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n"
                  "<key>CFBundleExecutable</key><string>FolderPlugin</string>\n</dict></plist>\n");
        WriteText(plugins + "/Corrupt.bundle", "not a library");
        CFBundleSetMainBundlePath(bundle.c_str());
        gResolved.clear();
        gDeviceEvents.clear();
        gWatchedPlugin = nullptr;
        // From here on each lookup is counted; TearDown puts the default resolver back by passing
        // null.
        SetPluginExecutableResolverForTesting(&CountingResolver);
        GlobalCallbacks::Get().graphicsDeviceEvent.Register(&RecordDeviceEvent);
        // A device an earlier test started announced its renderer, which a shut-down keeps.
        s_OrvelGraphicsRenderer = 4;
    }

    void TearDown() override
    {
        // Forgotten before the unload, as the handle is stale afterwards and the callback would
        // read a log through it.
        gWatchedPlugin = nullptr;
        // Plug-ins are unloaded while their files still exist and before the bundle path is reset,
        // so the next test starts with an empty registry.
        UnloadAllPlugins();
        GlobalCallbacks::Get().graphicsDeviceEvent.Unregister(&RecordDeviceEvent);
        SetPluginExecutableResolverForTesting(nullptr);
        CFBundleSetMainBundlePath(nullptr);
        s_OrvelGraphicsRenderer = 4;
        testsupport::RemoveTree(root);
        ObjectModelTest::TearDown();
    }

    /// The log of the loaded test plug-in behind handle.
    static std::string PluginLog(void* handle) { return PluginLogOf(handle); }

    std::string root, bundle, plugins;
};
}

TEST_F(NativePluginsTest, AskingTwiceResolvesOnceRegistersOnceAndLoadsOnce)
{
    for (const char* name : {"TestPlugin", "FolderPlugin"})
    {
        void* first = nullptr;
        void* second = nullptr;
        // The returned text is copied into a string, so the comparison with the second call is by
        // content.
        const std::string path = FindAndLoadOrvelPlugin(name, &first);
        EXPECT_EQ(path, FindAndLoadOrvelPlugin(name, &second));
        ASSERT_NE(nullptr, first) << name;
        EXPECT_EQ(first, second);
        EXPECT_EQ(1, gResolved[name]);
        // A single "load;" after two requests shows that the plug-in's load function ran once.
        EXPECT_EQ("load;", PluginLog(first)) << name;
        typedef IOrvelInterfaces* (*InterfacesFunction)();
        // The plug-in hands back the interfaces pointer it was given on loading, which must be the
        // host's own.
        EXPECT_EQ(GetOrvelInterfaces(),
                  reinterpret_cast<InterfacesFunction>(dlsym(first, "TestPluginInterfaces"))());
    }
    EXPECT_EQ(plugins + "/TestPlugin.bundle", std::string(FindAndLoadOrvelPlugin("TestPlugin")));
    EXPECT_EQ(plugins + "/FolderPlugin.bundle/Contents/MacOS/FolderPlugin",
              std::string(FindAndLoadOrvelPlugin("FolderPlugin")));
    // Each plug-in has been asked for three times by now, yet counts once.
    EXPECT_EQ(2, PluginsGetCount());

    // Opening again added no reference the unload would leave behind.
    UnloadAllPlugins();
    // RTLD_NOLOAD opens nothing new and gives a handle only if the library is still mapped. Null
    // therefore means the unload dropped the last reference.
    EXPECT_EQ(nullptr, dlopen((plugins + "/TestPlugin.bundle").c_str(), RTLD_NOW | RTLD_NOLOAD));
}

TEST_F(NativePluginsTest, APluginWithoutEntryPointsIsRegisteredAndCounted)
{
    void* handle = nullptr;
    FindAndLoadOrvelPlugin("EmptyPlugin", &handle);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(1, PluginsGetCount());
    OrvelAudioEffectDefinition** definitions = nullptr;
    EXPECT_EQ(0, GetAudioEffectDefinitions(0, &definitions));
    // With one plug-in registered, this index is 1, just past the end, and must give 0 like a
    // plug-in that has no effects.
    EXPECT_EQ(0, GetAudioEffectDefinitions(PluginsGetCount(), &definitions));
    PluginsSetGraphicsDevice(nullptr, 17, 0); // nothing to call, nothing breaks
    UnloadAllPlugins();
    EXPECT_EQ(0, PluginsGetCount());
}

TEST_F(NativePluginsTest, NotFoundMapsToItselfOnceAndCorruptFilesLogTheLoaderError)
{
    LogCapture log;
    EXPECT_STREQ("Missing", FindAndLoadOrvelPlugin("Missing"));
    // A failed lookup is remembered too: the second request gives the name back without asking the
    // resolver again.
    EXPECT_STREQ("Missing", FindAndLoadOrvelPlugin("Missing"));
    EXPECT_EQ(1, gResolved["Missing"]);
    EXPECT_EQ(0, log.Count(""));

    // A made-up non-null value shows that a failed load leaves the caller's handle untouched
    // rather than setting it to null.
    void* handle = reinterpret_cast<void*>(1);
    const std::string corrupt = plugins + "/Corrupt.bundle";
    // The file was found, so its path is returned even though it could not be opened; callers
    // cannot take a path as proof of a load.
    EXPECT_EQ(corrupt, std::string(FindAndLoadOrvelPlugin("Corrupt", &handle)));
    EXPECT_EQ(reinterpret_cast<void*>(1), handle);
    EXPECT_EQ(1, log.Count("Couldn't open " + corrupt + ", error: " + corrupt));
    EXPECT_EQ(0, PluginsGetCount());
}

TEST_F(NativePluginsTest, UnloadRunsEachUnloadInOrderAndForgetsTheNames)
{
    void* test = nullptr;
    void* folder = nullptr;
    FindAndLoadOrvelPlugin("TestPlugin", &test);
    FindAndLoadOrvelPlugin("FolderPlugin", &folder);
    ASSERT_TRUE(test != nullptr && folder != nullptr);
    // Keep both libraries mapped past the unload to read their logs.
    void* keepTest = dlopen((plugins + "/TestPlugin.bundle").c_str(), RTLD_NOW);
    void* keepFolder = dlopen((plugins + "/FolderPlugin.bundle/Contents/MacOS/FolderPlugin").c_str(), RTLD_NOW);
    // Plug-ins report their unloading in this environment variable, which outlives the libraries.
    // Unloads from earlier tests in the same process would otherwise still be in it.
    unsetenv("ORVEL_TEST_PLUGIN_UNLOADS");
    UnloadAllPlugins();
    const char* unloads = getenv("ORVEL_TEST_PLUGIN_UNLOADS");
    // Names appear in the order of loading, not reversed, and are those of the executable files,
    // hence the extension on the first alone.
    EXPECT_STREQ("TestPlugin.bundle;FolderPlugin;", unloads != nullptr ? unloads : "");
    EXPECT_EQ("load;unload;", PluginLog(keepTest));
    EXPECT_EQ("load;unload;", PluginLog(keepFolder));
    EXPECT_EQ(0, PluginsGetCount());
    // The unload dropped the remembered path, so the resolver's count goes from 1 to 2.
    FindAndLoadOrvelPlugin("TestPlugin");
    EXPECT_EQ(2, gResolved["TestPlugin"]); // resolved again
    EXPECT_EQ(1, PluginsGetCount());
    // Gives back the test's own references. Left open, the libraries would stay mapped and later
    // tests would find old entries in their logs.
    dlclose(keepTest);
    dlclose(keepFolder);
}

TEST_F(NativePluginsTest, DeviceEventsReachCallbacksThenPlugins)
{
    void* handle = nullptr;
    FindAndLoadOrvelPlugin("TestPlugin", &handle);
    // Loading without a device leaves the renderer as SetUp set it.
    EXPECT_EQ(4, s_OrvelGraphicsRenderer);
    gWatchedPlugin = handle;
    PluginsSetGraphicsDevice(nullptr, 17, 0);
    EXPECT_EQ(17, s_OrvelGraphicsRenderer);
    EXPECT_EQ(17, s_OrvelGraphics.GetRenderer());
    // Event 1 is the shut-down, following the initialise event 0 above.
    PluginsSetGraphicsDevice(nullptr, 17, 1);
    EXPECT_EQ(17, s_OrvelGraphicsRenderer); // the shut-down keeps the renderer
    // Each callback ran before the plug-in heard of the event.
    EXPECT_EQ(std::vector<std::string>({"callback 0 renderer 17 after load;",
                                        "callback 1 renderer 17 after load;device null 17 0;"}),
              gDeviceEvents);
    // The plug-in's final log holds both events; the second was still absent when the second
    // callback ran.
    EXPECT_EQ("load;device null 17 0;device null 17 1;", PluginLog(handle));
}

TEST_F(NativePluginsTest, ThreePreloadedPluginsMakeThreeNullDevicePasses)
{
    CopyFile(ORVEL_TESTPLUGIN_PATH, plugins + "/Second.bundle");
    CopyFile(ORVEL_TESTPLUGIN_PATH, plugins + "/Third.bundle");
    BuildSettings* settings = static_cast<BuildSettings*>(Produce(BuildSettings::GetClassIDStatic()));
    settings->preloadedPlugins = {"TestPlugin", "Second", "Third"};
    SetBuildSettingsPtr(settings);
    // A value other than the expected 4, so the check below proves that the passes wrote it.
    s_OrvelGraphicsRenderer = 17;
    PluginsInitializePreloadedPlugins();
    // Cleared before the assertions, so a failing one cannot leave these settings in place for
    // later tests.
    SetBuildSettingsPtr(nullptr);

    ASSERT_EQ(3, PluginsGetCount());
    EXPECT_EQ(4, s_OrvelGraphicsRenderer);
    // No plug-in is watched here, so the entries lack the log part.
    EXPECT_EQ(std::vector<std::string>(3, "callback 0 renderer 4"), gDeviceEvents);
    const OrvelPluginRegistry::PluginList& registered = OrvelPluginRegistry::Get().plugins;
    // Each load is followed by a pass over all plug-ins registered so far. The first plug-in thus
    // hears three passes, the second two and the third one.
    EXPECT_EQ("load;device null 4 0;device null 4 0;device null 4 0;", PluginLog(registered[0].handle));
    EXPECT_EQ("load;device null 4 0;device null 4 0;", PluginLog(registered[1].handle));
    EXPECT_EQ("load;device null 4 0;", PluginLog(registered[2].handle));

    // Without build settings nothing happens.
    gDeviceEvents.clear();
    PluginsInitializePreloadedPlugins();
    EXPECT_TRUE(gDeviceEvents.empty());
}

TEST_F(NativePluginsTest, RenderMarkersAndRegistrationWithADevice)
{
    StateRecordingDevice device(kGfxRendererOpenGLCore);
    PluginsRenderMarker(3); // no device: nothing
    void* handle = nullptr;
    FindAndLoadOrvelPlugin("EmptyPlugin");
    SetGfxDevice(&device);
    // Drops whatever setting the device recorded, so that the next check sees the marker's calls
    // alone.
    device.calls.clear();
    PluginsRenderMarker(3); // no plug-in with a render event: the device is not touched
    EXPECT_TRUE(device.calls.empty());

    FindAndLoadOrvelPlugin("TestPlugin", &handle);
    // An OpenGL core device forgets its cached state after the plug-in's load function.
    EXPECT_EQ(std::vector<std::string>({"InvalidateState"}), device.calls);
    FindAndLoadOrvelPlugin("FolderPlugin");
    // The log is kept as a prefix for the check after the marker. The plug-in was loaded with a
    // device already set, so it got the initialise event at once, without a separate call from the
    // test.
    const std::string afterLoad = PluginLog(handle);
    // The load ran with the device's state forgotten afterwards, then the initialise event with the real device.
    EXPECT_EQ("load;device null 17 0;", afterLoad);
    device.calls.clear();
    PluginsRenderMarker(9);
    std::vector<std::string> brackets;
    for (const std::string& call : device.calls)
    {
        if (call != "InvalidateState") // the brackets' own saving and restoring
            brackets.push_back(call);
    }
    // One pair for each plug-in with a render event: TestPlugin and FolderPlugin. EmptyPlugin has
    // none and adds no pair.
    EXPECT_EQ(std::vector<std::string>({"BeforePluginRender", "AfterPluginRender", "BeforePluginRender",
                                        "AfterPluginRender"}),
              brackets);
    EXPECT_EQ(afterLoad + "render 9;", PluginLog(handle));
    // The device is a local object, so it is unset before it goes out of scope and before TearDown
    // unloads the plug-ins.
    SetGfxDevice(nullptr);
}

TEST(NativePluginPaths, OnlyTheMacPlayerLooksInTheBundle)
{
    const testsupport::TemporaryFolder folder("orvel-bundle");
    const std::string root = folder.Path();
    ASSERT_FALSE(root.empty());
    // Neither a file nor a bundle folder, and a folder without an executable.
    EXPECT_EQ("", BundlePathToExecutablePath(root + "/none.bundle"));
    // This folder exists but has no Info.plist naming an executable, so the result is empty, as
    // for a path that does not exist.
    EXPECT_EQ("", BundlePathToExecutablePath(root));
    WriteText(root + "/file.bundle", "x");
    // A plain file is its own executable, whatever it contains: one letter is enough here.
    EXPECT_EQ(root + "/file.bundle", BundlePathToExecutablePath(root + "/file.bundle"));
    mkdir((root + "/abs.bundle").c_str(), 0755);
    mkdir((root + "/abs.bundle/Contents").c_str(), 0755);
    WriteText(root + "/abs.bundle/Contents/Info.plist",
              "<plist><dict><key>CFBundleExecutable</key><string>/opt/lib/x.so</string></dict></plist>");
    // An absolute executable path is returned as it stands, not joined to the bundle's folder. The
    // test never creates that file, so its existence is not required.
    EXPECT_EQ("/opt/lib/x.so", BundlePathToExecutablePath(root + "/abs.bundle"));
}
