/*
 * Draws the meta passes of a system's objects into a temporary render target and reads the texels
 * back to the CPU. RenderAlbedo and RenderEmissive both go through RenderAlbedoTarget, which has
 * RenderObjects fill an image and then hands that image to the postprocessing of its target.
 * RenderObjects sets up the frame, target and matrices, runs RenderAllTheObjects twice, reads back
 * and restores what it changed. The draws take their settings from shared state (the global pass
 * properties, the built-in instance properties, a terrain's splat base material), so each of these
 * is set before the draw that reads it.
 */
#include "Runtime/GI/AlbedoRenderer.h"

#include <cstring>
#include <utility>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Renderers/ApplyBuiltinInstanceProperty.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The float properties of the meta pass, interned once on first use (not at
// static initialisation, which would shift the first names of every process).
struct AlbedoFloatNames
{
    Lumora::FastPropertyName oneOverOutputBoost{"orvel_OneOverOutputBoost"};
    Lumora::FastPropertyName maxOutputValue{"orvel_MaxOutputValue"};
    Lumora::FastPropertyName useLinearSpace{"orvel_UseLinearSpace"};
};

// The function-local static is built by the first call and shared by the later ones, so the names
// are looked up once however many targets are rendered.
const AlbedoFloatNames& GetAlbedoFloatNames()
{
    static const AlbedoFloatNames names;
    return names;
}

// One draw of an object: a material slot's material, which may be null, and the sub-mesh it
// covers.
struct AlbedoMaterialPair
{
    Orvel::Material* material;
    int subMesh;
};

// A terrain's splat base material while one of its chunks is drawn: its
// texture placed on the chunk, put back to the whole texture when it goes.
struct AlbedoSplatBase
{
    Orvel::Material* material = nullptr;
    int texture = -1;
    void Place(const Vector4f& st)
    {
        material->SetTextureScaleAndOffset(texture, Vector2f(st.x, st.y), Vector2f(st.z, st.w));
    }
    ~AlbedoSplatBase()
    {
        if (material != nullptr)
            Place(Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    }
};

// Turns the type's flags into the switches the meta pass reads. For example, type 10 (realtime
// emission 2 + static UVs 8) with the emissive target gives vertex control (1, 0, 0, 0) and
// fragment control (0, 1, 0, 0).
void SetAlbedoGlobalProperties(GIRenderType type, eRenderTextureType target)
{
    ShaderPropertySheet& globals = g_SharedPassContext->properties;
    const Lumora::FastPropertyName vertexControl("orvel_MetaVertexControl");
    const Lumora::FastPropertyName fragmentControl("orvel_MetaFragmentControl");
    const bool staticUVs = (type & kGIRenderStaticLightmapUVs) != 0;
    globals.SetVector(vertexControl.index, Vector4f(staticUVs ? 1.0f : 0.0f, staticUVs ? 0.0f : 1.0f, 0.0f, 0.0f));
    // The albedo target switches albedo on even when the type lacks the albedo flag; emission
    // follows the flags alone.
    const bool albedo = (type & kGIRenderAlbedo) != 0 || target == kAlbedoRenderTexture;
    const bool emission = (type & (kGIRenderRealtimeEmissive | kGIRenderBakedEmissive)) != 0;
    globals.SetVector(fragmentControl.index, Vector4f(albedo ? 1.0f : 0.0f, emission ? 1.0f : 0.0f, 0.0f, 0.0f));
    // Without lightmap settings (no scene loaded) the default boost of 1 holds.
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const float boost = settings != nullptr ? settings->GetGISettings().m_AlbedoBoost : 1.0f;
    const AlbedoFloatNames& names = GetAlbedoFloatNames();
    // The boost goes in as a reciprocal: a boost of 2 gives 0.5, the same 1 / boost that
    // BoostAlbedo uses as its exponent.
    globals.SetFloat(names.oneOverOutputBoost.index, 1.0f / boost);
    globals.SetFloat(names.maxOutputValue.index, 0.97f);
    globals.SetFloat(names.useLinearSpace.index, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);
}

// The albedo target takes every material. The emissive target takes one only if it emits in a way
// the type asks for: with type 2, a material with baked emission alone is skipped and its texels
// keep the clear colour.
bool AlbedoDrawsIntoTarget(const Orvel::Material& material, GIRenderType type, eRenderTextureType target)
{
    if (target == kAlbedoRenderTexture)
        return true;
    return ((type & kGIRenderRealtimeEmissive) != 0 && gi::HasRealtimeEmissive(material)) ||
           ((type & kGIRenderBakedEmissive) != 0 && gi::HasBakedEmissive(material));
}

// The image lives only for this call. When rendering or read-back fails, out is left untouched,
// because the postprocessing that writes it comes after the check.
bool RenderAlbedoTarget(eRenderTextureType target, int width, int height, const AlbedoRendererObjects& objects,
                        ColorRGBA32* out, int downsamples, int dilations, GIRenderType type, bool postprocess,
                        const ChartMask* mask)
{
    Image image;
    if (!RenderObjects(target, width, height, objects, type, image))
        return false;
    if (target == kAlbedoRenderTexture)
        PostprocessAlbedo(image, out, downsamples, dilations, postprocess, mask);
    else
        PostprocessEmissive(image, out, downsamples, dilations, postprocess, mask);
    return true;
}
} // namespace

void RenderAllTheObjects(GIRenderType type, const AlbedoRendererObjects& objects, eRenderTextureType target)
{
    Orvel::Material* fallback = Orvel::Material::GetDefaultDiffuseMaterial();
    // Looked up once here, as it is the same for each object; -1 means there is nothing to fall
    // back on.
    const int fallbackPass = fallback != nullptr ? GetMetaShaderPassIndex(*fallback) : -1;
    SetAlbedoGlobalProperties(type, target);

    GfxDevice& device = GetGfxDevice();
    const Lumora::FastPropertyName lightmapST("orvel_LightmapST");
    const Lumora::FastPropertyName dynamicLightmapST("orvel_DynamicLightmapST");
    dynamic_array<AlbedoMaterialPair> pairs(kMemTempAlloc);
    for (const AlbedoRendererObject& object : objects)
    {
        // Empties the list but keeps its memory for the next object.
        pairs.resize_uninitialized(0);
        Mesh* mesh = nullptr;
        Mesh* extraStreams = nullptr;
        if (MeshRenderer* renderer = static_cast<MeshRenderer*>(GetRendererFromInstanceId(object.instanceID)))
        {
            // Slots without a material are kept as null pairs, so that their sub-mesh is still
            // drawn with the fallback below.
            for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            {
                Orvel::Material* material = renderer->GetMaterial(slot);
                pairs.push_back(AlbedoMaterialPair{material, renderer->GetSubsetIndex(slot)});
            }
            mesh = renderer->GetMeshUsedForRendering();
            extraStreams = renderer->GetAdditionalVertexStreams();
        }
        // A terrain draws its GI proxy mesh with its splat base material, the
        // splat base texture kept to the chunk of this system.
        AlbedoSplatBase splatBase;
        if (Object* terrain = GetTerrainFromInstanceId(object.instanceID))
        {
            ITerrainManager* terrains = GetITerrainManager();
            splatBase.material = terrains != nullptr ? terrains->TryGetSplatBaseMaterial(static_cast<Terrain*>(terrain)) : nullptr;
            if (splatBase.material != nullptr)
            {
                splatBase.texture = terrains->GetSplatBaseMaterialTextureName();
                // The texture name must be set first, since Place uses it, and so does the
                // destructor as soon as the material is not null.
                splatBase.Place(object.chunkST);
                pairs.push_back(AlbedoMaterialPair{splatBase.material, 0});
                mesh = terrains->GetEnlightenProxyMesh(static_cast<Terrain*>(terrain));
            }
        }
        // An ID that led to neither a renderer nor a terrain with a splat base material ends here
        // with an empty list.
        if (pairs.empty() || mesh == nullptr)
            continue;

        ApplyBuiltinInstanceProperty builtins;
        builtins.Init(device);
        // Both UV sets get the same transform, so the object lands in its place in the system
        // whichever one the vertex control selects. This has to be flushed before the draws below.
        builtins.SetBuiltinVector(lightmapST, object.lightmapST);
        builtins.SetBuiltinVector(dynamicLightmapST, object.lightmapST);
        builtins.PerformFlushProperties();

        for (const AlbedoMaterialPair& pair : pairs)
        {
            Orvel::Material* material = pair.material;
            int pass = material != nullptr ? GetMetaShaderPassIndex(*material) : -1;
            // A missing material and one without a meta pass are treated alike: both are replaced
            // by the default diffuse material.
            if (pass < 0)
            {
                material = fallback;
                pass = fallbackPass;
            }
            if (material == nullptr || pass < 0)
            {
                printf_console("GI: material does not have Meta pass, and could not find default material. Object will not be affecting GI.\n");
                continue;
            }
            // Tested after the replacement, so for the emissive target it is the fallback's own
            // emission that counts, not that of the material it stands in for.
            if (!AlbedoDrawsIntoTarget(*material, type, target))
                continue;
            const ChannelAssigns* channels = material->SetPassSlow(pass, *g_SharedPassContext);
            if (channels != nullptr)
                DrawUtil::DrawMeshRaw(*channels, *mesh, pair.subMesh, object.instanceID, extraStreams);
        }
    }
}

bool RenderObjects(eRenderTextureType target, int width, int height, const AlbedoRendererObjects& objects,
                   GIRenderType type, Image& image)
{
    image.SetImage(width, height, kTexFormatARGB32, true);
    GfxDevice& device = GetGfxDevice();
    // Only a frame begun here is ended here; a caller already inside a frame keeps its own open.
    // Both returns below keep to this.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();

    const RenderTextureFormat kARGB32 = (RenderTextureFormat)0;
    const DepthBufferFormat kNoDepth = (DepthBufferFormat)0;
    // Emission is stored without colour-space conversion; albedo uses the default handling.
    const RenderTextureReadWrite readWrite = target == kEmissiveRenderTexture ? kRTReadWriteLinear : kRTReadWriteDefault;
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, kNoDepth, kARGB32, 0, readWrite, 1);
    if (texture == nullptr)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    RenderTexture::SetActive(texture, 0, (CubemapFace)-1, 0);
    // Clearing alpha to 0 marks texels that no draw reaches as transparent, which is how Dilate
    // later knows which ones to fill.
    device.Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    // The three matrices are device-wide state and are put back after the read-back.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f projection;
    // Positions from 0 to 1 in x and y span the whole target, so (0.5, 0.5) lies at its centre
    // whatever the width and height.
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(projection);
    device.SetInvertProjectionMatrix(false);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);

    RenderAllTheObjects(type, objects, target);
    // Thin charts can miss every texel centre: the wireframe pass over the solid
    // result gives them at least their outlines.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(true);
    RenderAllTheObjects(type, objects, target);
    device.SetWireframe(wireframe);

    // Has to come before the release below, while the temporary target is still held and active. A
    // failure is only remembered, so that the state is restored on that path too.
    const bool read = device.ReadbackImage(image, 0, 0, width, height, 0, 0);

    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetProjectionMatrix(savedProjection);
    GetRenderBufferManager().ReleaseTempBuffer(texture);
    if (beganFrame)
        device.EndFrame();
    // Reorders the bytes a, r, g, b to r, g, b, a: (255, 10, 20, 30) becomes (10, 20, 30, 255).
    Swizzle(reinterpret_cast<ColorRGBA32*>(image.GetImageData()), width, height);
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
    return read;
}

bool RenderAlbedo(int width, int height, const AlbedoRendererObjects& objects, ColorRGBA32* out, int downsamples,
                  int dilations, GIRenderType type, bool postprocess, const ChartMask* mask)
{
    // Whether a device exists is asked first, because the renderer type can only be read from an
    // existing one.
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return RenderAlbedoTarget(kAlbedoRenderTexture, width, height, objects, out, downsamples, dilations, type,
                              postprocess, mask);
}

bool RenderEmissive(int width, int height, const AlbedoRendererObjects& objects, ColorRGBA32* out, int downsamples,
                    int dilations, GIRenderType type, bool postprocess, const ChartMask* mask)
{
    return RenderAlbedoTarget(kEmissiveRenderTexture, width, height, objects, out, downsamples, dilations, type,
                              postprocess, mask);
}
