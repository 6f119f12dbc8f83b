/*
 * Renders two cubes along the deferred path with a real GL driver and checks the pixels of the
 * reflection buffer, first with the default reflection alone and then with one box probe. A
 * command buffer at camera event 22 calls ReadReflections, which copies the buffer into
 * m_Reflections while the frame is still running. That callback gets no user data, so it finds the
 * fixture through the static Current(); the test must set Current() and m_Camera before it
 * renders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Rendering/DeferredRenderLoop.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"

// Deferred reflections on llvmpipe: the reflection buffer after every probe is
// drawn, read from a plugin event at camera event 22.

namespace
{
// Width and height of the target. The read-back and the pixel lookup use the same number, so the
// camera's target has to be this size.
const int kSize = 64;

/// Pass 0 of a test reflections shader: the default reflection (an infinite box) writes red at a
/// quarter of its decode intensity everywhere; a probe writes green where the surface lies in its box.
const char* const kReflectionGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Object2World;\nuniform mat4 _WorldToCamera;\nuniform float _LightAsQuad;\nout vec3 ray;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
    "  vec3 view = (_WorldToCamera * (_Object2World * in_POSITION0)).xyz;\n"
    "  ray = mix(view, in_NORMAL0, _LightAsQuad); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D _CameraDepthTexture;\nuniform vec4 _ZBufferParams;\n"
    "uniform mat4 _CameraToWorld;\nuniform vec4 orvel_SpecCube0_HDR;\nuniform vec4 orvel_SpecCube0_BoxMin;\n"
    "uniform vec4 orvel_SpecCube0_BoxMax;\nin vec3 ray;\nout vec4 color;\n"
    "void main() {\n"
    "  if (isinf(orvel_SpecCube0_BoxMin.x)) { color = vec4(0.25 * orvel_SpecCube0_HDR.x, 0.0, 0.0, 1.0); return; }\n"
    "  vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraDepthTexture, 0));\n"
    "  float depth = texture(_CameraDepthTexture, uv).r;\n"
    "  vec3 view = ray * (1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w) / ray.z);\n"
    "  vec3 world = (_CameraToWorld * vec4(view, 1.0)).xyz;\n"
    "  if (any(lessThan(world, orvel_SpecCube0_BoxMin.xyz)) || any(greaterThan(world, orvel_SpecCube0_BoxMax.xyz)))\n"
    "    discard;\n"
    "  color = vec4(0.0, 0.5, 0.0, 1.0); }\n#endif\n";

// Sets up the shading, reflection, object and blit shaders for the GL device, and holds the pixels
// read from the last frame.
class DeferredReflectionLlvmpipeTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kSize);
        // StartDevice can skip or fail the test, and the steps below need its device. TearDown
        // checks m_Device for the same reason.
        if (IsSkipped() || HasFatalFailure())
            return;
        // These caches are global and may hold objects made on an earlier test's device.
        CleanupImageFilterGlobals(nullptr);
        CleanupLightMeshes(nullptr);
        DeferredPrivate::ResetMaterials();
        // The probe manager is global and may already exist from an earlier test, so it is created
        // at most once here.
        if (GetReflectionProbes() == nullptr)
            ReflectionProbes::InitializeClass();
        m_Settings = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, m_Settings);
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading).m_Shader = MakeShaderFromBlob(
            DeferredShaders::DeferredShadingText(), ShaderTests::MakeShaderBlob(DeferredShaders::DeferredShadingPrograms()));
        BuiltinShaderSettings& reflections = m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections);
        // Mode 1 makes the loop use the shader given here.
        reflections.m_Mode = 1;
        // This shader has a single pass, which fills the reflection buffer. The step that adds the
        // buffer to the lights needs a second pass and so is left out; the test reads the buffer
        // itself and does not need it. Its blend factors come from the material properties
        // _SrcBlend and _DstBlend.
        reflections.m_Shader = MakeShaderFromBlob(
            "Shader \"Hidden/Internal-DeferredReflections\" {\nSubShader {\n" +
                DeferredShaders::Pass("ZWrite Off Blend [_SrcBlend] [_DstBlend]", 0) + "}\nFallback Off\n}\n",
            ShaderTests::MakeShaderBlob({ DeferredShaders::Program(kReflectionGLSL) }));
        m_Lambert = MakeShaderFromBlob(DeferredShaders::LambertText(),
                                       ShaderTests::MakeShaderBlob(DeferredShaders::LambertPrograms()));
        // The blit shader has no slot in the graphics settings and is registered with the script
        // mapper instead.
        GetScriptMapper().AddShader(*MakeShaderFromBlob(
            DeferredShaders::BlitCopyText(), ShaderTests::MakeShaderBlob(DeferredShaders::BlitCopyPrograms())));
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The probes leave the global manager before the base class tears down the scene they
            // belong to.
            for (ReflectionProbe* probe : m_Probes)
                GetReflectionProbes()->RemoveProbe(probe);
            DeferredPrivate::ResetMaterials();
            CleanupLightMeshes(nullptr); // made on this test's device
            SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
            CleanupImageFilterGlobals(nullptr);
        }
        LlvmpipeRenderTest::TearDown();
    }

    // A function-local static, so the plugin callback, which receives just an int, can reach the
    // running test.
    static DeferredReflectionLlvmpipeTest*& Current()
    {
        static DeferredReflectionLlvmpipeTest* test = nullptr;
        return test;
    }
    /// Reads the whole reflection buffer once the probes are drawn.
    static void ReadReflections(int)
    {
        DeferredReflectionLlvmpipeTest& test = *Current();
        RenderTexture* buffer =
            GetRenderLoopTempBuffer(&test.m_Camera->GetRenderLoop(), (BuiltinRenderTextureType)kDeferredTempReflections);
        // Without the buffer m_Reflections keeps its old contents. In the first frame that is an
        // empty vector, which the size check in the test reports.
        if (buffer == nullptr)
            return;
        RenderTexture::SetActive(buffer, 0, (CubemapFace)-1, 0);
        // Four bytes a pixel: 64 * 64 * 4 = 16384 bytes, in rows of 256.
        test.m_Reflections.assign(kSize * kSize * 4, 0);
        ImageReference image(kSize, kSize, kSize * 4, (TextureFormat)4, test.m_Reflections.data());
        test.m_Device->ReadbackImage(image, 0, 0, kSize, kSize, 0, 0);
    }
    /// Whether (x, y) holds expected within 1 on every channel (the buffer may have 10-bit channels).
    bool Near(const std::vector<int>& expected, int x, int y) const
    {
        const std::vector<int> actual = At(x, y);
        // Alpha is left out: At returns red, green and blue.
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(actual[c] - expected[c]) > 1)
                return false;
        return true;
    }
    std::vector<int> At(int x, int y) const
    {
        // Pixel (2, 2) starts at byte (2 * 64 + 2) * 4 = 520. The caller must have a full reading;
        // there is no bounds check.
        const size_t at = (size_t)((y * kSize + x) * 4);
        return { m_Reflections[at], m_Reflections[at + 1], m_Reflections[at + 2] };
    }

    GraphicsSettings* m_Settings = nullptr;
    Shader* m_Lambert = nullptr;
    Camera* m_Camera = nullptr;
    // Probes registered with the manager, kept so that TearDown can take them out again.
    std::vector<ReflectionProbe*> m_Probes;
    std::vector<uint8_t> m_Reflections;
};

// Renders the same scene twice with one camera and one command buffer. The second reading
// overwrites the first, so each group of checks has to follow its own RenderFrame.
TEST_F(DeferredReflectionLlvmpipeTest, TheDefaultCoversEveryPixelAndAProbeOnlyItsBox)
{
    Mesh* cube = NewObject<Mesh>(43);
    FixtureShaders::FillCube(*cube);
    // The cubes reach 0.5 from their centres, so this one spans x from -1.2 to -0.2 and the next
    // one from 0.3 to 1.3. The gap between them leaves room for the edge of the probe's box.
    AddMeshObject(cube, MakeColorMaterial(m_Lambert, ColorRGBAf(0.6f, 0.4f, 0.3f, 1)), Vector3f(-0.7f, 0.0f, 4.0f));
    AddMeshObject(cube, MakeColorMaterial(m_Lambert, ColorRGBAf(0.3f, 0.5f, 0.6f, 1)), Vector3f(0.8f, 0.0f, 4.0f));
    Camera& camera = NewCamera();
    RenderIntoNewTarget(camera, kSize);
    camera.SetRenderingPath(kRenderPathDeferred);
    m_Camera = &camera;
    Current() = this;
    RenderingCommandBuffer* buffer = new (kMemRenderer, 16, __FILE__, __LINE__) RenderingCommandBuffer();
    buffer->AddIssuePluginEvent(&DeferredReflectionLlvmpipeTest::ReadReflections, 22);
    camera.GetRenderEventsContext().AddCommandBuffer(22, buffer);
    // Gives up the creator's reference; the camera's event context keeps the buffer for both
    // frames.
    buffer->Release();

    RenderFrame();
    ASSERT_EQ((size_t)(kSize * kSize * 4), m_Reflections.size());
    // Samples 2, 7, ... 57 on both axes, 12 * 12 = 144 pixels over cubes and background alike. The
    // shader writes a quarter of the decode intensity, here 1: 0.25 * 255 = 63.75, read as 64.
    for (int y = 2; y < kSize - 2; y += 5)
        for (int x = 2; x < kSize - 2; x += 5)
            ASSERT_TRUE(Near({ 64, 0, 0 }, x, y)) << x << ", " << y << ": the default everywhere";

    // A box around the camera and the left cube only.
    Orvel::GameObject& go = NewGameObject("Probe", false);
    go.GetComponentTransform().SetPosition(Vector3f(-1.5f, 0.0f, 2.0f));
    ReflectionProbe& probe = *static_cast<ReflectionProbe*>(
        AddComponentUnchecked(go, ClassTraits_ReflectionProbe::kClassID, nullptr, nullptr));
    // Full sizes, not half extents. Around (-1.5, 0, 2) the box spans x from -3.05 to 0.05 and z
    // from -1 to 5, so it holds the whole left cube and none of the right one, which begins at x =
    // 0.3.
    probe.SetBoxSize(Vector3f(3.1f, 4.0f, 6.0f));
    // No blend zone, so the result changes sharply at the box.
    probe.SetBlendDistance(0.0f);
    m_Probes.push_back(&probe);
    GetReflectionProbes()->AddProbe(&probe);
    RenderFrame();
    // The middle of each cube's front face, at z = 4 - 0.5 = 3.5. The viewport result runs from 0
    // to 1 and is scaled by kSize to a pixel.
    const Vector3f left = camera.WorldToViewportPoint(Vector3f(-0.7f, 0.0f, 3.5f));
    const Vector3f right = camera.WorldToViewportPoint(Vector3f(0.8f, 0.0f, 3.5f));
    // The probe writes 0.5 green, about 128 of 255. Red must be 0: the probe replaces the default
    // there and is not added to it.
    EXPECT_TRUE(Near({ 0, 128, 0 }, (int)(left.x * kSize), (int)(left.y * kSize))) << "inside the box";
    EXPECT_TRUE(Near({ 64, 0, 0 }, (int)(right.x * kSize), (int)(right.y * kSize))) << "outside it";
    EXPECT_TRUE(Near({ 64, 0, 0 }, 2, 2)) << "the background is beyond the box";
}
}
