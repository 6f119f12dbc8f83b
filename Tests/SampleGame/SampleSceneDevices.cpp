#include "Tests/SampleGame/SampleSceneDevices.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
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
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/RenderRecords/CameraParameters.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/osx/Platform/Tests/MetalStandInShell.h"
#include "Tests/SampleGame/SampleMetalPrograms.h"

namespace SampleScene
{
const ColorRGBAf kClearColor(0.2f, 0.3f, 0.5f, 1.0f);
const ColorRGBAf kGroundColor(0.3f, 0.7f, 0.3f, 1.0f);
const ColorRGBAf kCubeColor(0.9f, 0.3f, 0.2f, 1.0f);
const ColorRGBAf kSphereColor(0.3f, 0.5f, 0.9f, 1.0f);
const ColorRGBAf kBallColor(0.9f, 0.9f, 0.2f, 1.0f);

namespace
{
// Radians per degree.
const float kSceneDegrees = 3.14159265f / 180.0f;
} // namespace

// Turns the +z axis towards the target: pitch about x first, then yaw about y. A positive turn
// about x tips +z downwards, hence the negated d.y. From (0, 3, -8) to the origin, d is (0, -3,
// 8), which gives yaw 0 and a pitch of atan2(3, 8), about 20.6 degrees down. If both points
// coincide the angles are zero and the camera looks along +z.
Quaternionf SceneSetup::CameraRotation() const
{
    const Vector3f d = cameraTarget - cameraPosition;
    const float yaw = std::atan2(d.x, d.z);
    const float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    return Quaternionf(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)) *
           Quaternionf(std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f));
}

// The rotation looks along +z while view space looks along -z, so z is negated after the world has
// been moved into the camera's frame.
Matrix4x4f SceneSetup::View() const
{
    Matrix4x4f flip, inverse, view;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    inverse.SetTRInverse(cameraPosition, CameraRotation());
    MultiplyMatrices4x4(&flip, &inverse, &view);
    return view;
}

// A 60 degree field of view with the near plane at 0.3 and the far plane at 100; geometry outside
// that range is clipped.
Matrix4x4f SceneSetup::Projection(float aspect) const
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, aspect, 0.3f, 100.0f);
    return projection;
}

// A unit vector, with pitch measured up from the horizon and yaw from +z towards +x. Direction(50,
// 180) is about (0, 0.77, -0.64): high up on the -z side, where the sample's camera stands.
Vector3f Direction(float pitchDegrees, float yawDegrees)
{
    const float pitch = pitchDegrees * kSceneDegrees, yaw = yawDegrees * kSceneDegrees;
    return Vector3f(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
}

// The last value of each setup points from the scene towards the sun, not along the light's
// travel, because the diffuse programs take its dot product with the normal directly.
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

// The scale is the same on all axes, and must stay so: the diffuse vertex program multiplies
// normals by this matrix without an inverse transpose. A uniform scale changes only their length,
// which the fragment program normalizes away.
Matrix4x4f SceneObject::World() const
{
    const float half = yawDegrees * 0.5f * kSceneDegrees;
    Matrix4x4f world;
    world.SetTRS(position, Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)), Vector3f(scale, scale, scale));
    return world;
}

// The order matters: MakeSceneAssets creates one material per entry, and DrawFrame uses material i
// for object i.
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

// Gathers what a test should report: messages whose mode has one of the masked bits, each given a
// newline, and console lines that begin with "Metal", added as they are. An empty result means
// nothing was found.
std::string SceneLog::Problems() const
{
    std::string problems;
    for (const auto& message : messages)
        if ((message.second & (0x102951 | 0x200002 | 0x20000)) != 0)
            problems += message.first + "\n";
    for (const std::string& line : consoleLines)
        if (line.compare(0, 5, "Metal") == 0)
            problems += line;
    return problems;
}

// Sets up the object model and shader systems that the scene's assets are built on, and selects
// gamma colour space. Start does not call this, so it is left to the caller to do so beforehand.
void DeviceScene::PrepareSystems()
{
    EnsureGameObjectModel();
    ShaderTests::EnsureShaderSystem();
    ShaderTests::EnsureScriptMapper();
    ShaderPassContextStaticInitialize();
    SetActiveColorSpaceForTests(kGammaColorSpace);
}

DeviceScene::DeviceScene() = default;

// Covers a scene that was never stopped by hand. After an explicit Stop this call returns at once;
// the validation count is dropped here, so a test that wants it calls Stop itself.
DeviceScene::~DeviceScene()
{
    Stop();
}

// Returns false with everything undone if the device cannot be created. The device and its caps
// are global, so Stop has to come between two starts.
bool DeviceScene::Start(GfxDeviceRenderer renderer)
{
    // Begins from default caps, so nothing found out for an earlier device carries over.
    gGraphicsCaps = GraphicsCaps();
    // Remembers whether the map was set up here, so that Stop cleans up only a map this scene
    // initialized.
    m_OwnsTextureIdMap = !TextureIdMap::IsInitialized();
    if (m_OwnsTextureIdMap)
        TextureIdMap::Initialize();
    if (renderer == kGfxRendererMetal)
    {
        // The shell and the pool have to exist before the Metal device is created, and they
        // outlive it in Stop.
        m_Shell.reset(new MetalStandInShell());
        m_Pool.reset(new MTLAutoreleasePool());
    }
    GetMeshVertexFormatManager().ReleaseAll();
    GfxDevice* device = CreateRealGfxDevice(renderer, false);
    if (device == nullptr)
    {
        // Stop returns early while the renderer is null, so it is set first; otherwise the shell,
        // the pool and the texture map would stay behind.
        m_Renderer = renderer;
        Stop();
        return false;
    }
    m_Renderer = renderer;
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    GetGraphicsCaps().SharedCapsPostInitialize();
    return true;
}

// Returns the number of Metal validation errors, or 0 for other renderers and when nothing is
// running. Assets go first, while the device they were made on still exists, then the device, then
// what the device stood on.
uint64_t DeviceScene::Stop()
{
    if (m_Renderer == kGfxRendererNull)
        return 0;
    for (Orvel::Material* material : m_Materials)
        DestroySingleObject(material);
    m_Materials.clear();
    for (Mesh* mesh : m_Meshes)
        DestroySingleObject(mesh);
    m_Meshes.clear();
    // The cached passes are dropped before the shaders they come from.
    Orvel::Material::ResetAllMaterialsCachedPasses();
    m_Shaders.clear();
    GetMeshVertexFormatManager().ReleaseAll();
    const bool metal = m_Renderer == kGfxRendererMetal;
    // Lets submitted Metal work finish before the device is destroyed.
    if (metal)
        MetalStandIn::WaitForIdle();
    // There is no device when Stop is called from a failed Start. Otherwise the current device
    // pointer is cleared first, so it never refers to a destroyed one.
    if (GetRealGfxDevicePtr() != nullptr)
    {
        SetGfxDevice(nullptr);
        DestroyRealGfxDevice();
    }
    uint64_t validationErrors = 0;
    if (metal)
    {
        // Read after the device is gone, so errors raised by its teardown are counted too, and
        // before the shell is released.
        validationErrors = MetalStandInShell::ValidationErrors();
        m_Pool.reset();
        m_Shell.reset();
    }
    if (m_OwnsTextureIdMap)
        TextureIdMap::Cleanup();
    m_OwnsTextureIdMap = false;
    // Marks the scene as stopped, which turns a second Stop into a no-op and allows a new Start.
    m_Renderer = kGfxRendererNull;
    gGraphicsCaps = GraphicsCaps();
    return validationErrors;
}

// The size is taken on trust from the caller and sets the viewport and aspect ratio in DrawFrame.
// The surfaces belong to the device, so this target is not one to pass to DestroyTarget.
FrameTarget DeviceScene::BackBuffer(int width, int height) const
{
    GfxDevice& device = GetGfxDevice();
    FrameTarget target;
    target.color = device.GetBackBufferColorSurface();
    target.depth = device.GetBackBufferDepthSurface();
    target.width = width;
    target.height = height;
    return target;
}

// The colour surface gets a texture ID of its own, which DestroyTarget must free; the depth
// surface is created with ID 0 and has none to give back. Release the target before Stop, while
// the device exists.
FrameTarget DeviceScene::CreateTarget(int width, int height) const
{
    GfxDevice& device = GetGfxDevice();
    FrameTarget target;
    target.color = device.CreateRenderColorSurface(device.CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                   (RenderTextureFormat)0, 0);
    target.depth = device.CreateRenderDepthSurface(0, width, height, 1, kTexDim2D, (DepthBufferFormat)2, 0);
    target.width = width;
    target.height = height;
    return target;
}

void DeviceScene::DestroyTarget(FrameTarget& target) const
{
    GfxDevice& device = GetGfxDevice();
    // Drawn into last: the device goes back to its back buffer first.
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    GraphicsHelper::SetRenderTargets(device, 1, &backColor, device.GetBackBufferDepthSurface(), 0, (CubemapFace)-1, 0);
    // The ID is read from the surface object, so it has to be fetched before the surface is
    // destroyed; it is freed only afterwards.
    const TextureID texture = target.color.IsValid() ? target.color.object->textureID : 0;
    device.DestroyRenderSurface(target.color);
    device.DestroyRenderSurface(target.depth);
    if (texture != 0)
        device.FreeTextureID(texture);
}

// Builds the lit or unlit shader with GLSL and Metal programs in one blob, so the same asset works
// for either renderer. m_Shaders owns it, and the returned pointer is good until Stop.
Shader* DeviceScene::SampleShader(bool lit)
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
    // The blob goes in before the script, whose sub-programs refer to it by entry index.
    shader->GetSubProgramBlob().assign(blob.data(), blob.data() + blob.size());
    shader->SetScript(OrvelStr(SampleMetal::WithMetalSubPrograms(text).c_str()));
    return shader;
}

// The mesh is recorded in m_Meshes at once, both for Stop to destroy it and for DrawFrame to find
// it by index.
Mesh* DeviceScene::SampleMesh(SceneObject::MeshKind kind)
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

void DeviceScene::MakeSceneAssets()
{
    // Indexed by the lit flag: 0 is the unlit shader, 1 the diffuse one.
    Shader* shaders[2] = {SampleShader(false), SampleShader(true)};
    // DrawFrame looks a mesh up as m_Meshes[object.mesh], so these calls must follow the order of
    // the MeshKind values.
    SampleMesh(SceneObject::kGround);
    SampleMesh(SceneObject::kCube);
    SampleMesh(SceneObject::kSphere);
    const int color = Lumora::FastPropertyName("_Color").index;
    for (const SceneObject& object : SceneObjects())
    {
        // One material per object even where the shader is shared, because each carries its own
        // colour.
        Orvel::Material* material = Orvel::Material::CreateMaterial(shaders[object.lit ? 1 : 0], 0);
        material->SetColor(color, object.color);
        m_Materials.push_back(material);
    }
}

// Returns the shader names of the objects that could not be drawn, separated by commas and
// repeated per object, or an empty string if all were drawn. It needs a started device.
std::string DeviceScene::DrawFrame(const SceneSetup& setup, const FrameTarget& target)
{
    if (m_Materials.empty())
        MakeSceneAssets();
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    RenderSurfaceHandle color = target.color;
    GraphicsHelper::SetRenderTargets(device, 1, &color, target.depth, 0, (CubemapFace)-1, 0);
    device.SetViewport(RectT<int>(0, 0, target.width, target.height));
    device.DisableScissor();
    device.Clear(kGfxClearAll, kClearColor, 1.0f, 0);
    // The cast keeps the aspect ratio from being an integer division: 640 by 480 gives 1.33, not
    // 1. The height must not be zero.
    device.SetProjectionMatrix(setup.Projection((float)target.width / (float)target.height));
    device.SetViewMatrix(setup.View());
    // The main directional light, as the forward loop hands it to the programs.
    int slot = -1;
    const Vector3f towards = setup.towardsSun;
    // The lookup fills in the slot the value belongs to. The light is a direction, so w is 0; the
    // Metal diffuse program reads only xyz.
    if (IsVectorBuiltinParam("_WorldSpaceLightPos0", &slot))
        device.GetBuiltinParamValues().SetVectorParam(slot, Vector4f(towards.x, towards.y, towards.z, 0.0f));
    if (IsVectorBuiltinParam("_LightColor0", &slot))
        device.GetBuiltinParamValues().SetVectorParam(
            slot, Vector4f(setup.lightColor.r, setup.lightColor.g, setup.lightColor.b, setup.lightColor.a));

    std::string undrawn;
    ShaderPassContext context;
    const std::vector<SceneObject> objects = SceneObjects();
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // The world matrix is set before the pass is applied and the mesh drawn, so that both work
        // with this object's transform.
        device.SetWorldMatrix(objects[i].World());
        // A null result means the pass could not be set; the object is noted by name and the loop
        // goes on, so one failure does not hide the others.
        const ChannelAssigns* channels = m_Materials[i]->SetPassSlow(0, context);
        if (channels != nullptr)
            DrawUtil::DrawMeshRaw(*channels, *m_Meshes[objects[i].mesh], 0);
        else
            undrawn += std::string(undrawn.empty() ? "" : ", ") + (objects[i].lit ? "Sample/Diffuse" : "Sample/Unlit");
    }
    return undrawn;
}

bool DeviceScene::Read(ImageReference& image, int x, int y, int width, int height)
{
    return GetGfxDevice().ReadbackImage(image, x, y, width, height, 0, 0);
}

// Closes the frame that DrawFrame began; pixels can be read between the two.
void DeviceScene::EndFrame()
{
    GetGfxDevice().EndFrame();
}

void DeviceScene::Present()
{
    GetGfxDevice().PresentFrame(nullptr);
}
} // namespace SampleScene
