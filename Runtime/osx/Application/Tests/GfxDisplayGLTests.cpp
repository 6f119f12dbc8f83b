/*
 * Exercises the windows opened over further displays, first by calling the GfxDisplayGL functions
 * directly, then through the legacy GL device and the display manager. Both fixtures fake two
 * displays, have the display manager read them and set up a real GL context, so the tests are
 * skipped where no EGL display exists. The basic path is the same: make the records, activate
 * display 1, select it, present, close. After activation and after presenting, the main context
 * has to be current again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Platform/AppKit/NSWindow.h"
#include "Platform/CGL/CGL.h"
#include "Platform/Quartz/FakeDisplayServices.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/osx/Application/PlayerWindow.h"
#include "Runtime/osx/ShellGL/ShellGL.h"

namespace
{
// Keeps the viewport it is given.
class ViewportDevice : public RecordingGfxDevice
{
public:
    void SetViewport(const RectT<int>& rect) override { viewport = rect; }
    RectT<int> viewport;
};

// Two screens (the second at (1280, 0), 1024 x 768) and no X display.
class GfxDisplayGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        // Skipping leaves SetUp here, but TearDown still runs, so it has to cope with an empty
        // list of displays.
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no EGL display";
        FakeDisplayServices::Display second;
        second.id = 9;
        // Quartz bounds count y downward from the main display's top-left corner, so the two tops
        // are level although the heights differ, 1024 and 768.
        second.bounds = {{1280, 0}, {1024, 768}};
        m_Screens.displays.push_back(second);
        m_Screens.Install();
        // Initialised after Install, so that the manager's list comes from the two fake displays.
        ASSERT_TRUE(OrvelDisplayManager_Initialize());
        ASSERT_EQ(OrvelDisplayManager_DisplayCount(), 2);
        g_RequestedGLLevel = kGfxLevelCore41;
        ASSERT_TRUE(MakeMasterGLContext(kGfxLevelCore41));
        ASSERT_TRUE(ActivateMasterContextGL());
    }
    void TearDown() override
    {
        GfxDisplayGL_Exit(displays);
        CGLSetCurrentContext(nullptr);
        CleanupMasterContext();
        g_RequestedGLLevel = kGfxLevelLegacy;
        SetDisplayServices(nullptr);
        // Run again without the fake services, so the fake displays do not stay in the manager's
        // list.
        OrvelDisplayManager_Initialize();
    }
    static std::vector<NSWindow*> Secondary()
    {
        std::vector<NSWindow*> found;
        // The title is what tells these windows from the others in the application-wide list.
        for (NSWindow* window : NSWindow::windows())
            if (window->title() == "Orvel Secondary Display")
                found.push_back(window);
        return found;
    }

    std::vector<GfxDisplayGL> displays;

private:
    FakeDisplayServices m_Screens{1280, 1024, 60};
};
} // namespace

TEST_F(GfxDisplayGLTest, OpensOneBorderlessWindowOverTheSecondDisplay)
{
    // A wrong size on purpose: Init has to bring the list to the number of displays, here from 5
    // down to 2.
    displays.resize(5);
    ASSERT_TRUE(GfxDisplayGL_Init(displays));
    ASSERT_EQ(displays.size(), 2u) << "one record per display";
    EXPECT_FALSE(GfxDisplayGL_Activate(displays, 0)) << "the main screen";
    EXPECT_FALSE(GfxDisplayGL_Activate(displays, 2)) << "no such display";
    EXPECT_TRUE(Secondary().empty());

    ASSERT_TRUE(GfxDisplayGL_Activate(displays, 1));
    EXPECT_EQ(CGLGetCurrentContext(), GetMasterGraphicsContext()->context) << "the main context is current again";
    ASSERT_EQ(Secondary().size(), 1u);
    NSWindow* window = Secondary()[0];
    EXPECT_EQ(window, displays[1].window);
    EXPECT_EQ(window->styleMask(), (unsigned)NSWindowStyleMaskBorderless);
    EXPECT_EQ(window->level(), NSMainMenuWindowLevel + 1);
    EXPECT_TRUE(window->isVisible());
    // The display's top-left corner (1280, 0) becomes a bottom-left origin: 1024 - (0 + 768) = 256
    // above the main screen's bottom.
    EXPECT_EQ(window->frame().origin.x, 1280);
    EXPECT_EQ(window->frame().origin.y, 1024 - 768) << "from the main screen's bottom";
    EXPECT_EQ(window->frame().size.width, 1024);
    EXPECT_EQ(window->frame().size.height, 768);
    PlayerWindowViewProxy* view = dynamic_cast<PlayerWindowViewProxy*>(window->contentView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(displays[1].context, nullptr);
    EXPECT_NE(displays[1].context->context, nullptr);
    EXPECT_EQ(view->openGLContext(), displays[1].context->context);
    EXPECT_EQ(displays[1].width, 1024u);
    EXPECT_EQ(displays[1].height, 768u);
    EXPECT_EQ(displays[1].displayID, 9u);
    EXPECT_EQ(gSelectedDisplay, 0u) << "the selected display is restored";

    EXPECT_FALSE(GfxDisplayGL_Activate(displays, 1)) << "already open";
    EXPECT_EQ(Secondary().size(), 1u);

    ViewportDevice device;
    EXPECT_FALSE(GfxDisplayGL_Setup(displays, device, 0)) << "the main display has no window here";
    // Selecting the display makes its own context current and sets the viewport to its full size;
    // Present then has to return to the master context.
    EXPECT_TRUE(GfxDisplayGL_Setup(displays, device, 1));
    EXPECT_EQ(CGLGetCurrentContext(), displays[1].context->context);
    EXPECT_EQ(device.viewport, RectT<int>(0, 0, 1024, 768));
    GfxDisplayGL_Present(displays);
    EXPECT_EQ(CGLGetCurrentContext(), GetMasterGraphicsContext()->context);
    EXPECT_FALSE(GfxDisplayGL_Capture(displays));

    // Exit empties the records but leaves them in the list, so displays[1] can still be read.
    // TearDown calls it once more, on records already closed.
    GfxDisplayGL_Exit(displays);
    EXPECT_TRUE(Secondary().empty());
    EXPECT_EQ(displays[1].window, nullptr);
    EXPECT_EQ(displays[1].view, nullptr);
    EXPECT_EQ(displays[1].context, nullptr);
}

namespace
{
// The legacy device over a compatibility master context, with the
// application layer's display calls installed as the player installs them,
// and the same two screens.
class LegacyDeviceDisplaysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the skip below: TearDown writes these back even for a skipped test, and
        // unsaved members would overwrite the globals with defaults.
        m_Caps = gGraphicsCaps;
        m_Hooks = gGfxDisplayGLHooks;
        m_Requested = g_RequestedGLLevel;
        unsetenv("DISPLAY");
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no EGL display";
        FakeDisplayServices::Display second;
        second.id = 9;
        second.bounds = {{1280, 0}, {1024, 768}};
        m_Screens.displays.push_back(second);
        m_Screens.Install();
        ASSERT_TRUE(OrvelDisplayManager_Initialize());
        ASSERT_EQ(OrvelDisplayManager_DisplayCount(), 2);
        // The hooks go in before the device is made, because its display records are expected to
        // exist from its creation.
        InstallGfxDisplayGL();
        CleanupMasterContext();
        device = static_cast<GfxDeviceGL*>(CreateGLGfxDevice());
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // Null after a skip or when the test has deleted the device itself.
        if (device != nullptr)
            ORVEL_DELETE(device, kMemGfxDevice); // also releases the master context
        device = nullptr;
        CGLSetCurrentContext(nullptr);
        SetMainGraphicsContext(nullptr);
        // Restored once the device is gone, so its destruction runs with the hooks the test used.
        gGfxDisplayGLHooks = m_Hooks;
        gGraphicsCaps = m_Caps;
        g_RequestedGLLevel = m_Requested;
        SetDisplayServices(nullptr);
        OrvelDisplayManager_Initialize();
    }

    GfxDeviceGL* device = nullptr;

private:
    FakeDisplayServices m_Screens{1280, 1024, 60};
    GraphicsCaps m_Caps;
    GfxDisplayGLHooks m_Hooks = {};
    int m_Requested = 0;
};

std::vector<NSWindow*> SecondaryWindows()
{
    std::vector<NSWindow*> found;
    for (NSWindow* window : NSWindow::windows())
        if (window->title() == "Orvel Secondary Display")
            found.push_back(window);
    return found;
}
} // namespace

// The device keeps one record per display from its creation, opens the
// second display's window when asked, renders into it and presents it with
// its own frame, and closes it when it goes.
TEST_F(LegacyDeviceDisplaysTest, TheDeviceOpensSelectsPresentsAndClosesTheSecondDisplay)
{
    ASSERT_EQ(device->GetState().displays.size(), 2u) << "made with the device";
    EXPECT_TRUE(SecondaryWindows().empty());

    EXPECT_FALSE(device->ActivateDisplay(0, 1280, 1024, 0)) << "the main display is the player's own window";
    EXPECT_FALSE(device->ActivateDisplay(2, 640, 480, 0)) << "no such display";
    ASSERT_TRUE(device->ActivateDisplay(1, 1024, 768, 0));
    ASSERT_EQ(SecondaryWindows().size(), 1u);
    EXPECT_FALSE(device->ActivateDisplay(1, 1024, 768, 0)) << "already open";
    EXPECT_EQ(CGLGetCurrentContext(), GetMainGraphicsContext()->context) << "the main context stays current";

    // A reference into the device's own state: it must not be used after the device is deleted
    // below.
    const GfxDisplayGL& second = device->GetState().displays[1];
    ASSERT_NE(second.context, nullptr);
    EXPECT_FALSE(device->SetDisplayTarget(0)) << "the main display is not one of these";
    ASSERT_TRUE(device->SetDisplayTarget(1));
    EXPECT_EQ(CGLGetCurrentContext(), second.context->context);
    EXPECT_EQ(device->GetViewport(), RectT<int>(0, 0, 1024, 768));

    device->PresentFrame();
    EXPECT_EQ(CGLGetCurrentContext(), GetMainGraphicsContext()->context) << "presented, back on the main context";

    ORVEL_DELETE(device, kMemGfxDevice);
    // Cleared so that TearDown does not delete it a second time.
    device = nullptr;
    EXPECT_TRUE(SecondaryWindows().empty()) << "closed with the device";
}

// Without the application layer the device opens nothing and says so.
TEST_F(LegacyDeviceDisplaysTest, WithoutTheApplicationLayerNoDisplayOpens)
{
    // Emptied after the device was made with the hooks in place, so the calls below have to look
    // at the hooks at the time they run. PresentFrame must still work with no hook to call.
    gGfxDisplayGLHooks = GfxDisplayGLHooks();
    EXPECT_FALSE(device->ActivateDisplay(1, 1024, 768, 0));
    EXPECT_FALSE(device->SetDisplayTarget(1));
    device->PresentFrame();
    EXPECT_TRUE(SecondaryWindows().empty());
}

namespace
{
class MultiDisplayScreenManager : public HeadlessScreenManager
{
public:
    // Agrees without opening anything, so the window found in the test does not come from here.
    bool ActivateMultiDisplay() override { return true; }
};
ScreenManager* MakeMultiDisplayScreenManager()
{
    return new MultiDisplayScreenManager();
}
} // namespace

// What a script's Display.displays[1].Activate() reaches: the display manager
// asks the real device, and the legacy device opens the window.
TEST_F(LegacyDeviceDisplaysTest, TheDisplayManagerOpensTheSecondDisplayThroughTheDevice)
{
    // The factory has to be set before InitScreenManager, which is what makes the manager.
    SetScreenManagerFactory(&MakeMultiDisplayScreenManager);
    InitScreenManager();
    SetRealGfxDevice(device);
    EXPECT_FALSE(OrvelDisplayManager_DisplayActive(1));
    EXPECT_TRUE(OrvelDisplayManager_ActivateDisplay(1));
    EXPECT_TRUE(OrvelDisplayManager_DisplayActive(1));
    EXPECT_EQ(SecondaryWindows().size(), 1u);
    // TearDown deletes the device, so the global pointer is cleared first; the factory is removed
    // only after its manager is released.
    SetRealGfxDevice(nullptr);
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}
