/*
 * Checks StandaloneRenderToCubemap on a recording device: which targets it refuses, what the
 * camera looks like during each face render, and what is restored afterwards. The fixture hooks
 * beforeCameraRender, and HearRender copies the camera's state into the static s_Renders, one
 * entry per render. Tests then compare these entries, the recorder's call list, the captured log
 * and the pool of temporary textures with what they expect. The list is emptied in SetUp, and a
 * test that renders twice has to clear it in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Lighting/AmbientProbeBaker.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

// Rendering a camera into the faces of a cube on the recording device: the
// target checks, what each face render sees of the camera, and what the camera
// gets back afterwards.

namespace
{
/// What one face render saw of the camera (heard through beforeCameraRender).
struct FaceRender
{
    Matrix4x4f view;
    int renderingPath;
    float fieldOfView;
    float aspect;
    // This and the width are -1 when the camera has no target texture, which no real texture would
    // report.
    int targetAntiAliasing;
    int targetWidth;
};

class CameraCubemapTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        GetGraphicsCaps().hasRenderToCubemap = true;
        // The list is static and outlives each fixture, so entries of an earlier test have to go
        // before the callback can add new ones.
        s_Renders.clear();
        GlobalCallbacks::Get().beforeCameraRender.Register(&HearRender);
    }
    void TearDown() override
    {
        // The callback list is global, so the hook has to be taken out again or it would keep
        // recording renders of later tests.
        GlobalCallbacks::Get().beforeCameraRender.Unregister(&HearRender);
        GetRenderBufferManager().Cleanup();
        CameraRenderTest::TearDown();
    }

    // Static because it is registered as a plain function and gets no fixture, which is also why
    // its results go into a static list. It must copy the values at once: the camera gets its own
    // settings back when the cube is finished.
    static void HearRender(Camera* camera)
    {
        FaceRender render;
        render.view = camera->GetWorldToCameraMatrix();
        // Asks for the path in effect for this render and not the stored setting, which can differ
        // from it.
        render.renderingPath = camera->CalculateRenderingPath();
        render.fieldOfView = camera->GetFov();
        render.aspect = camera->GetAspect();
        RenderTexture* target = camera->GetTargetTexture();
        render.targetAntiAliasing = target != nullptr ? target->GetAntiAliasing() : -1;
        render.targetWidth = target != nullptr ? target->GetWidth() : -1;
        s_Renders.push_back(render);
    }

    Cubemap* NewCubemap(int size, TextureFormat format, bool readable)
    {
        Cubemap* cubemap = NewObject<Cubemap>(89);
        // A cubemap always has 6 images, one per face; a failure is reported here but the object
        // is still returned.
        EXPECT_TRUE(cubemap->InitTexture(size, size, format, 0, 6));
        cubemap->SetIsReadable(readable);
        return cubemap;
    }
    // Only describes the texture; Create is not called here.
    RenderTexture* NewTarget(int size, TextureDimension dimension, int antiAliasing = 1)
    {
        RenderTexture* texture = NewObject<RenderTexture>(84);
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(dimension);
        texture->SetAntiAliasing(antiAliasing);
        return texture;
    }
    static std::vector<FaceRender> s_Renders;
};
std::vector<FaceRender> CameraCubemapTest::s_Renders;

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Element by element with an absolute tolerance, because the expected matrix comes from a
    // separate multiplication and may differ in the last bits.
    for (int i = 0; i < 16; ++i)
    {
        if (std::abs(a[i] - b[i]) > 1e-5f)
            return false;
    }
    return true;
}
} // namespace

TEST_F(CameraCubemapTest, TargetsThatCannotTakeTheFacesAreRefusedWithTheirMessages)
{
    Camera& camera = NewCamera();
    struct Case
    {
        const char* what;
        Texture* target;
        const char* message;
    };
    Texture2D* plain = NewObject<Texture2D>(28);
    // One case per refusal. A plain 2D texture and a null target share a message, while a render
    // texture of the wrong dimension has its own.
    const Case cases[] = {
        { "non-readable cubemap", NewCubemap(16, kTexFormatARGB32, false),
          "Unable to render to cubemap, make sure it's marked as'Readable'" },
        { "cubemap of another format", NewCubemap(16, kTexFormatRGBAHalf, true),
          "Unsupported cubemap format - needs to be ARGB32 or RGB24" },
        { "2D render texture", NewTarget(16, kTexDim2D), "Render texture must be a cubemap" },
        { "2D texture", plain, "A valid Cubemap texture or render texture must be provided" },
        { "null", nullptr, "A valid Cubemap texture or render texture must be provided" },
    };
    for (const Case& c : cases)
    {
        recorder.calls.clear();
        // A new capture per case, so the count of one message below applies to this target alone.
        LogCapture log;
        EXPECT_FALSE(camera.StandaloneRenderToCubemap(c.target, 63, nullptr, nullptr)) << c.what;
        ASSERT_EQ(1u, log.Messages().size()) << c.what;
        EXPECT_EQ(std::string(c.message) + "\n", log.Messages()[0].first) << c.what;
        EXPECT_TRUE(log.AllModesAre(1)) << c.what;
        // The refusal has to come before any device work; even a BeginFrame would show up here.
        EXPECT_TRUE(recorder.calls.empty()) << c.what << ": the device is not touched";
        EXPECT_TRUE(s_Renders.empty()) << c.what;
    }
}

TEST_F(CameraCubemapTest, WithoutRenderTextureCapabilitiesNothingIsRenderedOrLogged)
{
    Camera& camera = NewCamera();
    RenderTexture* cube = NewTarget(16, kTexDimCube);
    // Each pass takes away one capability and grants the other: first render to texture is
    // missing, then render to cubemap. Either one alone must be enough to stop the render.
    for (int missing = 0; missing < 2; ++missing)
    {
        GetGraphicsCaps().hasRenderToTexture = missing != 0;
        GetGraphicsCaps().hasRenderToCubemap = missing == 0;
        LogCapture log;
        recorder.calls.clear();
        EXPECT_FALSE(camera.StandaloneRenderToCubemap(cube, 63, nullptr, nullptr));
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_TRUE(recorder.calls.empty());
    }
}

TEST_F(CameraCubemapTest, AnInvalidDeviceEndsTheFrameItBeganAndRendersNothing)
{
    Camera& camera = NewCamera();
    RenderTexture* cube = NewTarget(16, kTexDimCube);
    recorder.valid = false;
    recorder.calls.clear();
    EXPECT_FALSE(camera.StandaloneRenderToCubemap(cube, 63, nullptr, nullptr));
    // Unlike a refused target, an invalid device is noticed only after the frame has begun, so the
    // early return still has to end it.
    EXPECT_EQ((std::vector<std::string>{ "BeginFrame", "EndFrame" }), recorder.calls);
    EXPECT_TRUE(s_Renders.empty());
    // No work texture may stay taken from the pool on this path either.
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenTextures().size());
}

TEST_F(CameraCubemapTest, EachMaskedFaceIsRenderedFromTheCameraPositionWithItsBasis)
{
    Camera& camera = NewCamera(Vector3f(1.0f, 2.0f, 3.0f));
    RenderTexture* cube = NewTarget(32, kTexDimCube);
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(cube, 63, nullptr, nullptr));
    ASSERT_EQ(6u, s_Renders.size());
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f rotation, translation, expected;
        // The basis goes in transposed because a view matrix is the inverse of the camera's
        // rotation, and for an orthonormal basis the inverse is the transpose.
        rotation.SetBasisTransposed(kCubemapOrthoBases[face][0], kCubemapOrthoBases[face][1],
                                    kCubemapOrthoBases[face][2]);
        // A view moves the world against the camera, so the position (1, 2, 3) enters negated. The
        // translation is applied first and the rotation second, which takes the camera position to
        // the origin for every face.
        translation.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
        MultiplyMatrices4x4(&rotation, &translation, &expected);
        EXPECT_TRUE(SameMatrix(expected, s_Renders[face].view)) << "face " << face;
        // At 90 degrees and aspect 1 the view is as wide and high as a cube face seen from the
        // centre, since tan(45) = 1. Six such views meet at their edges without gaps or overlap.
        EXPECT_FLOAT_EQ(90.0f, s_Renders[face].fieldOfView);
        EXPECT_FLOAT_EQ(1.0f, s_Renders[face].aspect);
        EXPECT_EQ(32, s_Renders[face].targetWidth) << "a square work texture of the cube's size";
    }

    // Only +Y.
    s_Renders.clear();
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(cube, 1 << 2, nullptr, nullptr));
    // Bit 2 stands for face 2, so the one recorded render must carry that face's basis.
    ASSERT_EQ(1u, s_Renders.size());
    Matrix4x4f rotation, translation, expected;
    rotation.SetBasisTransposed(kCubemapOrthoBases[2][0], kCubemapOrthoBases[2][1], kCubemapOrthoBases[2][2]);
    translation.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
    MultiplyMatrices4x4(&rotation, &translation, &expected);
    EXPECT_TRUE(SameMatrix(expected, s_Renders[0].view));
}

TEST_F(CameraCubemapTest, TheCameraGetsItsSettingsBackAndDeferredFacesRenderForward)
{
    Camera& camera = NewCamera(Vector3f(0.0f, 0.0f, 0.0f));
    camera.SetRenderingPath(2);
    camera.SetFov(40.0f);
    RenderTexture* previousTarget = NewTarget(8, kTexDim2D);
    // The target is now 16 by 8, so an aspect that was not restored would stand out from the 1
    // used for the faces.
    previousTarget->SetWidth(16); // aspect 2 while implicit
    camera.SetTargetTexture(previousTarget);
    const float implicitAspect = camera.GetAspect();
    // The flag matters as much as the value: putting the aspect back with SetAspect would keep the
    // number but stop it from following the target.
    ASSERT_TRUE(camera.GetImplicitAspect());
    const int targetID = camera.GetTargetTextureID();
    // The cube has 4 samples while the camera's own target has 1, so the 4 seen during the renders
    // can only come from the cube.
    RenderTexture* cube = NewTarget(16, kTexDimCube, 4);
    const Matrix4x4f viewBefore = camera.GetWorldToCameraMatrix();

    ASSERT_TRUE(camera.StandaloneRenderToCubemap(cube, 63, nullptr, nullptr));
    ASSERT_EQ(6u, s_Renders.size());
    for (const FaceRender& render : s_Renders)
    {
        EXPECT_EQ(1, render.renderingPath) << "faces render forward";
        EXPECT_EQ(4, render.targetAntiAliasing) << "the work texture takes the cube's anti-aliasing";
    }
    // The stored path is still 2; the forward path applied to the face renders alone.
    EXPECT_EQ(2, camera.GetRenderingPath());
    EXPECT_FLOAT_EQ(40.0f, camera.GetFov());
    EXPECT_TRUE(camera.GetImplicitAspect());
    EXPECT_FLOAT_EQ(implicitAspect, camera.GetAspect());
    EXPECT_EQ(targetID, camera.GetTargetTextureID());
    EXPECT_TRUE(SameMatrix(viewBefore, camera.GetWorldToCameraMatrix())) << "the view follows the transform again";
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenTextures().size()) << "the work texture is back in the pool";
    EXPECT_FALSE(recorder.IsInsideFrame()) << "the frame it began is ended";
}

TEST_F(CameraCubemapTest, AnEmptyMaskRendersNothingButStillUploadsACubemap)
{
    Camera& camera = NewCamera();
    Cubemap* cubemap = NewCubemap(16, kTexFormatARGB32, true);
    // Set to another value first, so the 1 expected below must have been written by the call.
    cubemap->SetStoredColorSpaceNoDirtyNoApply((TextureColorSpace)0);
    // An empty mask counts as success, and the steps that follow the face loop still run for a
    // cubemap.
    ASSERT_TRUE(camera.StandaloneRenderToCubemap(cubemap, 0, nullptr, nullptr));
    EXPECT_TRUE(s_Renders.empty());
    EXPECT_EQ(1, (int)cubemap->GetStoredColorSpace());
    EXPECT_TRUE(cubemap->IsUploaded()) << "the cubemap's pixel data went to the device";
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenTextures().size());
}
