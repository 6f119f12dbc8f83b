/*
 * Drives the display manager against made-up screens, so no real monitor is needed. Installed fake
 * services supply the displays that OrvelDisplayManager_Initialize picks up, and the other calls
 * then address them by index. Activation first asks the screen manager to go multi-display and
 * then, for a display other than 0, asks the graphics device to open it. These are all
 * process-wide settings, so each one has to be put back after a test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Quartz/FakeDisplayServices.h"
#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
// Agrees to multi-display mode and counts how often it is asked.
class MultiDisplayScreen : public HeadlessScreenManager
{
public:
    bool ActivateMultiDisplay() override
    {
        ++calls;
        return answer;
    }
    bool answer = true;
    int calls = 0;
};

// Notes each request as index, width and height, dropping the last argument. It refuses by
// default, so a test has to set answer before a display can open.
class DisplayOpeningDevice : public RecordingGfxDevice
{
public:
    bool ActivateDisplay(unsigned display, int width, int height, int) override
    {
        requests.push_back({(int)display, width, height});
        return answer;
    }
    std::vector<std::vector<int>> requests;
    bool answer = false;
};

// The factory is a plain function without a context argument, so the screen it made is handed to
// the test through this pointer. The test reads it before ReleaseScreenManager.
MultiDisplayScreen* s_Screen = nullptr;
ScreenManager* MakeMultiDisplayScreen()
{
    s_Screen = new MultiDisplayScreen();
    return s_Screen;
}

class DisplayManagerTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT ends a test early. By then the test's local fake services and
    // device are gone, so the global pointers to them must be cleared.
    void TearDown() override
    {
        SetDisplayServices(nullptr);
        SetOrvelDisplayDevicesForTests({});
        SetRealGfxDevice(nullptr);
    }
};
} // namespace

TEST_F(DisplayManagerTest, OneScreen)
{
    FakeDisplayServices displays(1280, 1024, 60);
    displays.Install();
    EXPECT_TRUE(OrvelDisplayManager_Initialize());
    EXPECT_EQ(OrvelDisplayManager_DisplayCount(), 1);
    EXPECT_TRUE(OrvelDisplayManager_DisplayActive(0)) << "before any activation";
    EXPECT_TRUE(OrvelDisplayManager_DisplayAvailable(0));
    EXPECT_FALSE(OrvelDisplayManager_DisplayAvailable(1));
    EXPECT_FALSE(OrvelDisplayManager_ActivateDisplay(1));
    EXPECT_FALSE(OrvelDisplayManager_DisplayActive(1));
    EXPECT_EQ(OrvelDisplayManager_GetDisplayDeviceAt(1), nullptr);
    // Unlikely starting values show that a size query for a missing display leaves its outputs
    // untouched.
    int w = -5, h = -6;
    OrvelDisplayManager_DisplaySystemResolution(1, &w, &h);
    OrvelDisplayManager_DisplayRenderingResolution(1, &w, &h);
    EXPECT_EQ(w, -5);
    EXPECT_EQ(h, -6);
    OrvelDisplayManager_DisplaySystemResolution(0, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
    const OrvelDisplayDevice* d = OrvelDisplayManager_GetDisplayDeviceAt(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->displayID, 1u);
    EXPECT_EQ(d->main, 1);
    EXPECT_EQ(d->width, 1280) << "the rendering size starts as the screen's";
    int x = 7, y = 8;
    // Unlike the size queries, this one overwrites its outputs with zeros while returning 0.
    EXPECT_EQ(OrvelDisplayManager_RelativeMouseAt(10, 20, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(OrvelDisplayManager_SetDisplayParam(0, 1, 2), 0);
}

TEST_F(DisplayManagerTest, TwoScreensAndActivation)
{
    FakeDisplayServices displays(1280, 1024, 60);
    FakeDisplayServices::Display second;
    second.id = 9;
    // Sits directly to the right of the main screen with the tops aligned. The different heights
    // make the vertical origin below worth checking.
    second.bounds = {{1280, 0}, {1024, 768}};
    displays.displays.push_back(second);
    displays.Install();
    ASSERT_TRUE(OrvelDisplayManager_Initialize());
    ASSERT_EQ(OrvelDisplayManager_DisplayCount(), 2);
    const OrvelDisplayDevice* d = OrvelDisplayManager_GetDisplayDeviceAt(1);
    EXPECT_EQ(d->displayID, 9u);
    EXPECT_EQ(d->index, 1);
    EXPECT_EQ(d->main, 0);
    EXPECT_EQ(d->systemWidth, 1024);
    EXPECT_EQ(d->originX, 1280);
    // The bounds count down from the top, the device's origin up from the main screen's bottom.
    // The second screen ends at 768 and the main one at 1024, which gives 256.
    EXPECT_EQ(d->originY, 1024 - 768) << "from the main screen's bottom";
    EXPECT_FALSE(OrvelDisplayManager_DisplayActive(1));

    // No screen manager able to go multi-display: nothing is opened.
    InitScreenManager();
    EXPECT_FALSE(OrvelDisplayManager_ActivateDisplay(1));
    ReleaseScreenManager();

    // Must come before InitScreenManager, which is where the factory gets called.
    SetScreenManagerFactory(&MakeMultiDisplayScreen);
    InitScreenManager();
    ASSERT_NE(s_Screen, nullptr);
    DisplayOpeningDevice device;
    SetRealGfxDevice(&device);
    EXPECT_TRUE(OrvelDisplayManager_ActivateDisplay(0)) << "display 0: multi-display mode only";
    // The device still refuses everything at this point, so display 0 can't have depended on it.
    EXPECT_TRUE(device.requests.empty());

    device.answer = true;
    EXPECT_TRUE(OrvelDisplayManager_ActivateDisplay(1));
    ASSERT_EQ(device.requests.size(), 1u);
    EXPECT_EQ(device.requests[0], (std::vector<int>{1, 1024, 768}));
    EXPECT_TRUE(OrvelDisplayManager_DisplayActive(1));
    // Already open: the device refuses, the display stays active.
    device.answer = false;
    EXPECT_TRUE(OrvelDisplayManager_ActivateDisplay(1));
    EXPECT_TRUE(OrvelDisplayManager_DisplayActive(1));

    // One call for each of the three activations on this screen manager: display 0 and display 1
    // twice. Being open already doesn't skip the question.
    EXPECT_EQ(s_Screen->calls, 3);
    // The device is a local variable, so it is unregistered before it goes out of scope.
    SetRealGfxDevice(nullptr);
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}
