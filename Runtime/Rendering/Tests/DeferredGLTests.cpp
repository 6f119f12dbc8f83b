/*
 * Renders one small scene through the forward, deferred shading and pre-pass loops and compares
 * the frames read back from the GPU. The fixture installs fresh graphics settings and shaders on
 * the started device. A test builds a scene, picks the camera's path, and calls Frame for the
 * pixels. Image likeness alone can't show which loop ran, so probes hooked into the camera's
 * events look at the loop's own buffers during the frame. The scene and its render target must
 * exist before Frame, and the probe has to be armed before the frame it is to observe.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Rendering/DeferredRenderLoop.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/PrePassRenderLoop.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Rendering/Tests/DeferredPathProbe.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"

// The deferred shading and pre-pass paths end to end on the GL core device over
// Mesa's software rasteriser, against the forward path with the same lighting model.

namespace
{
// Side of the square frame in pixels. The fixed probe positions in the tests, such as (20, 32) and
// (44, 36), are tied to this size and to the cube positions.
const int kDeferredFrameSize = 64;

class DeferredLlvmpipeTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kDeferredFrameSize);
        // A skipped or failed start leaves the members below null, so nothing after this may run.
        // TearDown still runs and checks m_Device for that case.
        if (IsSkipped() || HasFatalFailure())
            return;
        // These caches are static and outlive a fixture, so they are emptied before this test's
        // device fills them.
        CleanupImageFilterGlobals(nullptr);
        CleanupLightMeshes(nullptr);
        DeferredPrivate::ResetMaterials();
        CleanupPrepassRenderLoop(nullptr);
        // Reset comes before the shader slots are filled, so that it cannot overwrite them.
        m_Settings = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, m_Settings);
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading).m_Shader =
            MakeShader(DeferredShaders::DeferredShadingText(), DeferredShaders::DeferredShadingPrograms());
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting).m_Shader =
            MakeShader(DeferredShaders::PrePassLightingText(), DeferredShaders::PrePassLightingPrograms());
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode = 0;
        // Made after StartDevice on purpose: which passes survive parsing depends on the
        // capabilities that the device start derives.
        m_Lambert = MakeShader(DeferredShaders::LambertText(), DeferredShaders::LambertPrograms());
        // The camera's intermediate target reaches its target texture through the copy blit.
        GetScriptMapper().AddShader(*MakeShader(DeferredShaders::BlitCopyText(), DeferredShaders::BlitCopyPrograms()));
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The cleanup comes before the base TearDown because it drops objects that were made
            // on the device.
            DeferredPrivate::ResetMaterials();
            CleanupLightMeshes(nullptr); // made on this test's device
            CleanupPrepassRenderLoop(nullptr);
            SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
            CleanupImageFilterGlobals(nullptr);
        }
        LlvmpipeRenderTest::TearDown();
    }

    // Packs the compiled programs into a blob beside the text. A pass in the text names its
    // program by index, so the order of the programs matters.
    Shader* MakeShader(const std::string& text, const std::vector<std::vector<uint8_t> >& programs)
    {
        return MakeShaderFromBlob(text, ShaderTests::MakeShaderBlob(programs));
    }

    Light& NewLight(LightType type, const ColorRGBAf& color, const Vector3f& position)
    {
        Orvel::GameObject& go = NewGameObject("Light");
        go.GetComponentTransform().SetPosition(position);
        Light* light = static_cast<Light*>(AddComponentUnchecked(go, ClassTraits_Light::kClassID, nullptr, nullptr));
        light->SetType(type);
        light->SetColor(color);
        light->SetIntensity(1.0f);
        // Light data can be shared with other holders, so it is unshared before the write. Precalc
        // comes last, to work from the final type, colour, intensity and range.
        light->UnshareLightData();
        light->GetWritableLightData().m_Range = 10.0f;
        light->Precalc();
        return *light;
    }

    /// Two cubes under a tilted directional light and a point light near the camera.
    Camera& TwoCubeScene()
    {
        Mesh* cube = NewObject<Mesh>(43);
        FixtureShaders::FillCube(*cube);
        // A quaternion takes half the rotation angle: 20 degrees here turns each cube by 40
        // degrees, the left one about y and the right one about x. Several faces at different
        // angles to the lights then show in the frame.
        const float half = 20.0f * 3.14159265f / 180.0f;
        MeshRenderer& left = AddMeshObject(cube, MakeColorMaterial(m_Lambert, ColorRGBAf(0.6f, 0.4f, 0.3f, 1)),
                                           Vector3f(-0.7f, 0.0f, 4.0f));
        left.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
        MeshRenderer& right = AddMeshObject(cube, MakeColorMaterial(m_Lambert, ColorRGBAf(0.3f, 0.5f, 0.6f, 1)),
                                            Vector3f(0.8f, 0.3f, 5.0f));
        right.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
        // Kept so that a test can change this cube's material or layer after the scene is built.
        m_RightCube = &right;
        Light& sun = NewLight(kLightDirectional, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), Vector3f(0, 0, 0));
        const float tilt = 15.0f * 3.14159265f / 180.0f;
        // The two sine terms make the quaternion longer than one: 0.067 + 0.067 + 0.933 is about
        // 1.067 when squared and summed. Normalize brings it back to a pure rotation.
        sun.GetGameObject().GetComponentTransform().SetRotation(
            Normalize(Quaternionf(std::sin(tilt), std::sin(tilt), 0, std::cos(tilt))));
        m_Point = &NewLight(kLightPoint, ColorRGBAf(0.3f, 0.3f, 0.3f, 1), Vector3f(0.5f, 0.5f, 1.5f));
        Camera& camera = NewCamera();
        RenderIntoNewTarget(camera, kDeferredFrameSize);
        return camera;
    }

    // Renders one frame with the camera's current path and returns it as tightly packed rows of
    // four bytes per pixel, 64 x 64 x 4 = 16384 bytes. A failed readback is reported but does not
    // stop the test; the returned pixels are then not meaningful.
    std::vector<uint8_t> Frame()
    {
        // A sentinel in the target shows a frame that never reached it.
        RenderTexture::SetActive(m_Target, 0, (CubemapFace)-1, 0);
        GetGfxDevice().Clear(7, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
        RenderFrame();
        // Rendering may leave another target active, and the readback takes its pixels from the
        // active one.
        RenderTexture::SetActive(m_Target, 0, (CubemapFace)-1, 0);
        std::vector<uint8_t> pixels(kDeferredFrameSize * kDeferredFrameSize * 4);
        ImageReference image(kDeferredFrameSize, kDeferredFrameSize, kDeferredFrameSize * 4, (TextureFormat)4, pixels.data());
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, kDeferredFrameSize, kDeferredFrameSize, 0, 0));
        return pixels;
    }

    /// At least 99.5 % of the pixels within 2/255 on every channel, none beyond 8/255.
    static void ExpectSimilar(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const char* what)
    {
        // The loop indexes b by the size of a. An ASSERT leaves this helper only, and the calling
        // test goes on.
        ASSERT_EQ(a.size(), b.size());
        int close = 0, worst = 0, lit = 0;
        const int pixels = (int)a.size() / 4;
        for (int p = 0; p < pixels; ++p)
        {
            // A pixel counts by its worst colour channel; alpha is not compared.
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs((int)a[(size_t)(p * 4 + c)] - (int)b[(size_t)(p * 4 + c)]));
            close += difference <= 2 ? 1 : 0;
            worst = std::max(worst, difference);
            // Red alone decides here whether a pixel of the first image is lit, which suffices
            // because both cubes and both lights have a red part.
            lit += a[(size_t)(p * 4)] > 8 ? 1 : 0;
        }
        // Kept in integers: with 4096 pixels, close must reach 4076, so at most 20 pixels may
        // differ by more than 2.
        EXPECT_GE(close * 1000, pixels * 995) << what << ": " << pixels - close << " pixels differ by more than 2";
        EXPECT_LE(worst, 8) << what;
        // Two black images would also be alike, so more than 4096 / 20 = 204 lit pixels are
        // required.
        EXPECT_GT(lit, pixels / 20) << what << ": the cubes are in view and lit";
    }

    /// The last frame ran probe's path and drew every object through it: each
    /// pixel that forward lit was covered in that path's buffer.
    static void ExpectDrawnThroughThePath(const DeferredPathProbe& probe, const std::vector<uint8_t>& forward,
                                          const char* what)
    {
        // Checked before the buffer is read: without the event there is no captured coverage to
        // judge.
        ASSERT_EQ(1, probe.Events()) << what << ": the loop reached its objects once";
        ASSERT_TRUE(probe.HasBuffer()) << what;
        int lit = 0, uncovered = 0;
        for (int y = 0; y < kDeferredFrameSize; ++y)
            for (int x = 0; x < kDeferredFrameSize; ++x)
            {
                const size_t at = (size_t)((y * kDeferredFrameSize + x) * 4);
                // Dark pixels are left out, whether background or a face turned away from the
                // lights, because the forward image can't tell the two apart.
                if (std::max({ forward[at], forward[at + 1], forward[at + 2] }) <= 8)
                    continue;
                ++lit;
                uncovered += probe.Covered(x, y) ? 0 : 1;
            }
        // Without enough lit pixels, the zero uncovered count below would hold trivially.
        EXPECT_GT(lit, kDeferredFrameSize * kDeferredFrameSize / 20) << what;
        EXPECT_EQ(0, uncovered) << what << ": of " << lit << " lit pixels, " << uncovered
                                << " were drawn without the path's passes";
        // Coverage may exceed the lit count, since an object's dark pixels are covered but were
        // skipped above.
        EXPECT_GE(probe.CoveredPixels(), lit) << what;
    }

    // Widening to int lets callers add channels and take signed differences directly. The position
    // is not range checked.
    std::vector<int> PixelAt(const std::vector<uint8_t>& frame, int x, int y)
    {
        const size_t at = (size_t)((y * kDeferredFrameSize + x) * 4);
        return { frame[at], frame[at + 1], frame[at + 2], frame[at + 3] };
    }

    // The first two are set by SetUp. The light and the cube stay null until TwoCubeScene has run,
    // so a test must build that scene before using them.
    GraphicsSettings* m_Settings = nullptr;
    Shader* m_Lambert = nullptr;
    Light* m_Point = nullptr;
    MeshRenderer* m_RightCube = nullptr;
};

TEST_F(DeferredLlvmpipeTest, TheDeviceStartDerivesBothPathsSoTheShadersKeepTheirDeferredPasses)
{
    EXPECT_TRUE(GetGraphicsCaps().hasDeferredRenderLoop);
    EXPECT_TRUE(GetGraphicsCaps().hasPrePassRenderLoop);
    // Parsed in the set-up, after the device started: its deferred pass is kept.
    const Lumora::IntShader* parsed = m_Lambert->GetParsedShader();
    // These two asserts guard the dereference and the index below.
    ASSERT_NE(nullptr, parsed);
    ASSERT_EQ(1u, parsed->GetSubShaders().size());
    std::vector<int> lightModes;
    const Lumora::SubShader& sub = *parsed->GetSubShaders()[0];
    for (int p = 0; p < sub.GetValidPassCount(); ++p)
        lightModes.push_back(sub.GetPass(p)->GetLightMode());
    // The whole list is compared, so a dropped, added or reordered pass fails. A pass stripped at
    // parse time would leave the deferred or pre-pass loop nothing to draw the cubes with.
    EXPECT_EQ((std::vector<int>{ Lumora::kPassForwardBase, Lumora::kPassForwardAdd, Lumora::kPassDeferred,
                                 Lumora::kPassPrePassBase, Lumora::kPassPrePassFinal }),
              lightModes);
}

// The forward frame serves as the reference. For each other path the test first proves that the
// path was really taken, and only then compares images.
TEST_F(DeferredLlvmpipeTest, ForwardDeferredAndPrePassDrawTheSameImage)
{
    LogCapture log;
    Camera& camera = TwoCubeScene();
    ASSERT_NE(nullptr, m_Lambert->GetParsedShader()) << Joined(log);
    DeferredPathProbe probe(camera, *m_Device, kDeferredFrameSize);
    camera.SetRenderingPath(kRenderPathForward);
    // Armed for deferred while the forward path renders: a count of 0 here shows that the later
    // count of 1 comes from the path and not from the probe.
    probe.Expect(kRenderPathDeferred);
    const std::vector<uint8_t> forward = Frame();
    ASSERT_EQ(0, probe.Events()) << "the forward loop fires no deferred event";
    camera.SetRenderingPath(kRenderPathDeferred);
    // The camera may settle on another path than the one asked for. Without this check a fallback
    // to forward would compare forward with itself and pass.
    ASSERT_EQ(kRenderPathDeferred, camera.CalculateRenderingPath());
    probe.Expect(kRenderPathDeferred);
    const std::vector<uint8_t> deferred = Frame();
    ExpectDrawnThroughThePath(probe, forward, "deferred shading");
    camera.SetRenderingPath(kRenderPathPrePass);
    ASSERT_EQ(kRenderPathPrePass, camera.CalculateRenderingPath());
    probe.Expect(kRenderPathPrePass);
    const std::vector<uint8_t> prePass = Frame();
    ExpectDrawnThroughThePath(probe, forward, "pre-pass");
    ExpectSimilar(forward, deferred, "forward against deferred shading");
    ExpectSimilar(forward, prePass, "forward against pre-pass");
    // Not implied by the two comparisons above: each allows a difference of 8 from forward, so
    // together they would allow 16 between these two.
    ExpectSimilar(deferred, prePass, "deferred shading against pre-pass");
    // Pixel (2, 2) lies in a corner outside both cubes. Black here also shows that the magenta
    // sentinel of Frame was overwritten.
    EXPECT_EQ((std::vector<int>{ 0, 0, 0, 255 }), PixelAt(deferred, 2, 2)) << "the background keeps the clear";
}

// Gives one cube a shader without deferred passes. The G-buffer coverage shows which loop drew
// each cube, and the forward image shows that the result is still the same.
TEST_F(DeferredLlvmpipeTest, AnObjectWithoutADeferredPassIsDrawnForwardInADeferredFrame)
{
    Camera& camera = TwoCubeScene();
    // The right cube's shader has only the forward passes.
    Shader* forwardOnly = MakeShader("Shader \"Test/ForwardLambert\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
                                     "SubShader { Tags { \"Queue\"=\"Geometry\" }\n" +
                                         DeferredShaders::Pass("Tags { \"LightMode\"=\"ForwardBase\" }", 0) +
                                         DeferredShaders::Pass("Tags { \"LightMode\"=\"ForwardAdd\" } Blend One One ZWrite Off", 1) +
                                         "}\n}\n",
                                     DeferredShaders::LambertPrograms());
    ASSERT_NE(nullptr, forwardOnly->GetParsedShader());
    // Replaced before the first frame, with the colour unchanged, so the forward reference and the
    // deferred frame use the same material.
    m_RightCube->SetMaterial(PPtr<Orvel::Material>(MakeColorMaterial(forwardOnly, ColorRGBAf(0.3f, 0.5f, 0.6f, 1))), 0);
    // No scene has made render settings: the forward fallback has no fog to switch off.
    Object* savedSettings = GetManagerFromContext(ManagerContext::kRenderSettings);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);

    DeferredPathProbe gbuffer(camera, *m_Device, kDeferredFrameSize);
    camera.SetRenderingPath(kRenderPathForward);
    const std::vector<uint8_t> forward = Frame();
    camera.SetRenderingPath(kRenderPathDeferred);
    gbuffer.Expect(kRenderPathDeferred);
    const std::vector<uint8_t> deferred = Frame();
    // Restored ahead of the asserts below, which can leave the test early and would otherwise
    // leave the context without its settings.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, savedSettings);
    ASSERT_EQ(1, gbuffer.Events());
    EXPECT_TRUE(gbuffer.Covered(20, 32)) << "the left cube goes through the G-buffer";
    EXPECT_FALSE(gbuffer.Covered(44, 36)) << "the right cube does not";
    ExpectSimilar(forward, deferred, "forward against deferred shading with a forward-only object");
    const std::vector<int> right = PixelAt(deferred, 44, 36);
    // The image comparison alone would also pass if the cube were black in both frames.
    EXPECT_GT(right[0] + right[1] + right[2], 30) << "the forward loop drew the right cube in the deferred frame";
}

// Takes a reference frame with the point light switched off, then turns it on with a mask that
// leaves out the right cube's layer. In both buffered paths that cube must look as it did in the
// reference.
TEST_F(DeferredLlvmpipeTest, AnObjectOnALayerTheLightSkipsGetsOnlyTheOtherLights)
{
    Camera& camera = TwoCubeScene();
    m_RightCube->GetGameObject().SetLayer(9);
    camera.SetRenderingPath(kRenderPathForward);
    m_Point->SetEnabled(false);
    const std::vector<uint8_t> sunOnly = Frame();
    m_Point->SetEnabled(true);
    m_Point->UnshareLightData();
    // Clears bit 9 and keeps the others, giving 0xFFFFFDFF, so the left cube still receives the
    // point light.
    m_Point->GetWritableLightData().m_CullingMask = ~(1u << 9);
    m_Point->Precalc();
    DeferredPathProbe loopBuffer(camera, *m_Device, kDeferredFrameSize);
    for (int path : { kRenderPathDeferred, kRenderPathPrePass })
    {
        camera.SetRenderingPath(path);
        loopBuffer.Expect(path);
        const std::vector<uint8_t> frame = Frame();
        ASSERT_EQ(1, loopBuffer.Events()) << "path " << path;
        EXPECT_TRUE(loopBuffer.Covered(44, 36)) << "path " << path << ": the right cube went through the path's passes";
        // The right cube's centre: lit by the sun alone, as without the point light.
        const std::vector<int> probe = PixelAt(frame, 44, 36), expected = PixelAt(sunOnly, 44, 36);
        // If the cube were dark in the reference, the comparison below would prove nothing.
        ASSERT_GT(expected[0] + expected[1] + expected[2], 30) << "the probe is on the lit cube";
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(probe[(size_t)c] - expected[(size_t)c]), 3) << "path " << path << " channel " << c;
    }
}
}


namespace
{
/// Reads one pixel of render-loop buffers while a camera renders, from a plugin event of a camera command buffer.
struct BufferProbe
{
    // The plugin callback receives an int and no user pointer, so it finds its probe here. There
    // is one slot: the probe attached last receives the reads of every attached command buffer.
    static BufferProbe*& Current()
    {
        static BufferProbe* probe = nullptr;
        return probe;
    }
    // Runs in the middle of a camera's render. The current probe, its camera and its device must
    // be set and still alive at that point.
    static void OnEvent(int)
    {
        BufferProbe& probe = *Current();
        // A buffer that does not exist adds no entry, so the length of pixels also tells a test
        // whether the read took place.
        RenderTexture* buffer = GetRenderLoopTempBuffer(&probe.camera->GetRenderLoop(), probe.type);
        if (buffer == nullptr)
            return;
        // Declared before SetActive so that the loop's own targets are back in place when this
        // scope ends; the loop goes on drawing after the event.
        KeepActiveTargets keep;
        RenderTexture::SetActive(buffer, 0, (CubemapFace)-1, 0);
        uint8_t pixel[4] = {};
        ImageReference image(1, 1, 4, (TextureFormat)4, pixel);
        if (probe.device->ReadbackImage(image, probe.x, probe.y, 1, 1, 0, 0))
            probe.pixels.push_back(std::vector<int>(pixel, pixel + 4));
    }
    /// Reads (x, y) of the buffer of type at camera event.
    void Attach(Camera& target, int event)
    {
        camera = &target;
        Current() = this;
        RenderingCommandBuffer* buffer = new (kMemRenderer, 16, __FILE__, __LINE__) RenderingCommandBuffer();
        buffer->AddIssuePluginEvent(&BufferProbe::OnEvent, event);
        target.GetRenderEventsContext().AddCommandBuffer(event, buffer);
        // Gives up the reference held since creation. The camera's context keeps the buffer, which
        // therefore also runs in later frames.
        buffer->Release();
    }

    Camera* camera = nullptr;
    GfxDeviceGLES* device = nullptr;
    BuiltinRenderTextureType type = kBuiltinRTCameraTarget;
    int x = 0, y = 0;
    // One RGBA entry for each successful read, in the order the events ran.
    std::vector<std::vector<int> > pixels;
};

TEST_F(DeferredLlvmpipeTest, TheGBufferHoldsTheAlbedoAndTheLightBufferBackgroundItsClear)
{
    Camera& camera = TwoCubeScene();
    camera.SetRenderingPath(kRenderPathDeferred);
    BufferProbe albedo;
    albedo.device = m_Device.get();
    albedo.type = (BuiltinRenderTextureType)10;
    albedo.x = 20;
    albedo.y = 32;
    albedo.Attach(camera, 5);
    Frame();
    ASSERT_EQ(1u, albedo.pixels.size());
    // 0.6 x 255 = 153 and 0.4 x 255 = 102, while 0.3 x 255 = 76.5 may round either way; the
    // tolerance of 1 allows for that.
    const int expected[3] = { 153, 102, 77 }; // (0.6, 0.4, 0.3)
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(albedo.pixels[0][(size_t)c] - expected[c]), 1) << "channel " << c;

    BufferProbe background;
    background.device = m_Device.get();
    background.type = (BuiltinRenderTextureType)13;
    background.x = 2;
    background.y = 2;
    // Takes over the current slot from the albedo probe, whose command buffer stays on the camera.
    // One frame therefore calls OnEvent twice and both reads land in this probe.
    background.Attach(camera, 7);
    Frame();
    // Read after the G-buffer (the first probe's event now reads here too) and after the lights.
    ASSERT_EQ(2u, background.pixels.size());
    for (const std::vector<int>& pixel : background.pixels)
        EXPECT_EQ((std::vector<int>{ 0, 0, 0, 0 }), pixel) << "the lights leave the background alone";
}

TEST_F(DeferredLlvmpipeTest, WithoutLightsThePrePassReadsAFakeWhiteLightBuffer)
{
    Mesh* cube = NewObject<Mesh>(43);
    FixtureShaders::FillCube(*cube);
    // Centred in front of the camera, so that the middle pixel (32, 32) read below falls on the
    // cube.
    AddMeshObject(cube, MakeColorMaterial(m_Lambert, ColorRGBAf(0.6f, 0.4f, 0.3f, 1)), Vector3f(0, 0, 4));
    Camera& camera = NewCamera();
    RenderIntoNewTarget(camera, kDeferredFrameSize);
    camera.SetRenderingPath(kRenderPathPrePass);
    BufferProbe light;
    light.device = m_Device.get();
    light.type = (BuiltinRenderTextureType)kPrePassTempLightBuffer;
    // The position must lie inside the 16 x 16 buffer; the frame's centre at (32, 32) would be
    // outside it.
    light.x = 8;
    light.y = 8;
    light.Attach(camera, 7);
    const std::vector<uint8_t> frame = Frame();
    ASSERT_EQ(1u, light.pixels.size());
    EXPECT_EQ((std::vector<int>{ 255, 255, 255, 255 }), light.pixels[0]) << "the 16 x 16 fake light buffer";
    const std::vector<int> centre = PixelAt(frame, 32, 32);
    // The magenta sentinel would sum to 510 here, so zero also shows that the frame reached its
    // target.
    EXPECT_EQ(0, centre[0] + centre[1] + centre[2]) << "no light: the final pass decodes white as none";
}
}
