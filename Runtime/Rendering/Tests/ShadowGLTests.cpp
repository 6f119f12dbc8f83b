/*
 * Renders small lit scenes through the engine and checks their shadows by reading back pixels,
 * whole frames and the shadow maps themselves. Shader sources are packed into program blobs,
 * paired with shader text that refers to them by index, and made into materials for a few meshes;
 * a light and a camera complete the scene. The fixture sets the quality level and graphics caps
 * that steer the shadow path. Some tests change that quality level and render again into the same
 * target, so a value needed from one frame has to be read before the next is drawn. Tests that put
 * the camera in stereo also look into its shadow map cache.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <png.h>
#include <unistd.h>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/KeptRenderArrays.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Rendering/Tests/CollectShadowsShader.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/TemporaryFolder.h"

// Shadows drawn end to end on the GL core device over Mesa's software
// rasteriser: a cube above a ground plane under a shadowed light, rendered
// through culling, the shadow map and the forward loop, read back.

namespace
{
using namespace FixtureShaders;

/// Lit diffuse that looks the fragment up in the light's shadow map (a depth texture).
const char* const kReceiverShadowGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Object2World;\nout vec3 worldNormal;\nout vec4 worldPos;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldNormal = mat3(_Object2World) * in_NORMAL0;\n"
    "  worldPos = _Object2World * in_POSITION0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
    "uniform mat4 _World2Shadow;\nuniform sampler2D _ShadowMapTexture;\n"
    "in vec3 worldNormal;\nin vec4 worldPos;\nout vec4 color;\n"
    "void main() { float d = max(0.0, dot(normalize(worldNormal), _WorldSpaceLightPos0.xyz));\n"
    "  vec4 s = _World2Shadow * worldPos; vec3 p = s.xyz / s.w;\n"
    "  float lit = p.z - 0.01 > texture(_ShadowMapTexture, p.xy).r ? 0.0 : 1.0;\n"
    "  color = vec4(_Color.rgb * _LightColor0.rgb * d * lit, 1.0); }\n#endif\n";

/// Depth only, for the shadow map.
const char* const kCasterGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n";

/// Lit diffuse that reads its shadow term from the screen-space shadow mask.
const char* const kReceiverScreenGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Object2World;\nout vec3 worldNormal;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldNormal = mat3(_Object2World) * in_NORMAL0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
    "uniform vec4 _ScreenParams;\nuniform sampler2D _ShadowMapTexture;\nin vec3 worldNormal;\nout vec4 color;\n"
    "void main() { float d = max(0.0, dot(normalize(worldNormal), _WorldSpaceLightPos0.xyz));\n"
    "  float lit = texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;\n"
    "  color = vec4(_Color.rgb * _LightColor0.rgb * d * lit, 1.0); }\n#endif\n";

/// Depth only, pushed away from the light by the constant bias the shadow map drawing sets.
const char* const kBiasedCasterGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\nuniform vec4 orvel_LightShadowBias;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
    "  gl_Position.z += orvel_LightShadowBias.x * gl_Position.w; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n#endif\n";

/// "Test/DepthToColor": drawn over everything after the opaque objects, it shows the camera depth texture.
const char* const kDepthToColorGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _ScreenParams;\nuniform sampler2D _CameraDepthTexture;\nout vec4 color;\n"
    "void main() { color = vec4(texture(_CameraDepthTexture, gl_FragCoord.xy / _ScreenParams.xy).r); }\n#endif\n";

/// "Test/DepthToColor" for a blit: the source's first channel (a shadow map's depth) in every channel.
const char* const kBlitDepthToColorGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nuniform mat4 glstate_matrix_mvp;\nout vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { color = vec4(texture(_MainTex, uv).r); }\n#endif\n";

/// Black: the ForwardBase pass of the local-light shader (no ambient, no main light).
const char* const kBlackGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nout vec4 color;\nvoid main() { color = vec4(0.0, 0.0, 0.0, 1.0); }\n#endif\n";

/// The additive pass of a spot or point light: N.L towards the light's position, with or without its shadow.
std::string LocalAddGLSL(const char* shadowTerm, const char* shadowUniforms)
{
    // The two arguments are spliced into the fragment stage at fixed places: the uniforms ahead of
    // main, the term after lit is set to 1 and before the colour uses it. A term may therefore
    // read worldPos and has to assign lit, while two empty strings leave the light unshadowed.
    // There is no falloff by distance or cone angle, so with _LightColor0 at 1 a surface of albedo
    // 0.8 facing the light gives 0.8 * 1 * 255 = 204 at any distance.
    return std::string("#version 410\n"
                       "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
                       "uniform mat4 _Object2World;\nout vec3 worldNormal;\nout vec4 worldPos;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                       "  worldNormal = mat3(_Object2World) * in_NORMAL0; worldPos = _Object2World * in_POSITION0; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n") +
           shadowUniforms +
           "in vec3 worldNormal;\nin vec4 worldPos;\nout vec4 color;\n"
           "void main() { vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos.xyz);\n"
           "  float d = max(0.0, dot(normalize(worldNormal), l)); float lit = 1.0;\n" +
           shadowTerm + "  color = vec4(_Color.rgb * _LightColor0.rgb * d * lit, 1.0); }\n#endif\n";
}

const char* const kSpotShadowUniforms = "uniform mat4 _World2Shadow;\nuniform sampler2D _ShadowMapTexture;\n";
const char* const kSpotShadowTerm =
    "  vec4 s = _World2Shadow * worldPos; vec3 p = s.xyz / s.w;\n"
    "  lit = p.z - 0.002 > texture(_ShadowMapTexture, p.xy).r ? 0.0 : 1.0;\n";
// The sampler keeps the name _ShadowMapTexture but is a cube here, so one program can hold either
// this pair of strings or the spot pair, not both.
const char* const kPointShadowUniforms = "uniform vec4 _LightPositionRange;\nuniform samplerCube _ShadowMapTexture;\n";
const char* const kPointShadowTerm =
    "  vec3 v = worldPos.xyz - _LightPositionRange.xyz;\n"
    "  lit = length(v) * _LightPositionRange.w - 0.01 > texture(_ShadowMapTexture, v).r ? 0.0 : 1.0;\n";

/// A cube shadow map stores the distance to the light as a fraction of its range.
const char* const kCubeCasterGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\nuniform mat4 _Object2World;\n"
    "out vec4 worldPos;\nvoid main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldPos = _Object2World * in_POSITION0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _LightPositionRange;\nin vec4 worldPos;\nout vec4 color;\n"
    "void main() { color = vec4(length(worldPos.xyz - _LightPositionRange.xyz) * _LightPositionRange.w); }\n#endif\n";

/// "Test/LocalShadowReceiver": black ForwardBase, additive ForwardAdd with spot and point shadow variants, and
/// a caster pass with a cube variant.
std::string LocalReceiverShaderText()
{
    // The indices are positions in the program list that LocalReceiverMaterial passes, and the
    // keywords here repeat the ones packed with those programs. Changing the order in one place
    // means changing it in the other.
    const std::string add = "SubProgram { Keywords { \"SHADOWS_OFF\" } GpuProgramIndex 1 } "
                            "SubProgram { Keywords { \"SHADOWS_DEPTH\" } GpuProgramIndex 2 } "
                            "SubProgram { Keywords { \"SHADOWS_CUBE\" } GpuProgramIndex 3 }";
    // The entry without keywords writes plain depth for a spot light's map; the SHADOWS_CUBE entry
    // writes distances for a point light's.
    const std::string caster = "SubProgram { GpuProgramIndex 4 } "
                               "SubProgram { Keywords { \"SHADOWS_CUBE\" } GpuProgramIndex 5 }";
    // The base pass draws black and lays down depth, then the additive pass puts the light on top
    // with Blend One One. A pixel therefore holds the contribution of the local light alone, which
    // is why the tests can expect nearly 0 inside a shadow.
    return "Shader \"Test/LocalShadowReceiver\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "Pass { Tags { \"LightMode\"=\"ForwardAdd\" } Blend One One ZWrite Off Program \"vp\" { " + add +
           " } Program \"fp\" { " + add + " } }\n"
           "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { " + caster + " } Program \"fp\" { " +
           caster + " } }\n}\n}\n";
}

// One source string serves both stages, split by its VERTEX and FRAGMENT blocks, so the shader
// texts give the same GpuProgramIndex to the \"vp\" and \"fp\" programs. The keywords have to
// agree with those of the SubProgram entry that refers to this program.
std::vector<uint8_t> Program(const char* code, const std::vector<std::string>& keywords = {})
{
    ShaderTests::BlobWriter program;
    program.Header(6, keywords).Code(code).U32(0).U32(0).U32(0).U32(0);
    return program.bytes;
}

/// "Test/ShadowReceiver": a ForwardBase pass with a shadowed and an unshadowed variant, and a caster pass.
std::string ReceiverShaderText(const char* queue = "Geometry")
{
    // Index 3, the caster, stands outside this list because it has no keyword variants. Both
    // receiver materials supply four programs in exactly this order: off, screen, depth, caster.
    const std::string variants = "SubProgram { Keywords { \"SHADOWS_OFF\" } GpuProgramIndex 0 } "
                                 "SubProgram { Keywords { \"SHADOWS_SCREEN\" } GpuProgramIndex 1 } "
                                 "SubProgram { Keywords { \"SHADOWS_DEPTH\" } GpuProgramIndex 2 }";
    return "Shader \"Test/ShadowReceiver\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"" + std::string(queue) + "\" }\n"
           "Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { " + variants + " } Program \"fp\" { " +
           variants + " } }\n"
           "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { SubProgram { GpuProgramIndex 3 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 3 } } }\n}\n}\n";
}

// Builds on the llvmpipe fixture with shadow settings, receiver materials, lights, a standard
// camera and ways to read results back. The settings, caps, managers and stereo device it touches
// are global, so whatever a test installs has to be taken out again before the next test runs.
class ShadowLlvmpipeTest : public LlvmpipeRenderTest
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure inside StartDevice returns only from that call, so it has to be
        // tested for here; otherwise the lines below would go on without a started device.
        // GoogleTest then leaves out the test body but still calls TearDown.
        StartDevice(kSize);
        if (IsSkipped() || HasFatalFailure())
            return;
        // Caps pinned: maps are depth textures compared in the shader.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasNativeShadowMap = false;
        caps.videoMemoryMB = 512.0f;
        // Set afresh for each test, so a test that ends with shadows at 0 does not switch them off
        // for the next one. The cascade test relies on the distance of 40 for its split positions.
        Quality().shadows = 1;
        Quality().shadowDistance = 40.0f;
        Quality().shadowProjection = 0;
        Quality().shadowResolution = 2;
    }
    Orvel::Material* ReceiverMaterial(const ColorRGBAf& color, const char* queue = "Geometry")
    {
        // Both shadowed variants hold the same source, so the receiver samples the light's own map
        // through _World2Shadow whichever of the two keywords the renderer picks. This suits tests
        // that do not turn on screen-space shadows, where no mask exists to be sampled.
        return MakeMaterial(ReceiverShaderText(queue),
                            { Program(kDiffuseGLSL, { "SHADOWS_OFF" }),
                              Program(kReceiverShadowGLSL, { "SHADOWS_SCREEN" }),
                              Program(kReceiverShadowGLSL, { "SHADOWS_DEPTH" }), Program(kCasterGLSL) },
                            color);
    }
    /// Receives the main light's shadow from the screen-space mask; casts with the light's bias.
    Orvel::Material* ScreenReceiverMaterial(const ColorRGBAf& color)
    {
        // The screen variant divides gl_FragCoord by the screen size to find its texel in the
        // mask, so it needs no light matrix. It works only after UseScreenSpaceShadows; the depth
        // variant still reads the map directly.
        return MakeMaterial(ReceiverShaderText(),
                            { Program(kDiffuseGLSL, { "SHADOWS_OFF" }),
                              Program(kReceiverScreenGLSL, { "SHADOWS_SCREEN" }),
                              Program(kReceiverShadowGLSL, { "SHADOWS_DEPTH" }), Program(kBiasedCasterGLSL) },
                            color);
    }
    /// Screen-space shadows on, with the built-in collect shader installed.
    GraphicsSettings& UseScreenSpaceShadows()
    {
        // The shader object is kept in m_Shaders because it is registered as a built-in resource
        // and has to exist for as long as frames may look it up.
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        CollectShadowsShader::Install(*m_Shaders.back()->get());
        EXPECT_NE(nullptr, m_Shaders.back()->get()->GetParsedShader());
        GraphicsSettings* settings = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
        // Reset comes first because it fills in defaults, which would otherwise overwrite the flag
        // set on the next line.
        settings->Reset();
        settings->SetUseScreenSpaceShadows(true);
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
        // Tells TearDown that the global settings pointer and the built-in shader entry belong to
        // this test and have to be undone.
        m_OwnSettings = true;
        return *settings;
    }
    void TearDown() override
    {
        // The flag stays false when a test never asked for screen-space shadows or SetUp stopped
        // early, and then nothing is unregistered. The entries are removed before the base class
        // tears down, so the managers do not go on referring to objects of a finished test.
        if (m_OwnSettings)
        {
            SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
            GetBuiltinResourceManager().RegisterResource(ClassTraits_Shader::kClassID,
                                                         CollectShadowsShader::kResourceName, 0);
        }
        LlvmpipeRenderTest::TearDown();
    }
    Orvel::Material* LocalReceiverMaterial(const ColorRGBAf& color)
    {
        // The strings returned by LocalAddGLSL are temporaries whose c_str() pointers stay valid
        // until the end of this whole return statement, which is long enough for Program and
        // MakeMaterial to use them. Storing such a pointer in a variable first would leave it
        // dangling.
        return MakeMaterial(LocalReceiverShaderText(),
                            { Program(kBlackGLSL), Program(LocalAddGLSL("", "").c_str(), { "SHADOWS_OFF" }),
                              Program(LocalAddGLSL(kSpotShadowTerm, kSpotShadowUniforms).c_str(), { "SHADOWS_DEPTH" }),
                              Program(LocalAddGLSL(kPointShadowTerm, kPointShadowUniforms).c_str(), { "SHADOWS_CUBE" }),
                              Program(kCasterGLSL), Program(kCubeCasterGLSL, { "SHADOWS_CUBE" }) },
                            color);
    }
    // The position of a blob in programs is the GpuProgramIndex used in text: programs[2] is what
    // \"GpuProgramIndex 2\" selects. Callers have to keep the two in step, since nothing here
    // compares them.
    Orvel::Material* MakeMaterial(const std::string& text, const std::vector<std::vector<uint8_t> >& programs,
                                  const ColorRGBAf& color)
    {
        Shader* shader = MakeShaderFromBlob(text, ShaderTests::MakeShaderBlob(programs));
        // Only EXPECT can be used in a function that returns a value, so a shader text that does
        // not parse is recorded as a failure and the function carries on.
        EXPECT_NE(nullptr, shader->GetParsedShader());
        return MakeColorMaterial(shader, color);
    }

    /// A camera above and behind the origin looking 40 degrees down at it, into a render texture.
    Camera& SceneCamera()
    {
        Camera& camera = NewCamera(Vector3f(0.0f, 5.0f, -6.0f));
        // A rotation by an angle about the x axis is the quaternion (sin(a/2), 0, 0, cos(a/2)),
        // hence the factor 0.5. At 40 degrees the view direction becomes (0, -0.64, 0.77), and the
        // origin lies at a downward angle of atan(5/6), or 39.8 degrees, so it lands close to the
        // middle of the target.
        const float half = 0.5f * 40.0f * 3.14159265f / 180.0f;
        camera.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
        RenderIntoNewTarget(camera, kSize);
        camera.SetNear(0.3f);
        camera.SetFar(100.0f);
        camera.SetRenderingPath(1);
        return camera;
    }

    /// A directional light shining straight down, hard shadows of strength 1.
    Light& DownwardSun()
    {
        Orvel::GameObject& go = NewGameObject("Sun");
        // A quarter turn about x takes the forward axis (0, 0, 1) to (0, -1, 0). Upward-facing
        // ground then has N.L = 1, and a cube's shadow has the same outline as the cube itself,
        // with no stretching.
        const float half = 0.5f * 90.0f * 3.14159265f / 180.0f;
        go.GetComponentTransform().SetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
        Light* light = static_cast<Light*>(AddComponentUnchecked(go, ClassTraits_Light::kClassID, nullptr, nullptr));
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        light->SetIntensity(1.0f);
        light->SetShadowType(kShadowHard);
        return *light;
    }

    /// A spot or point light at position, shining straight down, hard shadows.
    Light& LocalLight(LightType type, const Vector3f& position, float range, float spotAngle)
    {
        Orvel::GameObject& go = NewGameObject("Lamp");
        go.GetComponentTransform().SetPosition(position);
        const float half = 0.5f * 90.0f * 3.14159265f / 180.0f;
        go.GetComponentTransform().SetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
        Light* light = static_cast<Light*>(AddComponentUnchecked(go, ClassTraits_Light::kClassID, nullptr, nullptr));
        light->SetType(type);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        light->SetIntensity(1.0f);
        light->SetShadowType(kShadowHard);
        // The fields below are written directly instead of through setters, so the light first
        // gets data of its own to write into.
        light->UnshareLightData();
        light->GetWritableLightData().m_Range = range;
        light->GetWritableLightData().m_SpotAngle = spotAngle;
        // With no bias from the light, the constant margin in the receiver shader is left to keep
        // lit surfaces from shadowing themselves.
        light->GetWritableLightData().m_Shadows.m_Bias = 0.0f;
        // Runs after the direct writes so that whatever it derives from range and angle uses the
        // new values.
        light->Precalc();
        return *light;
    }

    /// The red channel of the pixel where a world point lands.
    int RedAt(const Camera& camera, const Vector3f& world)
    {
        // The viewport position runs from 0 to 1 across the target, so 0.5 becomes pixel 32 of 64.
        // The result describes the ground only if nothing stands between the camera and the point.
        // For the origin the line of sight is at height 0.42 where it passes the floating cube's
        // front face at z = -0.5, well below the cube's underside at 1.0.
        const Vector3f viewport = camera.WorldToViewportPoint(world);
        const int x = (int)(viewport.x * kSize);
        const int y = (int)(viewport.y * kSize);
        // Keeps probes two pixels clear of the border, so that a point which has drifted out of
        // view through a changed scene or camera is reported with its pixel position.
        EXPECT_TRUE(x >= 2 && y >= 2 && x < kSize - 2 && y < kSize - 2) << x << ", " << y;
        return TargetPixel(x, y)[0];
    }

    /// A 12-unit ground at the origin and a unit cube 1.5 above it, both drawn with material.
    void AddGroundAndCube(Orvel::Material* material)
    {
        Mesh* ground = NewObject<Mesh>(43);
        FillGround(*ground, 12.0f);
        Mesh* cube = NewObject<Mesh>(43);
        FillCube(*cube);
        AddMeshObject(ground, material, Vector3f(0, 0, 0));
        // Raised to 1.5, the cube spans heights 1 to 2 and leaves a gap through which the camera
        // sees the shadowed ground beneath it.
        AddMeshObject(cube, material, Vector3f(0, 1.5f, 0));
    }

    /// The first channel of every texel of a shadow map, drawn through "Test/DepthToColor", row by row.
    std::vector<int> ReadShadowMap(RenderTexture* map)
    {
        // ZTest Always, ZWrite Off and Cull Off let the blit's quad write every texel of the
        // target, whatever its depth or winding.
        const std::string text = "Shader \"Test/DepthToColor\" {\nProperties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                                 "SubShader { Pass { ZTest Always ZWrite Off Cull Off Program \"vp\" { SubProgram { "
                                 "GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
        Orvel::Material* material = MakeMaterial(text, { Program(kBlitDepthToColorGLSL) }, ColorRGBAf(1, 1, 1, 1));
        const int width = map->GetWidth(), height = map->GetHeight();
        // The map is copied to a colour target because that can be read back as bytes, and a
        // linear one so that no gamma curve alters the depths. Eight bits are coarse: a depth
        // above about 0.998 rounds to 255 and cannot be told from a cleared texel.
        RenderTexture* colour = GetRenderBufferManager().GetTempBuffer(width, height, kDepthFormatNone,
                                                                        kRTFormatColor32, 0, kRTReadWriteLinear, 1);
        // A missing buffer gives an empty result after the recorded failure. Callers check the
        // size of the vector before indexing it, so they stop there.
        EXPECT_NE(nullptr, colour);
        if (colour == nullptr)
            return {};
        // The map belongs to the camera's cache and may be sampled again by a later frame, so its
        // filter setting is changed for this one copy and then put back. Both changes need
        // ApplySettings to take effect.
        const int savedFilter = map->GetSettings().m_FilterMode;
        map->GetSettings().m_FilterMode = 0;
        map->ApplySettings();
        ImageFilters::Blit(map, colour, material, 0, true, (CubemapFace)-1, Vector2f(1, 1), Vector2f(0, 0));
        map->GetSettings().m_FilterMode = savedFilter;
        map->ApplySettings();
        RenderTexture::SetActive(colour, 0, (CubemapFace)-1, 0);
        std::vector<uint8_t> rgba((size_t)width * height * 4);
        ImageReference image(width, height, width * 4, (TextureFormat)4, rgba.data());
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, width, height, 0, 0));
        // Released only after the readback, because the pool may hand the same buffer to the next
        // request.
        GetRenderBufferManager().ReleaseTempBuffer(colour);
        std::vector<int> red((size_t)width * height);
        for (size_t i = 0; i < red.size(); ++i)
            red[i] = rgba[i * 4];
        return red;
    }
    /// The golden images' folder: Runtime/Rendering/Tests/Golden, found from the
    /// working directory (the build tree) upwards.
    static std::string GoldenFolder()
    {
        std::string prefix;
        // Tries the working directory and then up to four levels above it, from \"\" to
        // \"../../../../\". If none has the folder the result is an empty string, which
        // ExpectMatchesGolden treats as a failure.
        for (int up = 0; up < 5; ++up, prefix += "../")
        {
            const std::string folder = prefix + "Runtime/Rendering/Tests/Golden";
            if (access(folder.c_str(), F_OK) == 0)
                return folder;
        }
        return std::string();
    }

    static bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int size)
    {
        // libpng's simplified interface wants the structure zeroed and its version set before any
        // call. The row stride of size * 4 counts bytes here, as each of the four channels is one
        // byte, and a zero return from the write means failure.
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = (png_uint_32)size;
        image.height = (png_uint_32)size;
        image.format = PNG_FORMAT_RGBA;
        return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), size * 4, nullptr) != 0;
    }

    /// Compares the whole target with the golden image <name>.png: the mean
    /// error over the colour channels is within 1/255, under 0.5% of the pixels
    /// have a channel off by more than 16 and at most 1% one off by more than 8.
    /// llvmpipe draws these frames exactly (no channel off, whatever its thread
    /// count); the bounds leave room for a rasteriser that rounds differently.
    /// With ORVEL_UPDATE_GOLDEN set the golden image is written instead. On a
    /// mismatch the frame and an image of the differences (x4) are written to
    /// the temporary folder and named in the failure.
    void ExpectMatchesGolden(const char* name)
    {
        // Reads the camera target as it stands, so it has to follow RenderFrame directly, before
        // quality settings change and another frame replaces the picture. The ASSERT checks leave
        // only this function: after a missing or unreadable image the calling test still goes on
        // to its own pixel checks.
        RenderTexture::SetActive(m_Target, 0, (CubemapFace)-1, 0);
        std::vector<uint8_t> frame((size_t)kSize * kSize * 4);
        ImageReference target(kSize, kSize, kSize * 4, (TextureFormat)4, frame.data());
        ASSERT_TRUE(m_Device->ReadbackImage(target, 0, 0, kSize, kSize, 0, 0));
        const std::string folder = GoldenFolder();
        ASSERT_FALSE(folder.empty()) << "no Runtime/Rendering/Tests/Golden above the working directory";
        const std::string path = folder + "/" + name + ".png";
        // In this mode nothing is compared. Two tests share the name ShadowDirectional and so
        // write the same file, which means both have to produce the same frame.
        if (std::getenv("ORVEL_UPDATE_GOLDEN") != nullptr)
        {
            ASSERT_TRUE(WritePng(path, frame, kSize)) << path;
            return;
        }
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()) != 0) << "cannot read " << path;
        // Choosing the format before PNG_IMAGE_SIZE matters, because the size is computed from it.
        // RGBA makes libpng convert whatever the file holds to four bytes per pixel, the layout of
        // the frame.
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> golden((size_t)PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, golden.data(), 0, nullptr) != 0) << path;
        // The loop below indexes both images with the frame's size, so a golden image of other
        // dimensions has to stop the comparison here.
        ASSERT_EQ((png_uint_32)kSize, image.width) << path;
        ASSERT_EQ((png_uint_32)kSize, image.height) << path;
        std::vector<uint8_t> diff(frame.size());
        int beyond8 = 0, beyond16 = 0;
        long errorSum = 0;
        for (size_t pixel = 0; pixel < frame.size() / 4; ++pixel)
        {
            int worst = 0;
            // Alpha is left out of the comparison. The largest of the three channel errors decides
            // whether a pixel counts as off, while all three go into the sum for the mean.
            for (int c = 0; c < 3; ++c)
            {
                const int d = std::abs((int)frame[pixel * 4 + c] - (int)golden[pixel * 4 + c]);
                worst = d > worst ? d : worst;
                errorSum += d;
                // Scaled by 4 so that small errors can be seen: an error of 10 is stored as 40,
                // and anything from 64 upwards is held at 255 instead of wrapping around in the
                // byte.
                diff[pixel * 4 + c] = (uint8_t)(d * 4 > 255 ? 255 : d * 4);
            }
            diff[pixel * 4 + 3] = 255;
            beyond8 += worst > 8 ? 1 : 0;
            beyond16 += worst > 16 ? 1 : 0;
        }
        const int pixels = kSize * kSize;
        const double meanError = (double)errorSum / (3.0 * pixels);
        // The percentages are compared in whole numbers to avoid rounding. With 4096 pixels,
        // beyond16 * 1000 < 20480 allows at most 20 pixels, and beyond8 * 100 <= 4096 allows at
        // most 40. A pixel off by more than 16 is counted in both.
        if (meanError <= 1.0 && beyond16 * 1000 < pixels * 5 && beyond8 * 100 <= pixels)
            return;
        // The process id keeps test processes running side by side from overwriting each other's
        // images.
        const std::string stem = testsupport::TemporaryRoot() + "/golden-" + name + "-" + std::to_string(getpid());
        WritePng(stem + "-frame.png", frame, kSize);
        WritePng(stem + "-diff.png", diff, kSize);
        ADD_FAILURE() << "the frame differs from " << path << ": mean error " << meanError << "/255, " << beyond16
                      << " of " << pixels << " pixels off by more than 16, " << beyond8
                      << " by more than 8; the frame is " << stem << "-frame.png, the differences " << stem
                      << "-diff.png";
    }

    /// Makes the camera a stereo one, which keeps its shadow maps in its cache after a render.
    void KeepShadowMaps(Camera& camera)
    {
        // The device is a member of the fixture because it is registered by address and has to
        // outlive this helper. A test that calls this clears the cache and sets the device back to
        // null when it is done.
        SetIVRDevice(&m_VR);
        camera.SetSharedStereoCulling(true);
        ASSERT_TRUE(camera.GetStereoEnabled());
    }

    static constexpr int kSize = 64;
    bool m_OwnSettings = false;
    FakeVRDevice m_VR;
};
}

TEST_F(ShadowLlvmpipeTest, CubeCastsAHardDirectionalShadowOnTheGround)
{
    LogCapture log;
    Orvel::Material* material = ReceiverMaterial(ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    AddGroundAndCube(material);
    DownwardSun();
    Camera& camera = SceneCamera();

    // Under the cube (the footprint, away from its edges) and well beside it.
    const Vector3f under(0.0f, 0.0f, 0.0f);
    // The cube's footprint reaches 0.5 to each side of the origin, so 2.5 is far outside it while
    // still on the ground, which ends at 6.
    const Vector3f beside(2.5f, 0.0f, 0.0f);
    RenderFrame();
    ExpectMatchesGolden("ShadowDirectional");
    const int lit = RedAt(camera, beside);
    // Both values are taken before shadows are switched off below; lit then serves as the
    // reference for the second frame, in which the two points have to match.
    const int shadowed = RedAt(camera, under);
    EXPECT_NEAR(204, lit, 3) << "albedo 0.8 under a light straight above" << Joined(log);
    EXPECT_LE(shadowed, 3) << "hard shadow, strength 1, no ambient" << Joined(log);

    // Shadows off in the quality level: no dark patch.
    Quality().shadows = 0;
    RenderFrame();
    EXPECT_NEAR(lit, RedAt(camera, under), 1) << Joined(log);
    EXPECT_NEAR(lit, RedAt(camera, beside), 1);
}

TEST_F(ShadowLlvmpipeTest, AFrameAfterABiggerOneDrawsLikeAFreshOne)
{
    // A frame of 2 + 225 casters leaves its node queue, caster lists, sort records, visible nodes and
    // forward arrays kept at that size; the next frame of the ground and the cube alone draws into them
    // and must draw the shadow of the cube alone, as a process that never drew the bigger frame does.
    LogCapture log;
    Orvel::Material* material = ReceiverMaterial(ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    AddGroundAndCube(material);
    DownwardSun();
    Camera& camera = SceneCamera();
    Mesh* cube = NewObject<Mesh>(43);
    FillCube(*cube);
    std::vector<MeshRenderer*> extras;
    for (int x = 0; x < 15; ++x)
        for (int z = 0; z < 15; ++z)
        {
            // Positions run from -5.6 to 5.6 in steps of 0.8, all above the ground. At x = 10, z =
            // 7 a small cube sits at (2.4, 3, 0) and covers 2.2 to 2.6, so in the big frame it
            // shades the point (2.5, 0, 0) probed later. A caster left over from that frame would
            // darken the probe.
            MeshRenderer& renderer = AddMeshObject(cube, material, Vector3f(-5.6f + 0.8f * x, 3.0f, -5.6f + 0.8f * z));
            renderer.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(0.4f, 0.4f, 0.4f));
            extras.push_back(&renderer);
        }
    auto samples = [&]() {
        std::vector<std::vector<int> > pixels;
        // Every third pixel from 2 to 59 in both directions gives 400 samples, enough to notice a
        // stray cube or shadow anywhere in the picture.
        for (int y = 2; y < kSize - 2; y += 3)
            for (int x = 2; x < kSize - 2; x += 3)
                pixels.push_back(TargetPixel(x, y));
        return pixels;
    };
    // Arrays kept by earlier renders in the process are dropped first, so the size checked after
    // this frame comes from this frame alone.
    ReleaseKeptRenderArrays();
    RenderFrame();
    const std::vector<std::vector<int> > withExtras = samples();
    EXPECT_GT(GetKeptRenderArrayBytes(), (size_t)227 * sizeof(RenderNodeQueue::Node))
        << "the bigger frame's arrays are kept";

    // Disabled rather than destroyed, which takes the 225 cubes out of the drawing without
    // changing anything else in the scene.
    for (MeshRenderer* renderer : extras)
        renderer->SetEnabled(false);
    RenderFrame();
    ExpectMatchesGolden("ShadowDirectional");
    const Vector3f under(0.0f, 0.0f, 0.0f);
    const Vector3f beside(2.5f, 0.0f, 0.0f);
    EXPECT_NEAR(204, RedAt(camera, beside), 3) << "no shadow of a cube the last frame drew" << Joined(log);
    EXPECT_LE(RedAt(camera, under), 3) << Joined(log);
    const std::vector<std::vector<int> > kept = samples();
    EXPECT_NE(withExtras, kept) << "the small cubes were drawn in the bigger frame";

    ReleaseKeptRenderArrays();
    EXPECT_EQ(0u, GetKeptRenderArrayBytes());
    RenderFrame();
    // Compared exactly, with no tolerance: the scene is the same in both frames, and only the
    // origin of the arrays differs.
    EXPECT_EQ(kept, samples()) << "drawn with kept arrays and with fresh ones";
}

TEST_F(ShadowLlvmpipeTest, SpotLightShadowUnderTheCube)
{
    LogCapture log;
    Orvel::Material* material = LocalReceiverMaterial(ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    AddGroundAndCube(material);
    LocalLight(kLightSpot, Vector3f(0, 5.0f, 0), 20.0f, 90.0f);
    Camera& camera = SceneCamera();

    const Vector3f under(0.0f, 0.0f, 0.0f);
    // Seen from the light at height 5, the cube's top edge projects to 0.5 * 5 / 3 = 0.83 on the
    // ground, wider than the footprint under the sun. This point is 2.55 from the axis, about 27
    // degrees off it, so it lies beyond the shadow but inside the 45 degree half angle of the
    // cone.
    const Vector3f outside(2.5f, 0.0f, 0.5f);
    RenderFrame();
    ExpectMatchesGolden("ShadowSpot");
    const int footprint = RedAt(camera, under);
    const int lit = RedAt(camera, outside);
    Quality().shadows = 0;
    RenderFrame();
    EXPECT_GT(RedAt(camera, under), 100) << "lit without shadows" << Joined(log);
    EXPECT_LE(footprint, 3) << "only ambient (none here) under the cube" << Joined(log);
    EXPECT_NEAR(RedAt(camera, outside), lit, 1) << "outside the footprint as without shadows";
}

TEST_F(ShadowLlvmpipeTest, PointLightShadowsInBothDirections)
{
    LogCapture log;
    // The cube map stores distances as colour, so one of these two formats is enough, and without
    // either the test has nothing to draw into.
    if (!GetGraphicsCaps().supportsRenderTextureFormat[14] && !GetGraphicsCaps().supportsRenderTextureFormat[12])
        GTEST_SKIP() << "no float colour render textures for the cube map";
    Orvel::Material* material = LocalReceiverMaterial(ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    Mesh* ground = NewObject<Mesh>(43);
    FillGround(*ground, 12.0f);
    Mesh* cube = NewObject<Mesh>(43);
    FillCube(*cube);
    AddMeshObject(ground, material, Vector3f(0, 0, 0));
    // A light low between two cubes: each throws its shadow outwards on the ground.
    AddMeshObject(cube, material, Vector3f(-1.5f, 0.5f, 0));
    AddMeshObject(cube, material, Vector3f(1.5f, 0.5f, 0));
    LocalLight(kLightPoint, Vector3f(0, 1.5f, 0), 30.0f, 30.0f);
    Camera& camera = SceneCamera();

    // A ray from the light at height 1.5 over the cube's far top edge (2, 1) meets the ground at
    // 6, so the shadow runs from the cube to the ground's edge and 3.2 lies well within it.
    // Without shadows N.L there is 1.5 / 3.53 = 0.42, giving about 87, comfortably above the 20
    // asked for below.
    const Vector3f behindLeft(-3.2f, 0.0f, 0.0f);
    const Vector3f behindRight(3.2f, 0.0f, 0.0f);
    const Vector3f open(0.0f, 0.0f, 2.0f);
    RenderFrame();
    ExpectMatchesGolden("ShadowPoint");
    const int left = RedAt(camera, behindLeft);
    const int right = RedAt(camera, behindRight);
    const int lit = RedAt(camera, open);
    Quality().shadows = 0;
    RenderFrame();
    EXPECT_GT(RedAt(camera, behindLeft), 20) << "lit without shadows" << Joined(log);
    EXPECT_GT(RedAt(camera, behindRight), 20);
    EXPECT_LE(left, 3) << "the left cube's shadow" << Joined(log);
    EXPECT_LE(right, 3) << "the right cube's shadow";
    EXPECT_NEAR(RedAt(camera, open), lit, 1) << "open ground as without shadows";
}

TEST_F(ShadowLlvmpipeTest, FourCascadesCollectedIntoTheScreenSpaceMask)
{
    LogCapture log;
    UseScreenSpaceShadows();
    Quality().shadowCascades = 4;
    Quality().shadowCascade4Split = Vector3f(0.067f, 0.2f, 0.467f);
    // White: the red channel shows the mask's shadow term times N.L (1 under the sun).
    Orvel::Material* material = ScreenReceiverMaterial(ColorRGBAf(1, 1, 1, 1));
    Mesh* ground = NewObject<Mesh>(43);
    // Much larger than in the other tests, because the far cube stands at z = 20 and a 12-unit
    // ground would end at 6.
    FillGround(*ground, 80.0f);
    Mesh* cube = NewObject<Mesh>(43);
    FillCube(*cube);
    AddMeshObject(ground, material, Vector3f(0, 0, 0));
    AddMeshObject(cube, material, Vector3f(0, 1.5f, 0));
    MeshRenderer& far = AddMeshObject(cube, material, Vector3f(0, 1.5f, 20.0f));
    // Widened to 3 units so that its shadow still covers enough pixels and map texels at that
    // distance; the probe at x = 5 stays outside its edge at 1.5.
    far.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(3, 1, 3));
    DownwardSun();
    Camera& camera = NewCamera(Vector3f(0.0f, 5.0f, -6.0f));
    const float half = 0.5f * 25.0f * 3.14159265f / 180.0f;
    camera.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
    RenderIntoNewTarget(camera, kSize);
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    camera.SetRenderingPath(1);

    // Shadow distance 40 splits at 2.68, 8, 18.68: the near footprint (view depth about 7.5) lies in
    // cascade 1, the far one (about 25.7) in cascade 3.
    const Vector3f nearShadow(0.0f, 0.0f, 0.0f), nearLit(2.5f, 0.0f, 0.0f);
    const Vector3f farShadow(0.0f, 0.0f, 20.0f), farLit(5.0f, 0.0f, 20.0f);
    RenderFrame();
    EXPECT_LE(RedAt(camera, nearShadow), 3) << "the near caster's shadow" << Joined(log);
    EXPECT_LE(RedAt(camera, farShadow), 3) << "the far caster's shadow";
    EXPECT_GE(RedAt(camera, nearLit), 250) << "the mask is lit away from casters";
    EXPECT_GE(RedAt(camera, farLit), 250);

    // In stereo the cache keeps the shadow map itself; each render collects its own mask from it (the
    // second one from the cached map) and gives the mask back to the pool at the end.
    FakeVRDevice vr;
    SetIVRDevice(&vr);
    camera.SetSharedStereoCulling(true);
    // Counts the masks still handed out by the pool, recognised by their name. Entries that no
    // longer point to a texture are passed over.
    const auto maskTaken = [] {
        int masks = 0;
        for (const PPtr<RenderTexture>& texture : GetRenderBufferManager().GetTakenTextures())
        {
            const RenderTexture* t = texture;
            if (t != nullptr && std::string(t->GetName()) == "Screenspace ShadowMap")
                ++masks;
        }
        return masks;
    };
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame == 0 ? "stereo, fresh map" : "stereo, cached map");
        RenderFrame();
        EXPECT_LE(RedAt(camera, nearShadow), 3) << Joined(log);
        EXPECT_LE(RedAt(camera, farShadow), 3);
        EXPECT_GE(RedAt(camera, nearLit), 250);
        EXPECT_EQ(0, maskTaken()) << "the mask went back to the pool";
    }
    // The device is a local variable, so it has to be unregistered before the test returns, and
    // the maps that stereo kept are given up first.
    ClearShadowMapCache(&camera.GetShadowMapCache());
    SetIVRDevice(nullptr);
}

TEST_F(ShadowLlvmpipeTest, ACachedMapDrawsLikeAFreshOne)
{
    LogCapture log;
    Orvel::Material* material = ReceiverMaterial(ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    AddGroundAndCube(material);
    Light& sun = DownwardSun();
    Camera& camera = SceneCamera();
    // A stereo camera keeps its shadow map cache from one render to the next, so the second frame draws
    // with the map the first one stored (and both draw with the matrices the cull used).
    FakeVRDevice vr;
    SetIVRDevice(&vr);
    camera.SetSharedStereoCulling(true);
    ASSERT_TRUE(camera.GetStereoEnabled());

    // The points at 0.45 and 0.55 lie on either side of the footprint's edge at 0.5, where even a
    // slight change of the light matrix between the fresh and the cached map would flip a pixel.
    // The others are deep in the shadow and well out in the light.
    const Vector3f probes[] = { Vector3f(0, 0, 0), Vector3f(0.45f, 0, 0), Vector3f(0.55f, 0, 0),
                                Vector3f(2.5f, 0, 0), Vector3f(-1.0f, 0, 0.3f) };
    RenderFrame();
    std::vector<int> fresh;
    for (const Vector3f& p : probes)
        fresh.push_back(RedAt(camera, p));
    const ShadowCachingData* cached = FindShadowMapInCache(&camera.GetShadowMapCache(), sun.GetInstanceID());
    ASSERT_NE(nullptr, cached) << "the first frame stored its map";
    const RenderTexture* map = cached->shadowMap;

    RenderFrame();
    // The record is looked up again instead of reusing the earlier pointer, since the render in
    // between may have changed the cache. Equal texture pointers show that the map was kept.
    EXPECT_EQ(map, FindShadowMapInCache(&camera.GetShadowMapCache(), sun.GetInstanceID())->shadowMap)
        << "drawn from the cache, not stored again";
    for (size_t i = 0; i < fresh.size(); ++i)
        EXPECT_NEAR(fresh[i], RedAt(camera, probes[i]), 1) << i << Joined(log);
    EXPECT_LE(fresh[0], 3) << "the footprint is in shadow";
    EXPECT_NEAR(204, fresh[3], 3) << "lit beside it";
    ClearShadowMapCache(&camera.GetShadowMapCache());
    SetIVRDevice(nullptr);
}

TEST_F(ShadowLlvmpipeTest, TheDepthPassFillsTheCameraDepthTexture)
{
    LogCapture log;
    Mesh* cube = NewObject<Mesh>(43);
    FillCube(*cube);
    Mesh* quad = NewObject<Mesh>(43);
    FillGround(*quad, 4.0f);
    AddMeshObject(cube, ReceiverMaterial(ColorRGBAf(1, 1, 1, 1)), Vector3f(0, 0, 5.0f));
    // A quad before the camera, facing it, that shows the depth texture over the whole view; it has no
    // caster pass and a transparent queue, so the depth pass leaves it out.
    const std::string text = "Shader \"Test/DepthToColor\" {\nSubShader { Tags { \"Queue\"=\"Transparent\" }\n"
                             "Pass { ZTest Always ZWrite Off Cull Off Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
                             "Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
    Orvel::Material* show = MakeMaterial(text, { Program(kDepthToColorGLSL) }, ColorRGBAf(1, 1, 1, 1));
    MeshRenderer& screen = AddMeshObject(quad, show, Vector3f(0, 0, 1.0f));
    // Minus 90 degrees turns the ground's upward normal to (0, 0, -1), towards the camera at the
    // origin. Four units wide at distance 1, the quad reaches 2 to each side and so fills any view
    // up to about 126 degrees.
    const float half = 0.5f * -90.0f * 3.14159265f / 180.0f;
    screen.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(std::sin(half), 0, 0, std::cos(half)));
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    RenderIntoNewTarget(camera, kSize);
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    camera.SetRenderingPath(1);
    camera.SetDepthTextureMode(1);

    RenderFrame();
    // The cube's front face is at z = 4.5, which gives a depth of 100 * (4.5 - 0.3) / (4.5 * 99.7)
    // = 0.936, or about 239 of 255. The limits 200 and 255 leave room on both sides.
    const int object = TargetPixel(kSize / 2, kSize / 2)[0];
    EXPECT_LT(object, 255) << "the cube's depth" << Joined(log);
    EXPECT_GT(object, 200) << "5 units away on a 0.3 to 100 range";
    for (const int corner : { 2, kSize - 3 })
        EXPECT_EQ(255, TargetPixel(corner, corner)[0]) << "the background stays at depth 1";
}

TEST_F(ShadowLlvmpipeTest, ShadowMapsReadBackThroughDepthToColor)
{
    LogCapture log;
    // The spot light's map is drawn for receivers with an additive pass; the sun's for the base pass.
    Orvel::Material* local = LocalReceiverMaterial(ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    Mesh* ground = NewObject<Mesh>(43);
    FillGround(*ground, 12.0f);
    Mesh* cube = NewObject<Mesh>(43);
    FillCube(*cube);
    MeshRenderer* renderers[] = { &AddMeshObject(ground, local, Vector3f(0, 0, 0)),
                                  &AddMeshObject(cube, local, Vector3f(0, 1.5f, 0)) };
    // The wide angle matters for the corner check: at 60 degrees off the axis the map reaches 5 *
    // tan 60 = 8.66 on the ground, past its edge at 6. With 90 degrees it would reach only 5 and
    // the corners would show the ground.
    Light& spot = LocalLight(kLightSpot, Vector3f(0, 5.0f, 0), 20.0f, 120.0f);
    Camera& camera = SceneCamera();
    KeepShadowMaps(camera);
    RenderFrame();
    const ShadowCachingData* spotRecord = FindShadowMapInCache(&camera.GetShadowMapCache(), spot.GetInstanceID());
    ASSERT_NE(nullptr, spotRecord) << Joined(log);
    RenderTexture* spotMap = spotRecord->shadowMap;
    ASSERT_NE(nullptr, spotMap);
    {
        SCOPED_TRACE("spot light");
        const int w = spotMap->GetWidth(), h = spotMap->GetHeight();
        const std::vector<int> texels = ReadShadowMap(spotMap);
        ASSERT_EQ((size_t)(w * h), texels.size());
        EXPECT_LT(texels[(size_t)((h / 2) * w + w / 2)], 255) << "the cube straight below the light";
        for (const int corner : { 0, w - 1, (h - 1) * w, h * w - 1 })
            EXPECT_EQ(255, texels[(size_t)corner]) << "the corners look past the ground and stay cleared";
    }
    // Drops the spot light's map before the second half, and with it spotRecord and spotMap, which
    // must not be used from here on.
    ClearShadowMapCache(&camera.GetShadowMapCache());

    spot.SetEnabled(false);
    Orvel::Material* base = ReceiverMaterial(ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f));
    // The same two objects are drawn with a material whose base pass receives the sun, as the
    // local material's base pass is plain black.
    for (MeshRenderer* renderer : renderers)
        renderer->SetMaterial(PPtr<Orvel::Material>(base), 0);
    Light& sun = DownwardSun();
    RenderFrame();
    const ShadowCachingData* sunRecord = FindShadowMapInCache(&camera.GetShadowMapCache(), sun.GetInstanceID());
    ASSERT_NE(nullptr, sunRecord) << Joined(log);
    // The border check below treats the whole texture as a single tile, which holds only while
    // there is one cascade.
    ASSERT_EQ(1, sunRecord->cascadeCount);
    {
        SCOPED_TRACE("one directional cascade");
        RenderTexture* map = sunRecord->shadowMap;
        const int w = map->GetWidth(), h = map->GetHeight();
        const std::vector<int> texels = ReadShadowMap(map);
        ASSERT_EQ((size_t)(w * h), texels.size());
        int frameDrawn = 0;
        // Counts border texels that are not at the cleared value, first the top and bottom rows,
        // then the left and right columns. Corners are visited twice, which does not matter as the
        // expected count is zero.
        for (int x = 0; x < w; ++x)
            frameDrawn += (texels[(size_t)x] != 255) + (texels[(size_t)((h - 1) * w + x)] != 255);
        for (int y = 0; y < h; ++y)
            frameDrawn += (texels[(size_t)(y * w)] != 255) + (texels[(size_t)(y * w + w - 1)] != 255);
        EXPECT_EQ(0, frameDrawn) << "the one-pixel frame is never drawn";
        // Guards against the border check passing on an empty map: more than half of the texels
        // within the frame have to hold something nearer than the cleared depth.
        int inside = 0;
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
                inside += texels[(size_t)(y * w + x)] < 255;
        EXPECT_GT(inside, (w - 2) * (h - 2) / 2) << "the ground and the cube fill the tile";
    }
    ClearShadowMapCache(&camera.GetShadowMapCache());
    SetIVRDevice(nullptr);
}
