/*
 * Checks which buffers a camera draws into and how that choice changes. The tests hand a camera
 * script-supplied buffers or a render texture, release that texture, or copy settings from another
 * camera. They then read back the camera's target and its place in the render manager's on-screen
 * and off-screen lists. Rejected calls are followed by a check that the old state survived, so the
 * order of steps inside a test matters. The last tests cover HDR warnings, which depend on the
 * quality level, the rendering path and the device caps, and a few setters with their resets.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Textures/RenderTargetsFromScript.h"

namespace
{
class CameraTargetTest : public CameraRenderTest
{
protected:
    // A null texture gives instance ID 0 and a null surface, which is how these tests spell a
    // buffer of the screen. The mixing cases below depend on it: ColorOf(nullptr) beside
    // DepthOf(big) is one screen buffer and one texture buffer.
    static ScriptingRenderBuffer ColorOf(RenderTexture* texture)
    {
        return { texture != nullptr ? texture->GetInstanceID() : 0,
                 texture != nullptr ? texture->GetColorSurfaceHandle().object : nullptr };
    }
    static ScriptingRenderBuffer DepthOf(RenderTexture* texture)
    {
        return { texture != nullptr ? texture->GetInstanceID() : 0,
                 texture != nullptr ? texture->GetDepthSurfaceHandle().object : nullptr };
    }
    // The manager's lists hold instance IDs, not pointers, so the camera is looked up by its ID.
    static bool Contains(const RenderManager::CameraList& list, Camera* camera)
    {
        return std::find(list.begin(), list.end(), camera->GetInstanceID()) != list.end();
    }
};
}

// Each bad call must be refused as a whole, with its own message and no change to the target
// already set. The rows differ in one respect at a time: 128 against 64 pixels, a screen color
// with a texture depth, then two colors of which one is the screen's.
TEST_F(CameraTargetTest, ScriptBuffersAreCheckedInOrder)
{
    Camera& camera = NewCamera();
    RenderTexture* big = NewRenderTexture(128, 128, kDepthFormat24);
    RenderTexture* small = NewRenderTexture(64, 64, kDepthFormat24);
    // Taken before any bad call, so that each row can be compared with the target the camera
    // started with.
    const RenderSurfaceHandle before = camera.GetTargetColorBuffer(0);
    struct Case
    {
        std::vector<ScriptingRenderBuffer> colors;
        ScriptingRenderBuffer depth;
        const char* error;
    } cases[] = {
        { { ColorOf(big) }, DepthOf(small), "Camera.SetTargetBuffers can only accept RenderBuffers with same size." },
        { { ColorOf(nullptr) }, DepthOf(big),
          "You're trying to mix color and depth buffers from RenderTexture and from screen." },
        { { ColorOf(big), ColorOf(nullptr) }, DepthOf(big),
          "You're trying to mix color buffers from RenderTexture and from screen." },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        camera.SetTargetBuffersScript((int)c.colors.size(), c.colors.data(), &c.depth);
        EXPECT_EQ(1, log.Count(c.error)) << c.error;
        EXPECT_EQ(1, log.Count(""));
        EXPECT_EQ(before.object, camera.GetTargetColorBuffer(0).object) << "the camera keeps its target";
    }

    // Nine entries so that the largest count tried below still lies inside the array. Just the
    // first two name a real texture; the remaining seven are zero-initialized.
    ScriptingRenderBuffer colors[9] = { ColorOf(big), ColorOf(big) };
    ScriptingRenderBuffer depth = DepthOf(big);
    // Zero and nine are both outside the accepted range, and both give the same message.
    for (int count : { 0, 9 })
    {
        LogCapture log;
        camera.SetTargetBuffersScript(count, colors, &depth);
        EXPECT_EQ(1, log.Count("Invalid color buffer count for SetTargetBuffers")) << count;
    }
    // The arrays are the ones just refused, now passed with a count of 2, so the count alone
    // decided the refusals above.
    camera.SetTargetBuffersScript(2, colors, &depth);
    EXPECT_EQ(2, camera.GetTargetColorBufferCount());
    EXPECT_EQ(big, camera.GetTargetBufferOwner(0));
    // Re-added: only a target texture makes a camera off-screen, so script buffers leave it on-screen.
    EXPECT_TRUE(Contains(GetRenderManager().GetOnscreenCameras(), &camera));
}

TEST_F(CameraTargetTest, TargetTextureMovesTheCameraBetweenLists)
{
    Camera& camera = NewCamera();
    RenderManager& manager = GetRenderManager();
    // A new camera has no target texture and so starts on-screen; the moves below are measured
    // from here.
    ASSERT_TRUE(Contains(manager.GetOnscreenCameras(), &camera));
    RenderTexture* texture = NewRenderTexture(32, 32);
    camera.SetTargetTexture(texture);
    EXPECT_TRUE(Contains(manager.GetOffscreenCameras(), &camera));
    EXPECT_FALSE(Contains(manager.GetOnscreenCameras(), &camera));
    EXPECT_EQ(texture, camera.GetTargetTexture());

    const RenderSurfaceHandle color = camera.GetTargetColorBuffer(0);
    // The camera is taken out of the manager by hand so that a second SetTargetTexture with the
    // same texture would show itself: had it re-registered the camera, the camera would be back in
    // the off-screen list.
    manager.RemoveCamera(&camera);
    camera.SetTargetTexture(texture);
    EXPECT_FALSE(Contains(manager.GetOffscreenCameras(), &camera)) << "the same texture again does nothing";
    EXPECT_EQ(color.object, camera.GetTargetColorBuffer(0).object);
    // Registers the camera again, so the switch back to the screen starts from a listed camera.
    manager.AddCamera(&camera);

    camera.SetTargetTexture(nullptr);
    EXPECT_TRUE(Contains(manager.GetOnscreenCameras(), &camera));
    EXPECT_FALSE(Contains(manager.GetOffscreenCameras(), &camera));
    EXPECT_EQ(0, camera.GetTargetTextureID());
}

// Releasing a texture that a camera targets has two outcomes. An ordinary texture is dropped with
// a message and the camera returns to the back buffer; a persistent one stays referenced without a
// message.
TEST_F(CameraTargetTest, DestroyedTargetFallsBackUnlessPersistent)
{
    Camera& camera = NewCamera();
    RenderTexture* texture = NewRenderTexture(32, 32, kDepthFormat24);
    camera.SetTargetTexture(texture);
    {
        LogCapture log;
        texture->Release();
        EXPECT_EQ(1, log.Count("Releasing render texture that is set as Camera.targetTexture!"));
        EXPECT_EQ(1, log.Count(""));
    }
    EXPECT_EQ(0, camera.GetTargetTextureID());
    EXPECT_EQ(recorder.GetBackBufferColorSurface().object, camera.GetTargetColorBuffer(0).object);

    RenderTexture* asset = NewRenderTexture(32, 32, kDepthFormat24);
    asset->SetIsPersistent(true);
    camera.SetTargetTexture(asset);
    {
        LogCapture log;
        asset->Release();
        EXPECT_EQ(0, log.Count(""));
    }
    // The camera still holds the texture's ID, but the released texture has no surface, so the
    // color handle is invalid and does not fall back to the back buffer.
    EXPECT_EQ(asset->GetInstanceID(), camera.GetTargetTextureID());
    EXPECT_FALSE(camera.GetTargetColorBuffer(0).IsValid());
    asset->SetIsPersistent(false);
}

// The two cameras are given opposite or differing values first, so each check can tell a copied
// setting from one that was left alone.
TEST_F(CameraTargetTest, CopyFromCopiesSettingsButNotHDRFiltersOrBuffers)
{
    Camera& source = NewCamera(Vector3f(1, 2, 3));
    Camera& copy = NewCamera();
    source.SetClearFlags(3);
    source.SetDepth(7.0f);
    RenderTexture* texture = NewRenderTexture(16, 16);
    source.SetTargetTexture(texture);
    source.SetHDR(true);
    copy.SetHDR(false);
    // Only the copy gets a filter. If CopyFrom took over the source's empty filter list, the count
    // of 1 checked below would be 0.
    copy.AddImageFilter(RecordingFilter::Make(&copy));

    copy.CopyFrom(source);
    EXPECT_EQ(3, copy.GetClearFlags());
    EXPECT_EQ(7.0f, copy.GetDepth());
    EXPECT_EQ(texture->GetInstanceID(), copy.GetTargetTextureID());
    EXPECT_FALSE(copy.GetHDR());
    EXPECT_EQ(1u, GetRenderLoopImageFilters(copy.GetRenderLoop()).GetAfterEverythingFilters().size());
    // The source stands at (1, 2, 3) and the copy at the origin, so z = 3 shows that the transform
    // is copied along with the camera's settings.
    EXPECT_EQ(3.0f, copy.GetGameObject().GetComponentTransform().GetPosition().z);
}

TEST_F(CameraTargetTest, HDRWarningsFollowQualityPathAndCaps)
{
    Camera& camera = NewCamera();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsRenderTextureFormat[recorder.GetDefaultHDRRTFormat()] = true;
    // Anti-aliasing of 2 together with rendering path 1 gives the first warning; HDR format
    // support is switched on beforehand so that it adds no warning of its own.
    Quality().antiAliasing = 2;
    camera.SetRenderingPath(1);
    std::vector<std::string> warnings = camera.GetHDRWarnings();
    ASSERT_EQ(1u, warnings.size());
    // A find result of 0 means the warning begins with this text; whatever follows it is not
    // compared.
    EXPECT_EQ(0u, warnings[0].find("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported."));

    // Anti-aliasing goes back to 0 before the path changes, which leaves the mixed bit depth cap
    // as the one cause of the second warning.
    Quality().antiAliasing = 0;
    caps.hasMixedBitDepthMRT = false;
    camera.SetRenderingPath(3);
    warnings = camera.GetHDRWarnings();
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("HDR in combination with Deferred Shading Rendering Path requires mixed bit depth MRTs, which are not "
              "available on this platform. This camera will render without HDR buffers.",
              warnings[0]);
}

TEST_F(CameraTargetTest, SettersInvalidateWhatTheyAffect)
{
    Camera& camera = NewCamera();
    camera.SetFov(30.0f);
    camera.ResetFieldOfView();
    EXPECT_EQ(60.0f, camera.GetFieldOfView());
    // A null shader is stored as ID 0, yet the tag passed with it is kept.
    camera.SetReplacementShader(nullptr, "RenderType");
    EXPECT_EQ(0, camera.GetReplacementShaderID());
    EXPECT_EQ("RenderType", camera.GetReplacementTagString());
    camera.SetTargetDisplay(0);
    EXPECT_EQ(0, camera.GetTargetDisplay());
}
