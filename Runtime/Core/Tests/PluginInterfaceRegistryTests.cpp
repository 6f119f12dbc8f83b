#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Core/Tests/TestHelpers.h"

#include <vector>

namespace
{
std::vector<int> gEvents;
void CallbackA(OrvelGfxDeviceEventType type) { gEvents.push_back(100 + type); }
void CallbackB(OrvelGfxDeviceEventType type) { gEvents.push_back(200 + type); }
void CallbackC(OrvelGfxDeviceEventType type) { gEvents.push_back(300 + type); }

class PluginInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // What the run-time start-up does (checked on its own below, in a child process).
        StaticInitializeIOrvelInterfaces(nullptr);
        StaticInitializeIOrvelGraphics(nullptr);
        GlobalCallbacks::Get().graphicsDeviceEvent.Clear();
        gEvents.clear();
    }
    void TearDown() override { GlobalCallbacks::Get().graphicsDeviceEvent.Clear(); }

    // Fires the device-event list as the player core does.
    void Fire(OrvelGfxDeviceEventType type) { GlobalCallbacks::Get().graphicsDeviceEvent.Invoke(type); }
};

// Any distinct addresses serve as interfaces.
int gInterfaceA, gInterfaceB;
IOrvelInterface* AsInterface(int* p) { return reinterpret_cast<IOrvelInterface*>(p); }
}

TEST(PluginInterface, TheRunTimeStartUpRegistersTheGraphicsInterface)
{
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        checks.Expect(s_OrvelInterfaces.GetInterface != nullptr, "filled by start-up");
        if (s_OrvelInterfaces.GetInterface != nullptr)
            checks.Expect(s_OrvelInterfaces.GetInterface(IOrvelGraphics_GUID) ==
                              reinterpret_cast<IOrvelInterface*>(&s_OrvelGraphics), "graphics registered");
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        checks.Expect(GetInterfaceImpl(IOrvelGraphics_GUID) == nullptr, "registry gone after clean-up");
        checks.Exit();
    });
}

TEST_F(PluginInterfaceTest, LooksInterfacesUpByTheWholeIdentifier)
{
    IOrvelInterfaces* interfaces = GetOrvelInterfaces();
    ASSERT_EQ(&s_OrvelInterfaces, interfaces);
    EXPECT_EQ(reinterpret_cast<IOrvelInterface*>(&s_OrvelGraphics), interfaces->GetInterface(IOrvelGraphics_GUID));

    const OrvelInterfaceGUID lowDiffers = {IOrvelGraphics_GUID.high, IOrvelGraphics_GUID.low + 1};
    EXPECT_EQ(nullptr, interfaces->GetInterface(lowDiffers));
    const OrvelInterfaceGUID highDiffers = {IOrvelGraphics_GUID.high ^ 1, IOrvelGraphics_GUID.low};
    EXPECT_EQ(nullptr, interfaces->GetInterface(highDiffers));

    IOrvelGraphics* graphics = reinterpret_cast<IOrvelGraphics*>(interfaces->GetInterface(IOrvelGraphics_GUID));
    s_OrvelGraphicsRenderer = 17;
    EXPECT_EQ(17, graphics->GetRenderer());
    s_OrvelGraphicsRenderer = 0;
}

TEST_F(PluginInterfaceTest, TheFirstRegistrationOfAnIdentifierWins)
{
    IOrvelInterfaces* interfaces = GetOrvelInterfaces();
    const OrvelInterfaceGUID guid = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull};
    interfaces->RegisterInterface(guid, AsInterface(&gInterfaceA));
    interfaces->RegisterInterface(guid, AsInterface(&gInterfaceB));
    EXPECT_EQ(AsInterface(&gInterfaceA), interfaces->GetInterface(guid));

    // Identifiers order by their halves as unsigned numbers.
    const OrvelInterfaceGUID big = {0x8000000000000000ull, 0};
    const OrvelInterfaceGUID small = {0x7FFFFFFFFFFFFFFFull, ~0ull};
    EXPECT_TRUE(small < big);
    EXPECT_FALSE(big < small);
    interfaces->RegisterInterface(big, AsInterface(&gInterfaceB));
    EXPECT_EQ(AsInterface(&gInterfaceB), interfaces->GetInterface(big));
    EXPECT_EQ(nullptr, interfaces->GetInterface(small));
}

TEST_F(PluginInterfaceTest, DeviceEventCallbacksRegisterAndUnregisterInOrder)
{
    s_OrvelGraphics.RegisterDeviceEventCallback(CallbackA);
    s_OrvelGraphics.RegisterDeviceEventCallback(CallbackB);
    s_OrvelGraphics.RegisterDeviceEventCallback(CallbackC);
    s_OrvelGraphics.UnregisterDeviceEventCallback(CallbackB); // the middle one
    Fire(kOrvelGfxDeviceEventInitialize);
    EXPECT_EQ((std::vector<int>{100, 300}), gEvents);

    // Registered twice: unregistering removes only the first copy.
    gEvents.clear();
    s_OrvelGraphics.RegisterDeviceEventCallback(CallbackA);
    s_OrvelGraphics.UnregisterDeviceEventCallback(CallbackA);
    Fire(kOrvelGfxDeviceEventShutdown);
    EXPECT_EQ((std::vector<int>{301, 101}), gEvents);

    s_OrvelGraphics.UnregisterDeviceEventCallback(CallbackB); // not registered: nothing happens
    EXPECT_EQ(2u, GlobalCallbacks::Get().graphicsDeviceEvent.GetNumRegistered());
}

TEST_F(PluginInterfaceTest, ASixtyFifthDeviceCallbackIsRefused)
{
    for (int i = 0; i < 64; ++i)
        s_OrvelGraphics.RegisterDeviceEventCallback(CallbackA);
    testhelpers::ConsoleCapture console;
    s_OrvelGraphics.RegisterDeviceEventCallback(CallbackB);
    EXPECT_EQ(64u, GlobalCallbacks::Get().graphicsDeviceEvent.GetNumRegistered());
    EXPECT_NE(std::string::npos, console.Text().find("Callback registration failed. Increase kMaxCallback."));
}
