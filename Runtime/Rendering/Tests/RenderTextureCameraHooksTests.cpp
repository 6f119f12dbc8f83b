/*
 * Checks the three camera hooks of the render textures, first with no current camera and then with
 * one that is current but not rendering. The fixture clears the current camera before and after
 * the test, and sets up a screen manager only when none exists.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
class RenderTextureCameraHooksTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // Remembers whether this fixture made the screen manager, so that TearDown releases its
        // own and leaves one that was there before.
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnScreen)
            InitScreenManager();
        GetRenderManager().SetCurrentCamera(nullptr);
    }
    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        ObjectModelTest::TearDown();
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    bool m_OwnScreen = false;
};
}

TEST_F(RenderTextureCameraHooksTest, TheRenderManagerAnswersForTheCurrentCamera)
{
    // The render manager installs the render textures' camera hooks before main.
    const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
    ASSERT_NE(nullptr, hooks.surfaceDestroyed);
    ASSERT_NE(nullptr, hooks.renderingCameraRect);
    ASSERT_NE(nullptr, hooks.currentCameraViewport);

    RectT<int> rect(1, 2, 3, 4);
    EXPECT_FALSE(hooks.currentCameraViewport(rect)) << "no current camera";
    EXPECT_FALSE(hooks.renderingCameraRect(rect));
    // A hook that answers false must leave the caller's rectangle as it was; both refusals above
    // are covered here.
    EXPECT_EQ(RectT<int>(1, 2, 3, 4), rect);

    GetHeadlessScreenManagerPtr()->SetSize(1024, 768);
    Camera* camera = static_cast<Camera*>(Produce(ClassTraits_Camera::kClassID));
    camera->Reset();
    GetRenderManager().SetCurrentCamera(camera);
    ASSERT_TRUE(hooks.currentCameraViewport(rect));
    EXPECT_EQ(RectT<int>(0, 0, 1024, 768), rect) << "the whole screen";
    EXPECT_FALSE(hooks.renderingCameraRect(rect)) << "the camera is not rendering";
}
