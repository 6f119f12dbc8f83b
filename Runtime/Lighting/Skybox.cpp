/*
 * Draws a skybox material around the camera, and implements the component that lets a game object
 * carry its own. RenderSkybox places the mesh on the camera, replaces the projection when there is
 * no stereo, writes the sun's values to the device and then draws by face or by sphere. Both
 * drawing paths find a shader pass through ActivePass, bind it through the material and draw a
 * range of a buffer that SkyboxGenerator owns. Matrices and sun values are device state, so they
 * must be set before a pass is bound.
 */
#include "Runtime/Lighting/Skybox.h"

#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SkyboxGenerator.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Renderers/ApplyBuiltinInstanceProperty.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

// Static, so while it is raised the sun is dark for each skybox drawn, whatever the material.
int Skybox::m_DisableSun = 0;

namespace
{
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    // A name that is not a built-in vector leaves the device untouched; slot is used only after a
    // successful lookup.
    int slot = -1;
    if (IsVectorBuiltinParam(name, &slot))
        device.GetBuiltinParamValues().SetVectorParam(slot, value);
}

/// The pass of the shader's active sub-shader, or null.
Lumora::Pass* ActivePass(Shader* shader, int index)
{
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return nullptr;
    const Lumora::IntShader& parsed = *shader->GetParsedShader();
    const int active = shader->GetActiveSubShaderIndex();
    // The sub-shader index may be negative or past the end, so it is tested before it is used as a
    // subscript. Callers take null as nothing to draw for that pass.
    if (active < 0 || (size_t)active >= parsed.GetSubShaders().size())
        return nullptr;
    const Lumora::SubShader& subShader = *parsed.GetSubShaders()[(size_t)active];
    if (index < 0 || index >= subShader.GetValidPassCount())
        return nullptr;
    return subShader.GetPass(index);
}

/// Draws vertexCount vertices from firstVertex of one vertex stream in the format.
void DrawSkyboxRange(GfxDevice& device, GfxBuffer* buffer, uint32_t stride, MeshVertexFormat& format,
                     uint32_t firstVertex, uint32_t vertexCount, const ChannelAssigns& channels)
{
    MeshBuffers buffers;
    buffers.vertexBuffers[0].buffer = buffer;
    buffers.vertexBuffers[0].stride = stride;
    buffers.vertexBuffers[0].padding = 0;
    buffers.vertexBufferCount = 1;
    // Starts from zero so that range fields not set below stay 0. The topology is a plain triangle
    // list, so a range must start on a multiple of three and hold whole triangles.
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    // Comes before the draw because it works on the stream set in buffers; the draw then passes on
    // whatever streams and count buffers holds.
    AddDefaultStreamsToMeshBuffers(device, buffers, range, channels.GetSourceMap(), format.GetAvailableChannels());
    buffers.vertexDecl = format.GetVertexDeclaration(channels.GetSourceMap());
    device.DrawBuffers(nullptr, buffers.vertexBuffers, buffers.vertexBufferCount, &range, 1, buffers.vertexDecl,
                       channels);
}
} // namespace

Skybox::Skybox(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

Skybox::~Skybox()
{
}

void Skybox::SetMaterial(Orvel::Material* material)
{
    m_CustomSkybox = PPtr<Orvel::Material>(material);
}

Orvel::Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox;
}

void Skybox::RenderSkybox(Orvel::Material* material, const SkyboxCameraView& camera)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Created before the first matrix change and alive to the end of the function, so the old
    // matrices come back only after the last draw.
    DeviceMVPMatricesState savedMatrices(device);
    const Vector3f& position = camera.position;

    if (camera.stereoEnabled)
    {
        // The cube's corners, √3 from its centre, stay just inside the far plane.
        const float scale = camera.farClip * 0.99f * 0.57735026f;
        // With a farClip of 1000 the scale is about 571.6 and a corner lies 990 from the camera.
        // This branch leaves the projection alone, so the mesh itself has to fit in front of the
        // far plane.
        Matrix4x4f world;
        world.SetTranslate(position);
        world.Scale(Vector3f(scale, scale, scale));
        device.SetWorldMatrix(world);
    }
    else
    {
        // With clip planes 0.3 and 1000 this gives a near plane of 0.003 and a mesh scaled by
        // 10000. That is beyond the camera's own far plane, which works because the projection
        // below has no finite one.
        const float nearPlane = camera.nearClip * 0.01f;
        const float farPlane = camera.farClip * 10.0f;
        Matrix4x4f projection;
        if (camera.orthographic)
            projection.SetIdentity();
        else
            projection = camera.skyboxProjection;
        // The far plane at infinity: every skybox depth stays just below the far end.
        projection.Get(2, 2) = -0.999999f;
        // Makes w grow with distance, even over the identity matrix of an orthographic camera, so
        // the sky is drawn in perspective there too.
        projection.Get(3, 2) = -1.0f;
        // For a perspective camera a point at distance d gets depth 0.999999 - 1.999999 *
        // nearPlane / d: -1 at the near plane, rising towards 0.999999 but not reaching 1.
        projection.Get(2, 3) = nearPlane * -1.999999f;

        Matrix4x4f world;
        // Centring the mesh on the camera cancels the camera's own movement, so the sky turns with
        // the view but does not shift.
        world.SetTranslate(position);
        world.Scale(Vector3f(farPlane, farPlane, farPlane));
        device.SetWorldMatrix(world);
        device.SetProjectionMatrix(projection);
    }

    SetupSun(device);

    Shader* shader = material->GetShader();
    const bool litShader = shader != nullptr && shader->GetParsedShader() != nullptr &&
                           shader->GetParsedShader()->GetHasLightingPasses();
    // Six passes are read as one per cube face. A six-pass shader with lighting passes takes the
    // sphere path instead, where passes are chosen by light mode.
    if (material->GetPassCount() == 6 && !litShader)
    {
        for (int face = 0; face < 6; ++face)
            RenderSingleFace(material, face);
    }
    else
        RenderAllFaces(material);
}

void Skybox::SetupSun(const Camera&, GfxDevice& device)
{
    SetupSun(device);
}

void Skybox::SetupSun(GfxDevice& device)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    Light* sun = settings != nullptr ? settings->GetSun() : nullptr;

    // These defaults are what the shader gets without a sun: a direction along world -z and black
    // light.
    Vector3f direction(0.0f, 0.0f, -1.0f);
    Vector4f colour(0.0f, 0.0f, 0.0f, 0.0f);
    if (sun != nullptr)
    {
        const Transform* transform = sun->GetGameObjectPtr() != nullptr
                                         ? sun->GetGameObjectPtr()->QueryComponentTransform()
                                         : nullptr;
        // The light's local -z axis in world space. A sun without a game object or transform keeps
        // the default direction but still gives its colour.
        if (transform != nullptr)
            direction = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
        // Only the colour depends on the switch; the direction is still the sun's.
        if (m_DisableSun == 0)
        {
            const ColorRGBAf& c = sun->GetLightData().m_VertexLight.color;
            colour = Vector4f(c.r, c.g, c.b, c.a);
        }
    }
    // A w of 0 marks the vector as a direction rather than a position.
    SetBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(direction.x, direction.y, direction.z, 0.0f));
    SetBuiltinVector(device, "_LightColor0", colour);

    SetupVertexLightShaderParams(0, nullptr, *g_SharedPassContext);

    // Writes zero coefficients over whatever earlier drawing left, so no ambient light leaks into
    // the sky.
    ApplyBuiltinInstanceProperty applier;
    applier.Init(device);
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    SetSHConstants(applier, zero);
    if (applier.HasPendingProperties())
        applier.PerformFlushProperties();
}

void Skybox::RenderSingleFace(Orvel::Material* material, int face)
{
    Shader* shader = material->GetShader();
    // The face number doubles as the pass index. A missing or special pass leaves just this face
    // undrawn.
    Lumora::Pass* pass = ActivePass(shader, face);
    if (pass == nullptr || pass->GetPassType() != Lumora::Pass::kPassNormal)
        return;
    const ChannelAssigns* channels = material->SetPassFast(pass, *g_SharedPassContext, shader, face, true);
    if (channels == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Each face owns six consecutive vertices: face 2 starts at vertex 12 and ends at 17.
    DrawSkyboxRange(device, SkyboxGenerator::GetSixFaceSkyboxVB(), sizeof(SkyboxFaceVertex),
                    *SkyboxGenerator::GetSixFaceSkyboxVertexFormat(), 6u * (uint32_t)face, 6u, *channels);
}

void Skybox::RenderAllFaces(Orvel::Material* material)
{
    // The buffer has to be requested before the count, because building it sets the count. In the
    // other order the first call would read 0 and draw nothing.
    GfxBuffer* sphere = SkyboxGenerator::GetCubemapSkyboxVB();
    const uint32_t vertexCount = (uint32_t)SkyboxGenerator::GetCubemapSkyboxVertexCount();
    Shader* shader = material->GetShader();
    const int passCount = material->GetPassCount();
    GfxDevice& device = GetGfxDevice();
    for (int p = 0; p < passCount; ++p)
    {
        Lumora::Pass* pass = ActivePass(shader, p);
        if (pass == nullptr || pass->GetPassType() != Lumora::Pass::kPassNormal)
            continue;
        // Passes with any other light mode are skipped, and the loop goes on to the next pass.
        // Each accepted pass draws the whole sphere again.
        const int lightMode = pass->GetLightMode();
        if (lightMode != Lumora::kPassAlways && lightMode != Lumora::kPassVertex &&
            lightMode != Lumora::kPassForwardBase)
            continue;
        const ChannelAssigns* channels = material->SetPassFast(pass, *g_SharedPassContext, shader, p, true);
        if (channels == nullptr)
            continue;
        DrawSkyboxRange(device, sphere, sizeof(SkyboxSphereVertex), *SkyboxGenerator::GetCubemapSkyboxVertexFormat(),
                        0u, vertexCount, *channels);
    }
    // Test runs must not leave device buffers behind between tests.
    if (IsRunningUnitTests())
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
}

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    // The base class's fields go first; the order is part of the layout wherever data is read in
    // sequence.
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", (TransferMetaFlags)0x800);
}

IMPLEMENT_OBJECT_CLASS(Skybox, Skybox)
IMPLEMENT_OBJECT_SERIALIZE(Skybox)
