#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Rendering/Records/CameraParameters.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Names/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/Names/FastPropertyName.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/Formats/Image.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/osx/Platform/MetalShellInstall.h"
#include "Tests/SampleGame/SampleMetalPrograms.h"

// The sample's small scene (a lit ground, a lit cube, a lit sphere and an
// unlit ball in front of the cube, under a directional light), seen from two
// views, drawn in one process by the Metal device on the stand-in's rasteriser
// and by the GL core device on Mesa's llvmpipe. Each device is made by the
// player's own factory (the Metal one behind the shell's presentation
// surface); each shader is the sample's, with GLSL and Metal sub-programs, so
// that each device loads its own programs; the frame goes through the device
// as the renderer drives it (matrices, the light's built-in values, pass
// set-up, mesh draws) and each picture comes back through the device's own
// readback.

namespace
{
const int kWidth = 640;
const int kHeight = 480;
// Levels per channel within which two pixels agree, and the share of the
// pixels that must agree: edge pixels may rasterise differently, the shading
// formulas are the same.
const int kLevels = 8;
const double kAgreeing = 0.99;

const ColorRGBAf kClearColor(0.2f, 0.3f, 0.5f, 1.0f);
const ColorRGBAf kGroundColor(0.3f, 0.7f, 0.3f, 1.0f);
const ColorRGBAf kCubeColor(0.9f, 0.3f, 0.2f, 1.0f);
const ColorRGBAf kSphereColor(0.3f, 0.5f, 0.9f, 1.0f);
const ColorRGBAf kBallColor(0.9f, 0.9f, 0.2f, 1.0f);
const float kDegrees = 3.14159265f / 180.0f;

/// How the frame is seen and lit.
struct SceneSetup
{
    const char* name;
    Vector3f cameraPosition;
    /// The point the camera looks at.
    Vector3f cameraTarget;
    /// The light's colour as the forward loop hands it to the programs (colour x intensity).
    ColorRGBAf lightColor;
    /// The direction towards the sun, as a directional light's _WorldSpaceLightPos0 gives it.
    Vector3f towardsSun;

    /// Turned about y, then pitched about x, so that the view's +z meets the target.
    Quaternionf CameraRotation() const
    {
        const Vector3f d = cameraTarget - cameraPosition;
        const float yaw = std::atan2(d.x, d.z);
        const float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
        return Quaternionf(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)) *
               Quaternionf(std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f));
    }
    /// The camera's world-to-view matrix (the view looks down -z).
    Matrix4x4f View() const
    {
        Matrix4x4f flip, inverse, view;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        inverse.SetTRInverse(cameraPosition, CameraRotation());
        MultiplyMatrices4x4(&flip, &inverse, &view);
        return view;
    }
    Matrix4x4f Projection() const
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, (float)kWidth / (float)kHeight, 0.3f, 100.0f);
        return projection;
    }
};

Vector3f Direction(float pitchDegrees, float yawDegrees)
{
    const float pitch = pitchDegrees * kDegrees, yaw = yawDegrees * kDegrees;
    return Vector3f(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
}

std::vector<SceneSetup> SceneSetups()
{
    return {
        // The sample's camera, 3 up and 8 back looking at the origin; the sun 50
        // degrees up behind it. The ground reaches behind the camera: the near
        // plane cuts it.
        {"the sample's view", Vector3f(0.0f, 3.0f, -8.0f), Vector3f(0.0f, 0.0f, 0.0f), ColorRGBAf(1.0f, 0.95f, 0.8f, 1.0f),
         Direction(50.0f, 180.0f)},
        // Low and from the side, under a coloured sun low on the right: faces
        // turned away from it are black.
        {"low from the side", Vector3f(4.0f, 1.5f, -4.0f), Vector3f(0.0f, 0.5f, 0.0f), ColorRGBAf(0.9f, 0.6f, 1.0f, 1.0f),
         Direction(20.0f, 100.0f)},
    };
}

/// One drawn object: its mesh, whether it is lit, its colour and its placement.
struct SceneObject
{
    enum MeshKind { kGround, kCube, kSphere } mesh;
    bool lit;
    ColorRGBAf color;
    Vector3f position;
    float yawDegrees;
    float scale;

    Matrix4x4f World() const
    {
        const float half = yawDegrees * 0.5f * kDegrees;
        Matrix4x4f world;
        world.SetTRS(position, Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)), Vector3f(scale, scale, scale));
        return world;
    }
};

std::vector<SceneObject> SceneObjects()
{
    return {
        {SceneObject::kGround, true, kGroundColor, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 1.0f},
        {SceneObject::kCube, true, kCubeColor, Vector3f(-1.5f, 0.5f, 0.0f), 30.0f, 1.0f},
        {SceneObject::kSphere, true, kSphereColor, Vector3f(2.0f, 1.0f, 0.5f), 0.0f, 2.0f},
        // In front of the cube's corner: the depth test keeps it over the cube.
        {SceneObject::kSphere, false, kBallColor, Vector3f(-0.9f, 0.5f, -1.2f), 0.0f, 0.6f},
    };
}

/// The window pixel (x from the left, y from the bottom) at which a world point is drawn.
Vector3f WindowPosition(const SceneSetup& setup, const Vector3f& point)
{
    Matrix4x4f viewProjection;
    const Matrix4x4f view = setup.View(), projection = setup.Projection();
    MultiplyMatrices4x4(&projection, &view, &viewProjection);
    const Vector3f clip = viewProjection.MultiplyPoint3(point);
    const float w = viewProjection[3] * point.x + viewProjection[7] * point.y + viewProjection[11] * point.z + viewProjection[15];
    return Vector3f((clip.x / w + 1.0f) * 0.5f * kWidth, (clip.y / w + 1.0f) * 0.5f * kHeight, 0.0f);
}

/// An RGBA picture, bottom row first.
struct Picture
{
    std::vector<uint8_t> rgba;

    const uint8_t* At(int x, int y) const { return rgba.data() + 4 * ((size_t)y * kWidth + (size_t)x); }
    std::vector<int> Pixel(int x, int y) const { return std::vector<int>(At(x, y), At(x, y) + 4); }
};

/// The share of the pixels whose every channel is within levels of the other
/// picture's, and the largest difference of any channel.
struct Agreement
{
    double share = 0.0;
    int largest = 0;
};

Agreement Compare(const Picture& a, const Picture& b, int levels)
{
    Agreement agreement;
    size_t agreeing = 0;
    const size_t pixels = (size_t)kWidth * kHeight;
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
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        ShaderPassContextStaticInitialize();
        SetActiveColorSpaceForTests(kGammaColorSpace);
        m_WasBatchmode = IsBatchmode();
        m_SavedShell = GetMetalShellCallbacks();
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        StopDevice();
        SetActiveColorSpaceForTests(kUninitializedColorSpace);
        SetIsBatchmode(m_WasBatchmode);
        SetMetalShellCallbacks(m_SavedShell);
        GameObjectTest::TearDown();
    }

    /// Makes renderer's device through the player's device factory, as the
    /// player's start-up makes it: the Metal one on the stand-in behind the
    /// shell's surface at the batch-mode size. False when it cannot start.
    bool StartDevice(GfxDeviceRenderer renderer)
    {
        gGraphicsCaps = GraphicsCaps();
        m_OwnsTextureIdMap = !TextureIdMap::IsInitialized();
        if (m_OwnsTextureIdMap)
            TextureIdMap::Initialize();
        if (renderer == kGfxRendererMetal)
        {
            SetIsBatchmode(true);
            MetalStandIn::SetDeviceEnabled(true);
            MetalStandIn::SetHeldCompletions(0);
            MetalStandIn::WaitForIdle();
            MetalStandIn::ResetCounters();
            InstallMetalShell();
            m_Pool.reset(new MTLAutoreleasePool());
        }
        GetMeshVertexFormatManager().ReleaseAll();
        GfxDevice* device = CreateRealGfxDevice(renderer, false);
        if (device == nullptr)
            return false;
        m_Renderer = renderer;
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        GetGraphicsCaps().SharedCapsPostInitialize();
        return true;
    }

    /// Releases what the frame made on the device, then the device itself.
    void StopDevice()
    {
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        m_Materials.clear();
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        m_Meshes.clear();
        Orvel::Material::ResetAllMaterialsCachedPasses();
        m_Shaders.clear();
        GetMeshVertexFormatManager().ReleaseAll();
        if (m_Renderer == kGfxRendererMetal)
            MetalStandIn::WaitForIdle();
        SetGfxDevice(nullptr);
        DestroyRealGfxDevice();
        if (m_Renderer == kGfxRendererMetal)
        {
            MetalStandIn::WaitForIdle();
            EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u);
            m_Pool.reset();
            MetalStandIn::SetDeviceEnabled(false);
            SetMetalShellCallbacks(m_SavedShell);
            SetIsBatchmode(m_WasBatchmode);
        }
        if (m_OwnsTextureIdMap)
            TextureIdMap::Cleanup();
        m_OwnsTextureIdMap = false;
        m_Renderer = kGfxRendererNull;
        gGraphicsCaps = GraphicsCaps();
    }

    /// The sample's shader: its text with every device's sub-programs and the
    /// blob of its GLSL, legacy GLSL and Metal programs.
    Shader* SampleShader(bool lit)
    {
        const std::string text = lit ? FixtureShaders::DiffuseShaderText("Sample/Diffuse")
                                     : FixtureShaders::UnlitShaderText("Sample/Unlit");
        const std::vector<uint8_t> blob =
            lit ? SampleMetal::BlobWithMetal(FixtureShaders::kDiffuseGLSL, FixtureShaders::kDiffuseLegacyGLSL,
                                             SampleMetal::DiffuseVertex(), SampleMetal::DiffuseFragment())
                : SampleMetal::BlobWithMetal(FixtureShaders::kUnlitGLSL, FixtureShaders::kUnlitLegacyGLSL,
                                             SampleMetal::UnlitVertex(), SampleMetal::UnlitFragment());
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
        shader->SetScript(OrvelStr(SampleMetal::WithMetalSubPrograms(text).c_str()));
        return shader;
    }

    Mesh* SampleMesh(SceneObject::MeshKind kind)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(mesh);
        if (kind == SceneObject::kGround)
            FixtureShaders::FillGround(*mesh, 40.0f);
        else if (kind == SceneObject::kCube)
            FixtureShaders::FillCube(*mesh);
        else
            FixtureShaders::FillSphere(*mesh);
        return mesh;
    }

    /// One frame of the scene on the current device, read back through it.
    Picture DrawScene(const SceneSetup& setup)
    {
        GfxDevice& device = GetGfxDevice();
        Shader* shaders[2] = {SampleShader(false), SampleShader(true)};
        Mesh* meshes[3] = {SampleMesh(SceneObject::kGround), SampleMesh(SceneObject::kCube),
                           SampleMesh(SceneObject::kSphere)};
        const int color = Lumora::FastPropertyName("_Color").index;

        device.BeginFrame();
        RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
        GraphicsHelper::SetRenderTargets(device, 1, &backColor, device.GetBackBufferDepthSurface(), 0,
                                         (CubemapFace)-1, 0);
        device.SetViewport(RectT<int>(0, 0, kWidth, kHeight));
        device.DisableScissor();
        device.Clear(kGfxClearAll, kClearColor, 1.0f, 0);
        device.SetProjectionMatrix(setup.Projection());
        device.SetViewMatrix(setup.View());
        // The main directional light, as the forward loop hands it to the programs.
        int slot = -1;
        const Vector3f towards = setup.towardsSun;
        if (IsVectorBuiltinParam("_WorldSpaceLightPos0", &slot))
            device.GetBuiltinParamValues().SetVectorParam(slot, Vector4f(towards.x, towards.y, towards.z, 0.0f));
        if (IsVectorBuiltinParam("_LightColor0", &slot))
            device.GetBuiltinParamValues().SetVectorParam(
                slot, Vector4f(setup.lightColor.r, setup.lightColor.g, setup.lightColor.b, setup.lightColor.a));

        ShaderPassContext context;
        for (const SceneObject& object : SceneObjects())
        {
            Orvel::Material* material = Orvel::Material::CreateMaterial(shaders[object.lit ? 1 : 0], 0);
            m_Materials.push_back(material);
            material->SetColor(color, object.color);
            device.SetWorldMatrix(object.World());
            const ChannelAssigns* channels = material->SetPassSlow(0, context);
            EXPECT_NE(channels, nullptr) << "the pass of " << (object.lit ? "Sample/Diffuse" : "Sample/Unlit");
            if (channels != nullptr)
                DrawUtil::DrawMeshRaw(*channels, *meshes[object.mesh], 0);
        }

        Picture picture;
        picture.rgba.assign((size_t)4 * kWidth * kHeight, 0);
        ImageReference image(kWidth, kHeight, 4 * kWidth, kTexFormatRGBA32, picture.rgba.data());
        EXPECT_TRUE(device.ReadbackImage(image, 0, 0, kWidth, kHeight, 0, 0));
        device.EndFrame();
        device.PresentFrame(nullptr);
        return picture;
    }

    /// The scene drawn by a new device of renderer, which is then released.
    Picture DrawOn(GfxDeviceRenderer renderer, const SceneSetup& setup)
    {
        GfxTestLogCapture log;
        Picture picture;
        if (!StartDevice(renderer))
        {
            ADD_FAILURE() << GetGfxDeviceTypeName(renderer) << " did not start";
            return picture;
        }
        std::printf("%s: %s\n", GetGfxDeviceTypeName(renderer), GetGraphicsCaps().rendererString.c_str());
        picture = DrawScene(setup);
        StopDevice();
        // Errors, assertions and exceptions logged, and the Metal device's and stand-in's complaints.
        std::string problems;
        for (const auto& message : log.messages)
            if ((message.second & (0x102951 | 0x200002 | 0x20000)) != 0)
                problems += message.first + "\n";
        for (const std::string& line : log.consoleLines)
            if (line.compare(0, 5, "Metal") == 0)
                problems += line;
        EXPECT_EQ(problems, "") << "on " << GetGfxDeviceTypeName(renderer);
        return picture;
    }

    /// Pixels a wrong frame would not show: the clear colour above the ground,
    /// the lit ground, the unlit ball's centre.
    static void ExpectTheScene(const Picture& picture, const SceneSetup& setup, const char* device)
    {
        SCOPED_TRACE(device);
        ASSERT_EQ(picture.rgba.size(), (size_t)4 * kWidth * kHeight);
        const SceneObject ball = SceneObjects().back();
        const Vector3f ballAt = WindowPosition(setup, ball.position);
        const struct
        {
            const char* what;
            int x, y;
            std::vector<int> expected;
            int tolerance;
        } checks[] = {
            {"the sky above the ground", 2, kHeight - 3, Opaque(kClearColor), 1},
            {"the ground below the camera", kWidth / 2, 4, Lambert(setup, kGroundColor, Vector3f(0.0f, 1.0f, 0.0f)), 2},
            {"the ball's centre", (int)ballAt.x, (int)ballAt.y, Opaque(kBallColor), 1},
        };
        for (const auto& check : checks)
        {
            const std::vector<int> pixel = picture.Pixel(check.x, check.y);
            for (size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(pixel[c], check.expected[c], check.tolerance) << check.what << ", channel " << c;
        }
    }

    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    bool m_OwnsTextureIdMap = false;
    bool m_WasBatchmode = false;
    MetalShellCallbacks m_SavedShell = {};
    std::unique_ptr<MTLAutoreleasePool> m_Pool;
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
    std::vector<Mesh*> m_Meshes;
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
        EXPECT_GE(agreement.share, kAgreeing);
    }
}
