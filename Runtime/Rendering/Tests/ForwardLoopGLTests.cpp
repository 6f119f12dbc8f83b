/*
 * Renders small scenes of cubes into a 64x64 target and compares the pixels read back with colours
 * worked out by hand. The fixture supplies shaders, materials, the cube mesh, the camera and
 * lights. A test puts these together, calls RenderFrame and samples the picture, mostly at the
 * centre pixel (32, 32). Expected values come from the same arithmetic that the GLSL or the blend
 * state performs, with a tolerance of a few byte steps for rounding. Tests that render more than
 * once keep the device and camera and change only the objects, lights or settings between frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Rendering/Tests/LlvmpipeRenderTest.h"
#include "Runtime/Shaders/Lumora/ParseShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

// Forward-rendered frames on the GL core device over Mesa's software
// rasteriser: a camera renders a mesh through culling, the render loop and the
// forward loop, and the back buffer is read back.

namespace
{
using namespace FixtureShaders;

class ForwardLoopLlvmpipeTest : public LlvmpipeRenderTest
{
protected:
    // The size has to agree with the 64 given to the camera's target in BlackCamera, because the
    // tests treat 63 as the last pixel and (32, 32) as the centre.
    void SetUp() override { StartDevice(64); }

    // The shader text carries tags and pass state while the GLSL carries the programs, so one GLSL
    // source can serve several pass states; kUnlitGLSL is used with both the opaque and the
    // transparent text.
    Shader* MakeShader(const std::string& text, const char* code) { return MakeShaderFromBlob(text, GLSLBlob(code)); }
    Orvel::Material* MakeMaterial(Shader* shader, const ColorRGBAf& color) { return MakeColorMaterial(shader, color); }

    /// A unit cube made in code.
    Mesh* CubeMesh()
    {
        Mesh* mesh = NewObject<Mesh>(43);
        FillCube(*mesh);
        return mesh;
    }

    /// A camera rendering into a new 64x64 render texture with depth.
    Camera& BlackCamera()
    {
        // A test that renders several frames calls this once and goes on drawing into the same
        // target.
        Camera& camera = NewCamera();
        RenderIntoNewTarget(camera, 64);
        return camera;
    }

    std::vector<int> Pixel(int x, int y) { return TargetPixel(x, y); }

    // The tolerance is in byte steps and applies to each channel separately. It returns void
    // because ASSERT_EQ needs that; a failed size check leaves only this helper, before the loop
    // could index past the end, and the calling test carries on.
    static void ExpectNear(const std::vector<int>& expected, const std::vector<int>& actual, int tolerance)
    {
        ASSERT_EQ(4u, actual.size());
        for (size_t i = 0; i < 4; ++i)
            EXPECT_LE(std::abs(expected[i] - actual[i]), tolerance) << "channel " << i << " is " << actual[i];
    }

    /// A directional light on a new game object, shining along +z (the camera's view).
    Light& NewSun()
    {
        // Each call makes another object, so lights add up within a test. No rotation is set, so
        // the direction is that of a new transform. The point light test also starts from this
        // light and then changes its type, colour and position.
        Orvel::GameObject& go = NewGameObject("Sun");
        Light* light = static_cast<Light*>(AddComponentUnchecked(go, ClassTraits_Light::kClassID, nullptr, nullptr));
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        light->SetIntensity(1.0f);
        return *light;
    }
};
}

TEST_F(ForwardLoopLlvmpipeTest, FirstForwardRenderedFrameShowsAnUnlitCube)
{
    // Created before the shader is parsed so that messages from parsing can be printed if the
    // assertion below fails.
    LogCapture log;
    Shader* unlit = MakeShader(UnlitShaderText("Test/Unlit"),
                               kUnlitGLSL);
    // Everything after this needs a parsed shader, so the test stops here rather than failing
    // later on a wrong colour.
    ASSERT_NE(nullptr, unlit->GetParsedShader()) << Joined(log);
    Orvel::Material* material = MakeMaterial(unlit, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    Mesh* cube = CubeMesh();
    AddMeshObject(cube, material, Vector3f(0, 0, 3));
    BlackCamera();

    RenderFrame();
    // The cube covers only the middle of the picture, so all four corners must still hold the
    // clear colour. No shading or rounding is involved there, hence the exact comparison.
    for (const auto& corner : { std::make_pair(0, 0), std::make_pair(63, 0), std::make_pair(0, 63),
                                std::make_pair(63, 63) })
        EXPECT_EQ((std::vector<int>{ 0, 0, 0, 255 }), Pixel(corner.first, corner.second));
    // The material colour in bytes: 0.25 * 255 = 63.75 gives 64, 0.5 * 255 = 127.5 gives 128 and
    // 0.75 * 255 = 191.25 gives 191.
    ExpectNear({ 64, 128, 191, 255 }, Pixel(32, 32), 2);
}

TEST_F(ForwardLoopLlvmpipeTest, LitCubeInADirectionalLight)
{
    LogCapture log;
    Shader* diffuse = MakeShader(DiffuseShaderText("Test/Diffuse"),
                                 kDiffuseGLSL);
    ASSERT_NE(nullptr, diffuse->GetParsedShader()) << Joined(log);
    const ColorRGBAf albedo(0.8f, 0.6f, 0.4f, 1.0f);
    Orvel::Material* material = MakeMaterial(diffuse, albedo);
    MeshRenderer& renderer = AddMeshObject(CubeMesh(), material, Vector3f(0, 0, 3));
    // Turned 30 degrees about y: the face the centre ray meets has N.L = cos 30.
    const float half = 15.0f * 3.14159265f / 180.0f;
    // A quaternion holds the sine and cosine of half the angle, so 15 degrees here makes a turn of
    // 30.
    renderer.GetGameObject().GetComponentTransform().SetRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
    Light& sun = NewSun();
    BlackCamera();

    RenderFrame();
    // Doubling the half angle gives back the full turn: cos 30 = 0.866.
    const float nDotL = std::cos(2.0f * half);
    // Albedo times N.L, rounded to bytes: 0.8 * 0.866 * 255 = 176.7 gives 177, and the other two
    // channels give 133 and 88. The white light of intensity 1 leaves these values unscaled.
    const std::vector<int> expected = { (int)(albedo.r * nDotL * 255.0f + 0.5f), (int)(albedo.g * nDotL * 255.0f + 0.5f),
                                        (int)(albedo.b * nDotL * 255.0f + 0.5f), 255 };
    ExpectNear(expected, Pixel(32, 32), 3);
    EXPECT_EQ((std::vector<int>{ 0, 0, 0, 255 }), Pixel(1, 1));

    // With its only light disabled the scene must give black at the centre, so the colour checked
    // above came from the sun and not from an ambient term.
    sun.SetEnabled(false);
    RenderFrame();
    ExpectNear({ 0, 0, 0, 255 }, Pixel(32, 32), 1);
}

// Both cubes cover the centre pixel, and the nearer one must be seen there whichever was added
// first.
TEST_F(ForwardLoopLlvmpipeTest, NearerOpaqueCubeWinsInEitherOrder)
{
    Shader* unlit = MakeShader(UnlitShaderText("Test/Unlit"),
                               kUnlitGLSL);
    Orvel::Material* nearMaterial = MakeMaterial(unlit, ColorRGBAf(1, 0, 0, 1));
    Orvel::Material* farMaterial = MakeMaterial(unlit, ColorRGBAf(0, 1, 0, 1));
    Mesh* cube = CubeMesh();
    BlackCamera();
    for (bool nearFirst : { true, false })
    {
        std::vector<MeshRenderer*> added;
        if (nearFirst)
            added.push_back(&AddMeshObject(cube, nearMaterial, Vector3f(0, 0, 3)));
        // The shift of 0.2 leaves the far cube spanning x from -0.3 to 0.7, so it still lies
        // behind the near cube on the centre ray.
        added.push_back(&AddMeshObject(cube, farMaterial, Vector3f(0.2f, 0, 5)));
        if (!nearFirst)
            added.push_back(&AddMeshObject(cube, nearMaterial, Vector3f(0, 0, 3)));
        RenderFrame();
        ExpectNear({ 255, 0, 0, 255 }, Pixel(32, 32), 1);
        // This round's cubes must go before the next round adds its own; otherwise the scene would
        // hold objects from both insertion orders and the second result would prove nothing. The
        // mesh, materials and camera are kept.
        for (MeshRenderer* renderer : added)
            DestroyObjectHighLevel(&renderer->GetGameObject(), true);
        RenderManager::UpdateAllRenderers();
    }
}

// No mesh object is placed in the scene, so whatever colour appears comes from the two command
// buffers.
TEST_F(ForwardLoopLlvmpipeTest, CommandBuffersRunAtTheForwardEvents)
{
    Shader* unlit = MakeShader(UnlitShaderText("Test/Unlit"),
                               kUnlitGLSL);
    Orvel::Material* material = MakeMaterial(unlit, ColorRGBAf(0, 0, 1, 1));
    Mesh* cube = CubeMesh();
    Camera& camera = BlackCamera();

    // Event 10 (before the opaque draws): clear to green, then draw a blue cube 3 ahead.
    RenderingCommandBuffer* before = new (kMemRenderer, 16, __FILE__, __LINE__) RenderingCommandBuffer();
    before->AddClearRenderTarget(1, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    Matrix4x4f matrix = Matrix4x4f::identity;
    // Row 2, column 3 is the z translation, so the cube is drawn 3 units in front of the camera
    // without needing a transform.
    matrix.Get(2, 3) = 3.0f;
    before->AddDrawMesh(matrix, cube, material, 0, -1, nullptr);
    camera.GetRenderEventsContext().AddCommandBuffer(10, before);
    // Event 17 (after the transparent draws): a temporary texture, a copy into it and back to the target.
    RenderingCommandBuffer* after = new (kMemRenderer, 16, __FILE__, __LINE__) RenderingCommandBuffer();
    // The name's index ties the commands together: the texture is requested under it, and the blit
    // below finds its destination by the same index.
    const Lumora::FastPropertyName temp("_CmdTemp");
    after->AddGetTempRT(temp, 64, 64, (RenderTextureFormat)0, (DepthBufferFormat)0, 1, 0, 1);
    after->AddBlitRenderTarget(RenderTextureParam(2, -1, 0), RenderTextureParam(15, temp.index, 0), nullptr, 0);
    // The blit leaves the temporary texture as the destination, so the camera's target is bound
    // again before the buffer ends.
    after->AddSetRenderTarget(RenderTextureParam(2, -1, 0), 0, (CubemapFace)-1);
    camera.GetRenderEventsContext().AddCommandBuffer(17, after);

    LogCapture log;
    RenderFrame();
    // Green away from the cube shows that the buffer's clear took effect over the camera's own
    // black one, and that the copy made at event 17 left the picture intact.
    EXPECT_EQ((std::vector<int>{ 0, 255, 0, 255 }), Pixel(1, 1)) << Joined(log);
    EXPECT_EQ((std::vector<int>{ 0, 0, 255, 255 }), Pixel(32, 32)) << Joined(log);
    EXPECT_TRUE(after->GetTempRTs().empty()) << "released after the camera render";

    // The camera lets go of the buffers before the test releases its own references to them.
    camera.GetRenderEventsContext().RemoveAllCommandBuffers();
    before->Release();
    after->Release();
}

namespace
{
/// _Color lit by the current pixel light, directional (w 0) or at a position (w 1), without attenuation.
const char* const kPixelLightGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nuniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Object2World;\nout vec3 worldNormal;\nout vec3 worldPos;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldNormal = mat3(_Object2World) * in_NORMAL0;\n"
    "  worldPos = (_Object2World * in_POSITION0).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
    "in vec3 worldNormal;\nin vec3 worldPos;\nout vec4 color;\n"
    "void main() { vec3 l = normalize(_WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w);\n"
    "  float d = max(0.0, dot(normalize(worldNormal), l));\n"
    "  color = vec4(_Color.rgb * _LightColor0.rgb * d, 1.0); }\n#endif\n";

// Both stages name program 0 because one GLSL text holds the two of them, separated by the VERTEX
// and FRAGMENT defines. The leading space keeps the text apart from whatever pass state is put
// before it.
const char* const kPrograms =
    " Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } ";

/// A base pass for the main light and an additive pass per further pixel light.
std::string ForwardAddShaderText()
{
    // Blend One One adds each further light's result to what the base pass wrote. ZWrite can be
    // off in that pass because the base pass has already laid down the same surface's depth.
    return std::string("Shader \"Test/DiffuseAdd\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
                       "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
                       "Pass { Tags { \"LightMode\"=\"ForwardBase\" }") +
           kPrograms +
           "}\n"
           "Pass { Tags { \"LightMode\"=\"ForwardAdd\" } Blend One One ZWrite Off" +
           kPrograms + "}\n}\n}\n";
}

/// Alpha-blended, drawn back to front in the transparent queue; passState goes before the programs.
std::string TransparentShaderText(const std::string& passState)
{
    // With ZWrite Off a transparent cube leaves no depth behind, so the picture depends on the
    // order of drawing, which is what the sorting tests measure.
    return "Shader \"Test/Transparent\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Transparent\" }\n"
           "Pass { ZWrite Off Blend SrcAlpha OneMinusSrcAlpha " +
           passState + kPrograms + "}\n}\n}\n";
}

/// dst after drawing src over it with SrcAlpha, OneMinusSrcAlpha on every channel.
ColorRGBAf Over(const ColorRGBAf& src, const ColorRGBAf& dst)
{
    // Alpha is blended like the colours, so it does not stay at 1. Red at alpha 0.5 over opaque
    // black gives (0.5, 0, 0) with alpha 0.5 * 0.5 + 1 * 0.5 = 0.75.
    const float a = src.a;
    return ColorRGBAf(src.r * a + dst.r * (1 - a), src.g * a + dst.g * (1 - a), src.b * a + dst.b * (1 - a),
                      src.a * a + dst.a * (1 - a));
}

// Adding 0.5 before the cast rounds to the nearest byte, so 127.5 becomes 128. Nothing is clamped,
// so the channels must already lie between 0 and 1.
std::vector<int> Bytes(const ColorRGBAf& c)
{
    return { (int)(c.r * 255.0f + 0.5f), (int)(c.g * 255.0f + 0.5f), (int)(c.b * 255.0f + 0.5f),
             (int)(c.a * 255.0f + 0.5f) };
}
}

TEST_F(ForwardLoopLlvmpipeTest, TransparentCubesBlendBackToFrontAndSortingOrderDecidesAtEqualDistance)
{
    LogCapture log;
    Shader* transparent = MakeShader(TransparentShaderText(""), kUnlitGLSL);
    ASSERT_NE(nullptr, transparent->GetParsedShader()) << Joined(log);
    // Unequal alphas make the two drawing orders easy to tell apart. Blue over red gives about
    // (51, 0, 153, 168), while red over blue gives about (128, 0, 77, 161).
    const ColorRGBAf red(1, 0, 0, 0.5f), blue(0, 0, 1, 0.6f);
    Orvel::Material* redMaterial = MakeMaterial(transparent, red);
    Orvel::Material* blueMaterial = MakeMaterial(transparent, blue);
    Mesh* cube = CubeMesh();
    BlackCamera();
    // Matches the camera's clear colour, alpha included, and is the bottom layer of each expected
    // blend.
    const ColorRGBAf black(0, 0, 0, 1);

    // Different distances: the far (red) cube is drawn first whichever is added first.
    for (bool nearFirst : { true, false })
    {
        std::vector<MeshRenderer*> added;
        if (nearFirst)
            added.push_back(&AddMeshObject(cube, blueMaterial, Vector3f(0, 0, 3)));
        added.push_back(&AddMeshObject(cube, redMaterial, Vector3f(0.2f, 0, 5)));
        if (!nearFirst)
            added.push_back(&AddMeshObject(cube, blueMaterial, Vector3f(0, 0, 3)));
        RenderFrame();
        // The nested calls read from the inside out in drawing order: red onto black first, then
        // blue onto that.
        ExpectNear(Bytes(Over(blue, Over(red, black))), Pixel(32, 32), 2);
        for (MeshRenderer* renderer : added)
            DestroyObjectHighLevel(&renderer->GetGameObject(), true);
        RenderManager::UpdateAllRenderers();
    }

    // Equal distances: the higher sorting order is drawn last, on top.
    MeshRenderer& first = AddMeshObject(cube, redMaterial, Vector3f(0, 0, 4));
    MeshRenderer& second = AddMeshObject(cube, blueMaterial, Vector3f(0, 0, 4));
    // Both cubes sit at the same place. Swapping only the sorting orders between the two frames
    // must swap the result, which rules out insertion order as the deciding factor.
    first.SetSortingOrder(1);
    second.SetSortingOrder(0);
    RenderFrame();
    ExpectNear(Bytes(Over(red, Over(blue, black))), Pixel(32, 32), 2);
    first.SetSortingOrder(0);
    second.SetSortingOrder(1);
    RenderFrame();
    ExpectNear(Bytes(Over(blue, Over(red, black))), Pixel(32, 32), 2);
}

TEST_F(ForwardLoopLlvmpipeTest, PassCullOffAndZTestAlwaysReachTheDevice)
{
    // A cube seen from inside shows only back faces; Cull Off draws them, and
    // ZTest Always draws a far cube over a nearer opaque one.
    LogCapture log;
    Shader* unlit = MakeShader(UnlitShaderText("Test/Unlit"), kUnlitGLSL);
    // Parsed while no device is current, as shaders loaded before the device starts are.
    GfxDevice* current = &GetGfxDevice();
    SetGfxDevice(nullptr);
    Shader* always = MakeShader(TransparentShaderText("Cull Off ZTest Always"), kUnlitGLSL);
    // Put back before the assertion below, since a failure there leaves the test at once and would
    // otherwise leave no current device for the teardown.
    SetGfxDevice(current);
    ASSERT_NE(nullptr, always->GetParsedShader()) << Joined(log);
    Mesh* cube = CubeMesh();
    BlackCamera();
    AddMeshObject(cube, MakeMaterial(unlit, ColorRGBAf(0, 1, 0, 1)), Vector3f(0, 0, 3));
    MeshRenderer& inside = AddMeshObject(cube, MakeMaterial(always, ColorRGBAf(1, 0, 0, 1)), Vector3f(0, 0, 0));
    // Scaled by 20, the unit cube reaches 10 units each way and encloses the camera. Its far wall
    // lies well behind the green cube's front face at z = 2.5, so an ordinary depth test would
    // reject it at the centre.
    inside.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(20, 20, 20));
    RenderFrame();
    // The transparent queue draws after the opaque cube, and alpha 1 makes the blend replace the
    // colour completely, so the result is pure red.
    EXPECT_EQ((std::vector<int>{ 255, 0, 0, 255 }), Pixel(32, 32)) << Joined(log);
    // No green cube lies here, so this pixel shows the back-facing wall by itself and depends on
    // Cull Off alone.
    EXPECT_EQ((std::vector<int>{ 255, 0, 0, 255 }), Pixel(1, 1)) << Joined(log);
}

TEST_F(ForwardLoopLlvmpipeTest, APointLightAddsItsForwardAddTerm)
{
    LogCapture log;
    Shader* shader = MakeShader(ForwardAddShaderText(), kPixelLightGLSL);
    ASSERT_NE(nullptr, shader->GetParsedShader()) << Joined(log);
    const ColorRGBAf albedo(0.4f, 0.3f, 0.2f, 1.0f);
    AddMeshObject(CubeMesh(), MakeMaterial(shader, albedo), Vector3f(0, 0, 3));
    NewSun().SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    BlackCamera();
    RenderFrame();
    // The directional light shines along the view onto the face at z = 2.5: N.L = 1.
    const std::vector<int> sunOnly = Pixel(32, 32);
    // Half of each albedo channel: 0.4 * 0.5 * 255 = 51 for red, and about 38 and 26 for green and
    // blue.
    ExpectNear(Bytes(ColorRGBAf(albedo.r * 0.5f, albedo.g * 0.5f, albedo.b * 0.5f, 1)), sunOnly, 3);

    // Point lights beside the view: each adds albedo x colour x N.L through the ForwardAdd pass.
    std::vector<int> previous = sunOnly;
    const Vector3f positions[2] = { Vector3f(0.5f, 0, 1.5f), Vector3f(-1.0f, 0.5f, 1.0f) };
    const ColorRGBAf colors[2] = { ColorRGBAf(0.6f, 0.6f, 0.6f, 1), ColorRGBAf(0.3f, 0.5f, 0.7f, 1) };
    for (int k = 0; k < 2; ++k)
    {
        // The light is created as a sun and turned into a point light before the frame is
        // rendered. It stays in the scene, so the second pass of the loop has both point lights
        // active.
        Light& point = NewSun();
        point.SetType(kLightPoint);
        point.SetColor(colors[k]);
        point.GetGameObject().GetComponentTransform().SetPosition(positions[k]);
        RenderFrame();
        // The centre ray meets the cube at (0, 0, 2.5), where the normal is -z. That is why N.L is
        // the negated z of the direction to the light.
        const Vector3f toLight = positions[k] - Vector3f(0, 0, 2.5f);
        // For the first light the direction is (0.5, 0, -1) with length 1.118, so N.L is 0.894 and
        // red should rise by 0.4 * 0.6 * 0.894 * 255, about 55.
        const float nDotL = std::max(0.0f, -toLight.z / Magnitude(toLight));
        const std::vector<int> now = Pixel(32, 32);
        const float term[3] = { albedo.r * colors[k].r * nDotL, albedo.g * colors[k].g * nDotL,
                                albedo.b * colors[k].b * nDotL };
        // Only the increase over the previous frame is compared, which isolates the newest light.
        // Red ends near 51 + 55 + 25 = 131, so no channel saturates and hides part of a term.
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(now[(size_t)c] - previous[(size_t)c] - (int)(term[c] * 255.0f + 0.5f)), 3)
                << "light " << k << " channel " << c << ": " << previous[(size_t)c] << " -> " << now[(size_t)c];
        previous = now;
    }
}

TEST_F(ForwardLoopLlvmpipeTest, DynamicBatchingOnAndOffGiveTheSameImage)
{
    Shader* unlit = MakeShader(UnlitShaderText("Test/Unlit"), kUnlitGLSL);
    Orvel::Material* materials[2] = { MakeMaterial(unlit, ColorRGBAf(0.9f, 0.4f, 0.1f, 1)),
                                      MakeMaterial(unlit, ColorRGBAf(0.1f, 0.5f, 0.8f, 1)) };
    Mesh* cube = CubeMesh();
    for (int i = 0; i < 20; ++i)
    {
        // A grid of five columns and four rows with alternating materials and three depths. Cube
        // 7, for example, is at (-0.2, -0.6, 6.3) with the second material.
        MeshRenderer& renderer =
            AddMeshObject(cube, materials[i % 2], Vector3f(-2.0f + 0.9f * (float)(i % 5), -1.5f + 0.9f * (float)(i / 5), 6.0f + 0.3f * (float)(i % 3)));
        // Cubes 0.6 wide at a spacing of 0.9 leave gaps, so a cube that batching put in the wrong
        // place would change the sampled pixels.
        renderer.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(0.6f, 0.6f, 0.6f));
    }
    BlackCamera();
    BuildSettings* settings =
        static_cast<BuildSettings*>(Object::Produce(BuildSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // The test still owns the settings; they are installed only so that the frames below are
    // rendered with its batching flag.
    SetBuildSettingsPtr(settings);
    std::vector<std::vector<int> > images[2];
    for (int batching = 0; batching < 2; ++batching)
    {
        settings->enableDynamicBatching = batching == 1;
        RenderFrame();
        // Every third pixel in each direction gives 22 * 22 = 484 samples. Both images are sampled
        // in the same order, so equal indices mean the same pixel.
        for (int y = 0; y < 64; y += 3)
            for (int x = 0; x < 64; x += 3)
                images[batching].push_back(Pixel(x, y));
    }
    // The global pointer is cleared before the object is deleted, so it never refers to freed
    // settings.
    SetBuildSettingsPtr(nullptr);
    LockObjectCreation();
    delete_object_internal(settings);
    UnlockObjectCreation();
    int coloured = 0;
    for (size_t i = 0; i < images[0].size(); ++i)
    {
        ExpectNear(images[0][i], images[1][i], 1);
        // Both materials have some red (0.9 and 0.1) and the background has none, so a non-zero
        // red byte marks a cube. Without this count two empty images would also pass as equal.
        coloured += images[0][i][0] != 0 ? 1 : 0;
    }
    EXPECT_GT(coloured, 20) << "the cubes are in view";
}
