// The split device's first frame in a process on the GL core device over
// Mesa's software rasteriser: before anything has borrowed a temporary render
// texture the pool does not exist yet, and the eyes still get their textures,
// so the first composed picture equals the second.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/VR/VRDevices.h"

namespace
{
const int kFirstFrameSize = 64;

class SplitDeviceFirstFrameGLTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kFirstFrameSize);
        if (IsSkipped() || HasFatalFailure())
            return;
        CleanupImageFilterGlobals(nullptr);
        GetScriptMapper().AddShader(*MakeShaderFromBlob(
            DeferredShaders::BlitCopyText(), ShaderTests::MakeShaderBlob(DeferredShaders::BlitCopyPrograms())));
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

    /// One split frame, then the composed back buffer, four bytes a pixel.
    std::vector<uint8_t> ComposedFrame()
    {
        m_Split.BeginFrame();
        RenderFrame();
        const bool eyesTaken = m_Split.GetEyeTexture(0) != nullptr && m_Split.GetEyeTexture(1) != nullptr;
        EXPECT_TRUE(eyesTaken) << "both eyes render into their own textures";
        m_Split.EndFrame();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
        std::vector<uint8_t> pixels((size_t)kFirstFrameSize * kFirstFrameSize * 4);
        ImageReference image(kFirstFrameSize, kFirstFrameSize, kFirstFrameSize * 4, (TextureFormat)4, pixels.data());
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, kFirstFrameSize, kFirstFrameSize, 0, 0));
        return pixels;
    }

    VRDeviceSplit m_Split;
};
} // namespace

TEST_F(SplitDeviceFirstFrameGLTest, FirstComposedFrameEqualsTheSecond)
{
    Shader* unlit = MakeShaderFromBlob(FixtureShaders::UnlitShaderText("Test/Unlit"),
                                       FixtureShaders::GLSLBlob(FixtureShaders::kUnlitGLSL));
    Camera& camera = NewCamera();
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.SetFov(60.0f);
    camera.SetNear(0.1f);
    camera.SetStereoSeparation(0.0f); // the eyes' culling is not what this test is about
    camera.SetTargetEye(3);
    Mesh* box = NewObject<Mesh>(43);
    FixtureShaders::FillCube(*box);
    MeshRenderer& renderer = AddMeshObject(box, MakeColorMaterial(unlit, ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 2));
    renderer.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(0.3f, 1.2f, 0.3f));

    // As in a fresh process: no temporary render texture was ever borrowed.
    RenderBufferManager::CleanupRenderBufferManager();
    const std::vector<uint8_t> first = ComposedFrame();
    const std::vector<uint8_t> second = ComposedFrame();
    // The bar shows in both halves (one picture per eye) on the middle row.
    const int row = kFirstFrameSize / 2;
    for (int half = 0; half < 2; ++half)
    {
        int white = 0;
        for (int x = half * kFirstFrameSize / 2; x < (half + 1) * kFirstFrameSize / 2; ++x)
            white += second[((size_t)row * kFirstFrameSize + x) * 4] > 200;
        EXPECT_GT(white, 0) << "half " << half;
    }
    EXPECT_TRUE(first == second);
}
