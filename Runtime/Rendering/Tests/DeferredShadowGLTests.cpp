/*
 * Draws one scene twice through the engine, first forward and then deferred, and compares the red
 * channel of the two frames at three points on the ground. GLSL strings become program blobs, and
 * shader text picks the programs by their position in the blob, so text and program lists must
 * change together. The fixture installs its own deferred light shader before the scene is built,
 * because that shader does the shadow lookup under test. Frame() then renders and reads back, and
 * RedAt() turns a world point into a byte of the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/DeferredLighting.h"
#include "Runtime/Rendering/DeferredRenderLoop.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/PrePassRenderLoop.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Rendering/Tests/DeferredPathProbe.h"
#include "Runtime/Rendering/Tests/DeferredShaders.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"

// A spot light's shadow through the deferred shading path on llvmpipe, against
// the forward path drawing the same scene: a cube above a ground plane under a
// spot light straight above, hard shadows.

namespace
{
// Device, render target, readback and pixel lookup share this size; RedAt() computes wrong offsets
// if one of them differs.
const int kShadowFrameSize = 64;

// The shadow lookup compares depth, so what counts here is the position; the white output plays no
// part in it.
const char* const kDeferredCasterGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n";

// Used as the forward base pass. It covers the magenta clear colour with black, so the additive
// pass sums onto zero; without it the red channel would already be full.
const char* const kDeferredBlackGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(0.0, 0.0, 0.0, 1.0); }\n#endif\n";

/// The shadow term of a spot light at a world position.
const char* const kSpotShadow =
    "  vec4 s = _World2Shadow * vec4(world, 1.0); vec3 p = s.xyz / s.w;\n"
    "  float lit = p.z - 0.002 > texture(_ShadowMapTexture, p.xy).r ? 0.0 : 1.0;\n";

/// The forward additive pass of a spot light, with its shadow or without.
std::string ForwardSpotGLSL(bool shadows)
{
    // kSpotShadow is spliced in as text and reads a variable called world, which is why worldPos
    // is copied to that name first. Both variants define lit, so the final line is the same for
    // either. There is no range or cone falloff: the result is colour times light times N.L.
    return std::string("#version 410\n") + DeferredShaders::kObjectVertex +
           "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
           "uniform mat4 _World2Shadow;\nuniform sampler2D _ShadowMapTexture;\n"
           "in vec3 worldNormal;\nin vec3 worldPos;\nout vec4 color;\n"
           "void main() { vec3 world = worldPos; vec3 l = normalize(_WorldSpaceLightPos0.xyz - world);\n" +
           (shadows ? kSpotShadow : "  float lit = 1.0;\n") +
           "  color = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(normalize(worldNormal), l)) * lit, 1.0); }\n"
           "#endif\n";
}

/// "Test/LambertShadowed": black forward base, the spot light's additive pass with shadow variants, the
/// G-buffer pass and a shadow caster.
std::string ReceiverText()
{
    // The same list serves "vp" and "fp" because each program holds both stages, split by the
    // VERTEX and FRAGMENT defines.
    const std::string add = "SubProgram { Keywords { \"SHADOWS_OFF\" } GpuProgramIndex 1 } "
                            "SubProgram { Keywords { \"SHADOWS_DEPTH\" } GpuProgramIndex 2 }";
    return "Shader \"Test/LambertShadowed\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n" +
           DeferredShaders::Pass("Tags { \"LightMode\"=\"ForwardBase\" }", 0) +
           "Pass { Tags { \"LightMode\"=\"ForwardAdd\" } Blend One One ZWrite Off Program \"vp\" { " + add +
           " } Program \"fp\" { " + add + " } }\n" + DeferredShaders::Pass("Tags { \"LightMode\"=\"Deferred\" }", 3) +
           DeferredShaders::Pass("Tags { \"LightMode\"=\"ShadowCaster\" }", 4) + "}\n}\n";
}

// The order is fixed by the indices in ReceiverText(): 0 black base, 1 unshadowed spot, 2 shadowed
// spot, 3 G-buffer, 4 caster. The keywords given here repeat those of the matching sub-programs.
std::vector<std::vector<uint8_t> > ReceiverPrograms()
{
    return { DeferredShaders::Program(kDeferredBlackGLSL),
             DeferredShaders::Program(ForwardSpotGLSL(false), { "SHADOWS_OFF" }),
             DeferredShaders::Program(ForwardSpotGLSL(true), { "SHADOWS_DEPTH" }),
             DeferredShaders::LambertPrograms()[2], DeferredShaders::Program(kDeferredCasterGLSL) };
}

/// The deferred light shader with a spot variant that samples the shadow map ("SPOT" "SHADOWS_DEPTH").
std::string SpotLightCode(bool shadows)
{
    // The shadow variant is made by editing the shared light shader's source, so the rest of the
    // lighting stays that of the common fixture.
    std::string code = DeferredShaders::LightCode(true, "_CameraGBufferTexture2", "_CameraGBufferTexture0");
    const std::string uniforms = "uniform mat4 _World2Shadow;\nuniform sampler2D _ShadowMapTexture;\n";
    // If the anchor text is not found, find() returns npos and insert() throws std::out_of_range,
    // so a reworded LightCode() stops the test instead of quietly dropping the shadow. The
    // replace() below behaves the same way.
    code.insert(code.find("in vec3 ray;\nout vec4 color;"), uniforms);
    const std::string term = "  vec3 term = albedo * _LightColor.rgb * max(0.0, dot(n, l));\n";
    // lit has to be declared ahead of the term that multiplies by it. In the unshadowed variant it
    // is 1.0, which leaves the original value unchanged.
    code.replace(code.find(term), term.size(),
                 std::string(shadows ? kSpotShadow : "  float lit = 1.0;\n") +
                     "  vec3 term = albedo * _LightColor.rgb * max(0.0, dot(n, l)) * lit;\n");
    return code;
}

class DeferredShadowLlvmpipeTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        StartDevice(kShadowFrameSize);
        // A skip or fatal failure inside StartDevice() only leaves that function, so it has to be
        // checked here before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // These caches outlive a single test, so leftovers are dropped before this device draws
        // anything.
        CleanupImageFilterGlobals(nullptr);
        CleanupLightMeshes(nullptr);
        DeferredPrivate::ResetMaterials();
        // As the shadow tests pin them: maps are depth textures compared in the shader.
        GetGraphicsCaps().hasNativeShadowMap = false;
        GetGraphicsCaps().videoMemoryMB = 512.0f;
        Quality().shadows = 1;
        // Reaches well past the scene, whose centre is about 7.8 units from the camera.
        Quality().shadowDistance = 40.0f;
        Quality().shadowProjection = 0;
        Quality().shadowResolution = 2;
        Quality().pixelLightCount = 4;
        m_Settings = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, m_Settings);
        const std::string lightPass = "ZWrite Off Blend [_SrcBlend] [_DstBlend]";
        // Indices 0 and 1 select the unshadowed and shadowed spot programs in the list below;
        // entry 2 belongs to the second pass.
        const std::string variants = "SubProgram { Keywords { \"SPOT\" } GpuProgramIndex 0 } "
                                     "SubProgram { Keywords { \"SPOT\" \"SHADOWS_DEPTH\" } GpuProgramIndex 1 }";
        const std::string text = "Shader \"Hidden/Internal-DeferredShading\" {\nSubShader {\nPass { " + lightPass +
                                 " Program \"vp\" { " + variants + " } Program \"fp\" { " + variants + " } }\n" +
                                 DeferredShaders::Pass("ZWrite Off ZTest Always Cull Off", 2) + "}\n}\n";
        const std::vector<std::vector<uint8_t> > programs = {
            DeferredShaders::Program(SpotLightCode(false), { "SPOT" }),
            DeferredShaders::Program(SpotLightCode(true), { "SPOT", "SHADOWS_DEPTH" }),
            DeferredShaders::DeferredShadingPrograms()[2] };
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading).m_Shader =
            MakeShaderFromBlob(text, ShaderTests::MakeShaderBlob(programs));
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode = 0;
        GetScriptMapper().AddShader(*MakeShaderFromBlob(
            DeferredShaders::BlitCopyText(), ShaderTests::MakeShaderBlob(DeferredShaders::BlitCopyPrograms())));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there may be no device to clean up for.
        if (m_Device != nullptr)
        {
            // The cleanup comes before the base TearDown, while the device that owns these
            // resources still exists.
            DeferredPrivate::ResetMaterials();
            CleanupLightMeshes(nullptr); // made on this test's device
            SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
            CleanupImageFilterGlobals(nullptr);
        }
        LlvmpipeRenderTest::TearDown();
    }

    std::vector<uint8_t> Frame()
    {
        RenderTexture::SetActive(m_Target, 0, (CubemapFace)-1, 0);
        // Both frames start from the same magenta, so nothing carries over from the forward frame,
        // and a pixel nobody drew reads red 255, which fails the shadow check.
        GetGfxDevice().Clear(7, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
        RenderFrame();
        // Rendering may leave another target active, so the test's own is selected again before
        // the readback.
        RenderTexture::SetActive(m_Target, 0, (CubemapFace)-1, 0);
        std::vector<uint8_t> pixels(kShadowFrameSize * kShadowFrameSize * 4);
        ImageReference image(kShadowFrameSize, kShadowFrameSize, kShadowFrameSize * 4, (TextureFormat)4, pixels.data());
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, kShadowFrameSize, kShadowFrameSize, 0, 0));
        return pixels;
    }
    // Viewport coordinates scale to pixels, and the first of four bytes is taken. A viewport point
    // of (0.5, 0.5) gives pixel (32, 32) and byte (32 * 64 + 32) * 4 = 8320. The point must
    // project inside the view, since the index is not checked.
    int RedAt(const std::vector<uint8_t>& frame, const Camera& camera, const Vector3f& world)
    {
        const Vector3f viewport = camera.WorldToViewportPoint(world);
        const int x = (int)(viewport.x * kShadowFrameSize), y = (int)(viewport.y * kShadowFrameSize);
        return frame[(size_t)((y * kShadowFrameSize + x) * 4)];
    }

    GraphicsSettings* m_Settings = nullptr;
};

TEST_F(DeferredShadowLlvmpipeTest, SpotShadowMatchesTheForwardPath)
{
    LogCapture log;
    Shader* receiver = MakeShaderFromBlob(ReceiverText(), ShaderTests::MakeShaderBlob(ReceiverPrograms()));
    ASSERT_NE(nullptr, receiver->GetParsedShader()) << Joined(log);
    Orvel::Material* material = MakeColorMaterial(receiver, ColorRGBAf(0.8f, 0.8f, 0.8f, 1));
    Mesh* ground = NewObject<Mesh>(43);
    FixtureShaders::FillGround(*ground, 12.0f);
    Mesh* cube = NewObject<Mesh>(43);
    FixtureShaders::FillCube(*cube);
    AddMeshObject(ground, material, Vector3f(0, 0, 0));
    // The cube spans y 1 to 2 under a light at height 5, so its top edges throw the shadow out to
    // 0.5 * 5 / 3, about 0.83 units from the centre.
    AddMeshObject(cube, material, Vector3f(0, 1.5f, 0));

    Orvel::GameObject& lamp = NewGameObject("Lamp");
    lamp.GetComponentTransform().SetPosition(Vector3f(0, 5.0f, 0));
    // Half of 90 degrees, as a quaternion needs: the turn about x takes +z to -y, so the lamp
    // points at the ground.
    const float down = 0.5f * 90.0f * 3.14159265f / 180.0f;
    lamp.GetComponentTransform().SetRotation(Quaternionf(std::sin(down), 0, 0, std::cos(down)));
    Light& spot = *static_cast<Light*>(AddComponentUnchecked(lamp, ClassTraits_Light::kClassID, nullptr, nullptr));
    spot.SetType(kLightSpot);
    spot.SetColor(ColorRGBAf(1, 1, 1, 1));
    spot.SetIntensity(1.0f);
    spot.SetShadowType(kShadowHard);
    spot.UnshareLightData();
    spot.GetWritableLightData().m_Range = 20.0f;
    spot.GetWritableLightData().m_SpotAngle = 90.0f;
    // With no bias from the light, the comparison relies on the 0.002 that kSpotShadow subtracts
    // in both paths.
    spot.GetWritableLightData().m_Shadows.m_Bias = 0.0f;
    spot.Precalc();

    Camera& camera = NewCamera(Vector3f(0.0f, 5.0f, -6.0f));
    // A 40 degree downward tilt. From height 5 and 6 units back, the origin lies atan(5 / 6),
    // about 39.8 degrees, below the horizon, so it lands near the middle of the frame.
    const float half = 0.5f * 40.0f * 3.14159265f / 180.0f;
    camera.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
    RenderIntoNewTarget(camera, kShadowFrameSize);
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);

    camera.SetRenderingPath(kRenderPathForward);
    const std::vector<uint8_t> forward = Frame();
    camera.SetRenderingPath(kRenderPathDeferred);
    // Had the camera fallen back to forward, the test would compare that path with itself and
    // pass.
    ASSERT_EQ(kRenderPathDeferred, camera.CalculateRenderingPath());
    // Created after the forward frame, so its event count covers the deferred one alone.
    DeferredPathProbe gbuffer(camera, *m_Device, kShadowFrameSize);
    gbuffer.Expect(kRenderPathDeferred);
    const std::vector<uint8_t> deferred = Frame();
    ASSERT_EQ(1, gbuffer.Events()) << "the deferred loop reached its objects";
    // The first point is inside the cube's shadow and visible to the camera beneath the cube; the
    // other two are outside the shadow but within the 45 degree half-cone, which reaches 5 units
    // on the ground.
    const Vector3f probes[3] = { Vector3f(0, 0, 0), Vector3f(2.5f, 0, 0.5f), Vector3f(-2.0f, 0, -1.0f) };
    for (const Vector3f& probe : probes)
    {
        const Vector3f viewport = camera.WorldToViewportPoint(probe);
        // Matching colours prove little if the ground was drawn forward after the deferred pass,
        // so its pixels must be covered in the G-buffer.
        EXPECT_TRUE(gbuffer.Covered((int)(viewport.x * kShadowFrameSize), (int)(viewport.y * kShadowFrameSize)))
            << "the ground at " << probe.x << ", " << probe.z << " went through the G-buffer";
    }
    for (const Vector3f& probe : probes)
        EXPECT_NEAR(RedAt(forward, camera, probe), RedAt(deferred, camera, probe), 3)
            << "at " << probe.x << ", " << probe.z << Joined(log);
    // Agreement alone would also hold if both paths lost the shadow or both came out black, so one
    // dark and one lit value are pinned. Unshadowed, this point would be near 0.8 * 255 = 204.
    EXPECT_LE(RedAt(deferred, camera, probes[0]), 3) << "the cube's shadow";
    // Here N.L is 5 / sqrt(31.5), about 0.89, which gives roughly 182 without colour conversion,
    // well above the limit.
    EXPECT_GT(RedAt(deferred, camera, probes[1]), 100) << "lit beside it";
}
}
