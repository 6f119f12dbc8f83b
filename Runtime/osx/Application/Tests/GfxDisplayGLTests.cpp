#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Platform/AppKit/NSWindow.h"
#include "Platform/CGL/CGL.h"
#include "Platform/Quartz/FakeDisplayServices.h"
#include "Runtime/GfxDevice/DisplayManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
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
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no EGL display";
        FakeDisplayServices::Display second;
        second.id = 9;
        second.bounds = {{1280, 0}, {1024, 768}};
        m_Screens.displays.push_back(second);
        m_Screens.Install();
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
        OrvelDisplayManager_Initialize();
    }
    static std::vector<NSWindow*> Secondary()
    {
        std::vector<NSWindow*> found;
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
    EXPECT_TRUE(GfxDisplayGL_Setup(displays, device, 1));
    EXPECT_EQ(CGLGetCurrentContext(), displays[1].context->context);
    EXPECT_EQ(device.viewport, RectT<int>(0, 0, 1024, 768));
    GfxDisplayGL_Present(displays);
    EXPECT_EQ(CGLGetCurrentContext(), GetMasterGraphicsContext()->context);
    EXPECT_FALSE(GfxDisplayGL_Capture(displays));

    GfxDisplayGL_Exit(displays);
    EXPECT_TRUE(Secondary().empty());
    EXPECT_EQ(displays[1].window, nullptr);
    EXPECT_EQ(displays[1].view, nullptr);
    EXPECT_EQ(displays[1].context, nullptr);
}
