// The split device on the GL core device over Mesa's software rasteriser: a
// stereo camera before a thin white bar renders each eye into its own
// texture, and the end of the frame composes eye 0 into the left half and eye
// 1 into the right half of the back buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/VR/VRDevices.h"

namespace
{
const int kSplitGLSize = 64;
const float kBarDistance = 2.0f;

/// The split device whose eye textures can be marked as top-down targets
/// just before the frame's composition.
class MarkingSplitDevice : public VRDeviceSplit
{
public:
    void EndFrame() override
    {
        if (markTopDown)
        {
            for (int eye = 0; eye < 2; ++eye)
            {
                if (RenderTexture* texture = GetEyeTexture(eye))
                    texture->CorrectVerticalTexelSize(false);
            }
        }
        VRDeviceSplit::EndFrame();
    }
    bool markTopDown = false;
};

/// A white run of a row: its first and last columns.
struct WhiteRun
{
    int first;
    int last;
    float Centre() const { return (first + last) * 0.5f; }
};

class SplitDeviceGLTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSplitGLSize);
        if (IsSkipped() || HasFatalFailure())
            return;
        CleanupImageFilterGlobals(nullptr);
        GetScriptMapper().AddShader(*MakeShaderFromBlob(
            DeferredShaders::BlitCopyText(), ShaderTests::MakeShaderBlob(DeferredShaders::BlitCopyPrograms())));
        m_Unlit = MakeShaderFromBlob(FixtureShaders::UnlitShaderText("Test/Unlit"),
                                     FixtureShaders::GLSLBlob(FixtureShaders::kUnlitGLSL));
        SetIVRDevice(&m_Split);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            SetIVRDevice(nullptr);
            CleanupImageFilterGlobals(nullptr);
        }
        LlvmpipeRenderTest::TearDown();
    }

    /// A white box of the given size centred at position.
    void AddBox(const Vector3f& position, const Vector3f& size)
    {
        Mesh* box = NewObject<Mesh>(43);
        FixtureShaders::FillCube(*box);
        MeshRenderer& renderer = AddMeshObject(box, MakeColorMaterial(m_Unlit, ColorRGBAf(1, 1, 1, 1)), position);
        renderer.GetGameObject().GetComponentTransform().SetLocalScale(size);
    }

    /// A camera at the origin looking along +z into the back buffer, both eyes targeted.
    Camera& StereoCamera(float separation)
    {
        Camera& camera = NewCamera();
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetFov(60.0f);
        camera.SetNear(0.1f);
        camera.SetStereoSeparation(separation);
        camera.SetTargetEye(3);
        // One frame over an empty scene first: the pictures checked are of a
        // camera that has rendered before (a fresh process's very first
        // camera frame on this device is not what these tests are about).
        SplitFrame();
        return camera;
    }

    /// The split device's frame: begin, the cameras, the composition.
    void SplitFrame()
    {
        m_Split.BeginFrame();
        RenderFrame();
        m_Split.EndFrame();
    }

    /// The back buffer's rows, bottom first, four bytes a pixel.
    std::vector<uint8_t> BackBuffer()
    {
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        std::vector<uint8_t> pixels((size_t)kSplitGLSize * kSplitGLSize * 4);
        ImageReference image(kSplitGLSize, kSplitGLSize, kSplitGLSize * 4, (TextureFormat)4, pixels.data());
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, kSplitGLSize, kSplitGLSize, 0, 0));
        return pixels;
    }
    static bool White(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = &pixels[((size_t)y * kSplitGLSize + x) * 4];
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
    static std::vector<WhiteRun> WhiteRuns(const std::vector<uint8_t>& pixels, int row)
    {
        std::vector<WhiteRun> runs;
        for (int x = 0; x < kSplitGLSize; ++x)
        {
            if (!White(pixels, x, row))
                continue;
            if (!runs.empty() && runs.back().last == x - 1)
                runs.back().last = x;
            else
                runs.push_back({x, x});
        }
        return runs;
    }
    static std::vector<int> WhiteRows(const std::vector<uint8_t>& pixels, int first, int last)
    {
        std::vector<int> rows;
        for (int y = 0; y < kSplitGLSize; ++y)
        {
            for (int x = first; x < last; ++x)
            {
                if (White(pixels, x, y))
                {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }
    static std::string Describe(const std::vector<WhiteRun>& runs)
    {
        std::string text;
        for (const WhiteRun& run : runs)
            text += "[" + std::to_string(run.first) + ", " + std::to_string(run.last) + "] ";
        return text;
    }

    /// The column of the composed back buffer where eye's matrices put a point:
    /// the eye's picture squeezed into its half.
    float ComposedColumn(int eye, int sourceEye, const Vector3f& point) const
    {
        const Matrix4x4f view = m_Split.GetViewMatrix(sourceEye);
        const Matrix4x4f projection = m_Split.GetProjectionMatrix(sourceEye);
        const Vector3f inView = view.MultiplyPoint3(point);
        float clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = projection.Get(row, 0) * inView.x + projection.Get(row, 1) * inView.y +
                        projection.Get(row, 2) * inView.z + projection.Get(row, 3);
        const float half = kSplitGLSize * 0.5f;
        return eye * half + (clip[0] / clip[3] * 0.5f + 0.5f) * half - 0.5f;
    }

    MarkingSplitDevice m_Split;
    Shader* m_Unlit = nullptr;
};

TEST_F(SplitDeviceGLTest, EachEyeIsComposedIntoItsOwnHalfWhereItsMatricesPutTheBar)
{
    Camera& camera = StereoCamera(1.0f);
    AddBox(Vector3f(0, 0, kBarDistance), Vector3f(0.3f, 1.2f, 0.3f));
    SplitFrame();
    const std::vector<uint8_t> pixels = BackBuffer();
    const std::vector<WhiteRun> runs = WhiteRuns(pixels, kSplitGLSize / 2);
    ASSERT_EQ(2u, runs.size()) << Describe(runs);
    const Vector3f bar(0, 0, kBarDistance);
    // With a separation of 1 the eyes see the bar a quarter of a half apart.
    EXPECT_GT(std::fabs(runs[0].Centre() - (runs[1].Centre() - kSplitGLSize * 0.5f)), 4.0f) << Describe(runs);
    for (int eye = 0; eye < 2; ++eye)
    {
        EXPECT_NEAR(ComposedColumn(eye, eye, bar), runs[(size_t)eye].Centre(), 1.5) << "eye " << eye;
        EXPECT_EQ(eye == 0, runs[(size_t)eye].last < kSplitGLSize / 2) << "eye " << eye << ": " << Describe(runs);
    }
    EXPECT_EQ(WhiteRows(pixels, 0, kSplitGLSize / 2), WhiteRows(pixels, kSplitGLSize / 2, kSplitGLSize));
    EXPECT_FALSE(WhiteRows(pixels, 0, kSplitGLSize / 2).empty());
    // The camera's own target and projection are back after the stereo render.
    EXPECT_EQ(nullptr, camera.GetTargetTexture());
    EXPECT_EQ(nullptr, m_Split.GetEyeTexture(0)) << "the eye textures go back at the frame's end";
}

TEST_F(SplitDeviceGLTest, TopDownEyeTexturesAreComposedTheRightWayUp)
{
    StereoCamera(0.0f);
    // A box in the upper half of the view only.
    AddBox(Vector3f(0, 0.6f, kBarDistance), Vector3f(0.3f, 0.5f, 0.3f));
    const struct
    {
        bool topDown;
        bool upperHalf;
    } cases[] = {{false, true}, {true, false}};
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedNoFlip = caps.renderTargetsNeedNoFlip;
    caps.renderTargetsNeedNoFlip = false;
    for (const auto& c : cases)
    {
        m_Split.markTopDown = c.topDown;
        SplitFrame();
        const std::vector<int> rows = WhiteRows(BackBuffer(), 0, kSplitGLSize);
        ASSERT_FALSE(rows.empty()) << "top-down " << c.topDown;
        // A target marked top-down holds its rows the other way: the composition
        // reads it upside down, so that a truly top-down picture shows upright.
        EXPECT_EQ(c.upperHalf, rows.front() >= kSplitGLSize / 2) << "top-down " << c.topDown << ": rows from "
                                                                 << rows.front() << " to " << rows.back();
        EXPECT_EQ(c.upperHalf, rows.back() >= kSplitGLSize / 2) << "top-down " << c.topDown;
    }
    caps.renderTargetsNeedNoFlip = savedNoFlip;
}

TEST_F(SplitDeviceGLTest, MirrorModeShowsEyeZeroInBothHalves)
{
    Camera& camera = StereoCamera(1.0f);
    camera.SetStereoMirrorMode(true);
    AddBox(Vector3f(0, 0, kBarDistance), Vector3f(0.3f, 1.2f, 0.3f));
    SplitFrame();
    const std::vector<WhiteRun> runs = WhiteRuns(BackBuffer(), kSplitGLSize / 2);
    ASSERT_EQ(2u, runs.size()) << Describe(runs);
    const Vector3f bar(0, 0, kBarDistance);
    for (int half = 0; half < 2; ++half)
        EXPECT_NEAR(ComposedColumn(half, 0, bar), runs[(size_t)half].Centre(), 1.5) << "half " << half;
}

TEST_F(SplitDeviceGLTest, ADisabledDeviceLeavesTheCameraInMonoOverTheWholeWindow)
{
    StereoCamera(1.0f);
    AddBox(Vector3f(0, 0, kBarDistance), Vector3f(0.3f, 1.2f, 0.3f));
    SplitFrame();
    const std::vector<WhiteRun> stereo = WhiteRuns(BackBuffer(), kSplitGLSize / 2);
    ASSERT_EQ(2u, stereo.size()) << Describe(stereo);

    m_Split.SetEnabled(false);
    ASSERT_FALSE(m_Split.GetActive());
    SplitFrame();
    const std::vector<WhiteRun> mono = WhiteRuns(BackBuffer(), kSplitGLSize / 2);
    ASSERT_EQ(1u, mono.size()) << Describe(mono);
    EXPECT_NEAR((kSplitGLSize - 1) * 0.5f, mono[0].Centre(), 1.0f);
    // The whole window's picture: twice as wide as an eye's squeezed one.
    const int eyeWidth = stereo[0].last - stereo[0].first + 1;
    EXPECT_NEAR(2 * eyeWidth, mono[0].last - mono[0].first + 1, 2);
}
}
