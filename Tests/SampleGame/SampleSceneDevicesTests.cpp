#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Tests/SampleGame/SampleSceneDevices.h"

// The sample's small scene (Tests/SampleGame/SampleSceneDevices.h), seen from
// two views, drawn in one process by the Metal device on the stand-in's
// rasteriser and by the GL core device on Mesa's llvmpipe: the two pictures
// agree, and each shows the scene.

using namespace SampleScene;

namespace
{
// The back buffer's size in batch mode, and the off-screen frame's of the benchmark.
const int kWidth = 640;
const int kHeight = 480;
const int kOffScreenWidth = 1280;
const int kOffScreenHeight = 960;
// Levels per channel within which two pixels agree, and the share of the
// pixels that must agree: edge pixels may rasterise differently, the shading
// formulas are the same.
const int kLevels = 8;
const double kAgreeing = 0.99;
// No pixel further off than this: the two devices shade alike, so a picture
// shifted by a pixel or missing an object (whose edges differ by far more)
// does not agree, however few its pixels.
const int kWorstLevels = 32;

/// The pixel (x from the left, y from the bottom) of a width x height frame at which a world point is drawn.
Vector3f WindowPosition(const SceneSetup& setup, const Vector3f& point, int width, int height)
{
    Matrix4x4f viewProjection;
    const Matrix4x4f view = setup.View(), projection = setup.Projection((float)width / (float)height);
    MultiplyMatrices4x4(&projection, &view, &viewProjection);
    const Vector3f clip = viewProjection.MultiplyPoint3(point);
    const float w = viewProjection[3] * point.x + viewProjection[7] * point.y + viewProjection[11] * point.z + viewProjection[15];
    return Vector3f((clip.x / w + 1.0f) * 0.5f * width, (clip.y / w + 1.0f) * 0.5f * height, 0.0f);
}

/// An RGBA picture, bottom row first.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* At(int x, int y) const { return rgba.data() + 4 * ((size_t)y * width + (size_t)x); }
    std::vector<int> Pixel(int x, int y) const { return std::vector<int>(At(x, y), At(x, y) + 4); }
};

/// The share of the pixels whose every channel is within levels of the other
/// picture's, and the largest difference of any channel.
struct Agreement
{
    double share = 0.0;
    int largest = 0;
};

Agreement Compare(const Picture& a, const Picture& b, int levels = kLevels)
{
    Agreement agreement;
    size_t agreeing = 0;
    const size_t pixels = std::min(a.rgba.size(), b.rgba.size()) / 4;
    for (size_t i = 0; i < pixels; ++i)
    {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs((int)a.rgba[4 * i + c] - (int)b.rgba[4 * i + c]));
        agreeing += worst <= levels ? 1 : 0;
        agreement.largest = std::max(agreement.largest, worst);
    }
    agreement.share = (double)agreeing / (double)pixels;
    return agreement;
}

/// Whether two pictures agree: the share within kLevels and no pixel beyond kWorstLevels.
::testing::AssertionResult Agree(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return ::testing::AssertionFailure() << "sizes " << a.width << "x" << a.height << " and " << b.width << "x" << b.height;
    const Agreement agreement = Compare(a, b);
    if (agreement.share >= kAgreeing && agreement.largest <= kWorstLevels)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << agreement.share * 100.0 << " % of the pixels within " << kLevels
                                         << " levels, largest difference " << agreement.largest;
}

/// The picture moved right by one pixel, its first column kept.
Picture ShiftedRight(const Picture& picture)
{
    Picture shifted = picture;
    for (int y = 0; y < picture.height; ++y)
        for (int x = picture.width - 1; x > 0; --x)
            std::memcpy(shifted.rgba.data() + 4 * ((size_t)y * picture.width + x), picture.At(x - 1, y), 4);
    return shifted;
}

int Level(float value)
{
    return (int)std::lround(std::min(std::max(value, 0.0f), 1.0f) * 255.0f);
}

std::vector<int> Opaque(const ColorRGBAf& color)
{
    return {Level(color.r), Level(color.g), Level(color.b), 255};
}

/// The fixture's diffuse formula for a lit colour under the setup's light.
std::vector<int> Lambert(const SceneSetup& setup, const ColorRGBAf& color, const Vector3f& normal)
{
    const Vector3f l = setup.towardsSun;
    const float d = std::max(0.0f, normal.x * l.x + normal.y * l.y + normal.z * l.z);
    return {Level(color.r * setup.lightColor.r * d), Level(color.g * setup.lightColor.g * d),
            Level(color.b * setup.lightColor.b * d), 255};
}

class SampleSceneDevicesTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        GameObjectTest::SetUp();
        DeviceScene::PrepareSystems();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        m_Scene.Stop();
        SetActiveColorSpaceForTests(kUninitializedColorSpace);
        GameObjectTest::TearDown();
    }

    /// The scene drawn by a new device of renderer into its back buffer, or
    /// off-screen at the benchmark's size, read back through it; the device
    /// is then released.
    Picture DrawOn(GfxDeviceRenderer renderer, const SceneSetup& setup, bool offScreen = false)
    {
        SceneLog log;
        Picture picture;
        if (!m_Scene.Start(renderer))
        {
            ADD_FAILURE() << GetGfxDeviceTypeName(renderer) << " did not start";
            return picture;
        }
        std::printf("%s: %s\n", GetGfxDeviceTypeName(renderer), GetGraphicsCaps().rendererString.c_str());
        FrameTarget target = offScreen ? m_Scene.CreateTarget(kOffScreenWidth, kOffScreenHeight)
                                       : m_Scene.BackBuffer(kWidth, kHeight);
        const std::string undrawn = m_Scene.DrawFrame(setup, target);
        EXPECT_EQ(undrawn, "") << "shaders whose pass found no program";
        picture.width = target.width;
        picture.height = target.height;
        picture.rgba.assign((size_t)4 * target.width * target.height, 0);
        ImageReference image(target.width, target.height, 4 * target.width, kTexFormatRGBA32, picture.rgba.data());
        EXPECT_TRUE(m_Scene.Read(image, 0, 0, target.width, target.height));
        m_Scene.EndFrame();
        if (offScreen)
            m_Scene.DestroyTarget(target);
        m_Scene.Present();
        EXPECT_EQ(m_Scene.Stop(), 0u) << "the stand-in's validation errors";
        EXPECT_EQ(log.Problems(), "") << "on " << GetGfxDeviceTypeName(renderer);
        return picture;
    }

    /// Pixels a wrong frame would not show: the clear colour above the ground,
    /// the lit ground, the unlit ball's centre.
    static void ExpectTheScene(const Picture& picture, const SceneSetup& setup, const char* device)
    {
        SCOPED_TRACE(device);
        const int width = picture.width, height = picture.height;
        ASSERT_EQ(picture.rgba.size(), (size_t)4 * width * height);
        ASSERT_GT(width, 0);
        const SceneObject ball = SceneObjects().back();
        const Vector3f ballAt = WindowPosition(setup, ball.position, width, height);
        const struct
        {
            const char* what;
            int x, y;
            std::vector<int> expected;
            int tolerance;
        } checks[] = {
            {"the sky above the ground", 2, height - 3, Opaque(kClearColor), 1},
            {"the ground below the camera", width / 2, 4, Lambert(setup, kGroundColor, Vector3f(0.0f, 1.0f, 0.0f)), 2},
            {"the ball's centre", (int)ballAt.x, (int)ballAt.y, Opaque(kBallColor), 1},
        };
        for (const auto& check : checks)
        {
            const std::vector<int> pixel = picture.Pixel(check.x, check.y);
            for (size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(pixel[c], check.expected[c], check.tolerance) << check.what << ", channel " << c;
        }
    }

    DeviceScene m_Scene;
};
} // namespace

TEST_F(SampleSceneDevicesTest, MetalOnTheStandInAndGLCoreOnLlvmpipeDrawTheSamePicture)
{
    for (const SceneSetup& setup : SceneSetups())
    {
        SCOPED_TRACE(setup.name);
        const Picture gl = DrawOn(kGfxRendererOpenGLCore, setup);
        const Picture metal = DrawOn(kGfxRendererMetal, setup);
        ASSERT_FALSE(HasFailure());
        ExpectTheScene(gl, setup, "GL core");
        ExpectTheScene(metal, setup, "Metal");
        const Agreement agreement = Compare(metal, gl, kLevels);
        std::printf("%s: %.4f %% of the Metal picture's pixels within %d levels of the GL core one's, largest difference %d\n",
                    setup.name, agreement.share * 100.0, kLevels, agreement.largest);
        RecordProperty(std::string("agreeing share, ") + setup.name, std::to_string(agreement.share));
        EXPECT_TRUE(Agree(metal, gl));
    }
}

// The benchmark's frame: drawn off-screen at 1280 x 960 on both devices, the
// same picture, showing the scene.
TEST_F(SampleSceneDevicesTest, OffScreenFramesOfTheBenchmarkSizeAgreeToo)
{
    const SceneSetup setup = SceneSetups().front();
    const Picture gl = DrawOn(kGfxRendererOpenGLCore, setup, true);
    const Picture metal = DrawOn(kGfxRendererMetal, setup, true);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(gl.width, kOffScreenWidth);
    ASSERT_EQ(metal.height, kOffScreenHeight);
    ExpectTheScene(gl, setup, "GL core");
    ExpectTheScene(metal, setup, "Metal");
    const Agreement agreement = Compare(metal, gl, kLevels);
    std::printf("off-screen: %.4f %% of the Metal picture's pixels within %d levels of the GL core one's, largest difference %d\n",
                agreement.share * 100.0, kLevels, agreement.largest);
    EXPECT_TRUE(Agree(metal, gl));
}

// The comparison itself: the GL core picture agrees with itself, but not
// shifted by one pixel nor with the ball painted over in the sky's colour,
// though most of their pixels are alike.
TEST_F(SampleSceneDevicesTest, AShiftedPictureOrAMissingObjectDoesNotAgree)
{
    const SceneSetup setup = SceneSetups().front();
    const Picture gl = DrawOn(kGfxRendererOpenGLCore, setup);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(Agree(gl, gl));

    const Picture shifted = ShiftedRight(gl);
    EXPECT_GE(Compare(shifted, gl).share, kAgreeing) << "the share alone lets a shift through";
    EXPECT_FALSE(Agree(shifted, gl));

    Picture missing = gl;
    const SceneObject ball = SceneObjects().back();
    const Vector3f at = WindowPosition(setup, ball.position, gl.width, gl.height);
    const std::vector<int> ballColour = Opaque(kBallColor);
    int painted = 0;
    for (int y = 0; y < gl.height; ++y)
        for (int x = 0; x < gl.width; ++x)
        {
            const int dx = x - (int)at.x, dy = y - (int)at.y;
            if (dx * dx + dy * dy > 60 * 60)
                continue;
            uint8_t* p = missing.rgba.data() + 4 * ((size_t)y * gl.width + x);
            bool ballPixel = true;
            for (int c = 0; c < 3; ++c)
                ballPixel = ballPixel && std::abs((int)p[c] - ballColour[(size_t)c]) <= 1;
            if (!ballPixel)
                continue;
            const std::vector<int> sky = Opaque(kClearColor);
            for (int c = 0; c < 3; ++c)
                p[c] = (uint8_t)sky[(size_t)c];
            ++painted;
        }
    ASSERT_GT(painted, 0) << "the ball shows";
    EXPECT_GE(Compare(missing, gl).share, kAgreeing) << "the share alone lets a missing ball through";
    EXPECT_FALSE(Agree(missing, gl));
}
