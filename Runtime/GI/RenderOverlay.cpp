/*
 * Draws the GI debug overlays: a texture as a flat quad, the UV layout of a renderer or terrain as
 * a wireframe over it, and the edges of a bounding box. DoRenderUVOverlay and
 * DrawTextureWithUVOverlay save the device state, load a projection in texture space, draw the
 * quad and then the wireframes, which rely on the viewport and projection still in force. The
 * Apply functions set the properties of a shared debug material, then bind its pass and return the
 * channels to draw with; on null the callers skip the draw.
 */
#include "Runtime/GI/RenderOverlay.h"

#include <algorithm>

#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/OverlayManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Renderers/ApplyBuiltinInstanceProperty.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// A lightmap type of none: -1.
const LightmapType kGIOverlayNoLightmap = (LightmapType)-1;

// Hidden and not saved: the debug materials belong to no scene.
const int kGIDebugMaterialHideFlags = 61;

// GetGIDebugMaterial indexes this table and the material cache with the same GIDebugMaterial
// value, so the order here has to follow that enum.
const char* const kGIDebugShaderNames[kGIDebugMaterialCount] = {"Hidden/GIDebug/TextureUV", "Unlit/Color",
                                                                 "Hidden/GIDebug/VertexColors",
                                                                 "Hidden/GIDebug/UV1sAsPositions"};

// Kept for the process; a material destroyed with the objects is made again.
PPtr<Orvel::Material> gGIDebugMaterials[kGIDebugMaterialCount];

const ChannelAssigns* SetGIDebugPass(Orvel::Material& material)
{
    return material.SetPassSlow(0, *g_SharedPassContext);
}

// The viewport and the view, world and projection matrices, put back when it goes.
class SavedOverlayDeviceState
{
public:
    explicit SavedOverlayDeviceState(GfxDevice& device)
        : m_Device(device), m_Viewport(device.GetViewport()), m_View(device.GetViewMatrix()),
          m_World(device.GetWorldMatrix()), m_Projection(device.GetProjectionMatrix())
    {
    }
    // Runs on each way out of the drawing functions, including the early returns after a missing
    // shader.
    ~SavedOverlayDeviceState()
    {
        m_Device.SetViewport(m_Viewport);
        m_Device.SetWorldMatrix(m_World);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetProjectionMatrix(m_Projection);
    }
    SavedOverlayDeviceState(const SavedOverlayDeviceState&) = delete;
    SavedOverlayDeviceState& operator=(const SavedOverlayDeviceState&) = delete;

private:
    GfxDevice& m_Device;
    RectT<int> m_Viewport;
    Matrix4x4f m_View;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
};

// With view and world set to identity, vertex positions are read directly in the units of the four
// bounds. The depth range of -1 to 1 keeps the quad at z 0 inside.
void LoadOverlayProjection(GfxDevice& device, float left, float right, float bottom, float top)
{
    Matrix4x4f projection;
    projection.SetOrtho(left, right, bottom, top, -1.0f, 1.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

void SetOverlayViewport(GfxDevice& device, RectT<int> rect)
{
    ApplyViewportOffsetIfNeeded(device, rect);
    device.SetViewport(rect);
}

// The unit quad, each corner's texture coordinate its position.
void DrawOverlayQuad(GfxDevice& device, const ChannelAssigns* channels)
{
    // Under a projection of 0 to 1 the quad fills the viewport; under a narrower one, as
    // DrawTextureWithUVOverlay can load, the viewport shows just that part of it.
    static const float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (const float* corner : kCorners)
    {
        // In immediate mode a vertex takes the texture coordinate set before it, so this call has
        // to come first.
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

// The class ID is compared first, as the static_cast checks nothing at run time.
Terrain* OverlayTerrainOf(Object* object)
{
    return object != nullptr && (int)object->GetClassID() == ClassTraits_Terrain::kClassID ? static_cast<Terrain*>(object) : nullptr;
}

const EnlightenSceneMapping* GetOverlaySceneMapping()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

// The UV overlays of the object's mesh renderer and terrain.
void DrawObjectUVOverlays(LightmapType type, Object& object)
{
    if (MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(&object))
        DoRenderMeshRendererUVOverlay(type, *renderer, false);
    if (OverlayTerrainOf(&object) != nullptr)
        DoRenderTerrainUVOverlay(type, object);
}
} // namespace

// Returns the kept material or makes it on first use. A missing script mapper or shader gives null
// and is not remembered, so the next call looks again. The argument is an array index and has to
// be below kGIDebugMaterialCount.
Orvel::Material* GetGIDebugMaterial(GIDebugMaterial which)
{
    PPtr<Orvel::Material>& kept = gGIDebugMaterials[which];
    if (Orvel::Material* material = kept)
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kGIDebugShaderNames[which]) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Orvel::Material* material = Orvel::Material::CreateMaterial(shader, kGIDebugMaterialHideFlags);
    kept = material;
    return material;
}

// Both names get the same value, so the result does not depend on which of the two a shader reads.
void SetStaticAndDynamicLightmapScaleAndOffset(const Vector4f& st)
{
    ApplyBuiltinInstanceProperty builtins;
    builtins.Init(GetGfxDevice());
    builtins.SetBuiltinVector(Lumora::FastPropertyName("orvel_LightmapST"), st);
    builtins.SetBuiltinVector(Lumora::FastPropertyName("orvel_DynamicLightmapST"), st);
    builtins.PerformFlushProperties();
}

const ChannelAssigns* ApplyTextureUVShader(Texture* texture, int textureType, const Vector4f& st)
{
    Orvel::Material* material = GetGIDebugMaterial(kGIDebugTextureUV);
    if (material == nullptr)
        return nullptr;
    material->SetTexture(Lumora::FastPropertyName("_MainTex").index, texture);
    material->SetFloat(Lumora::FastPropertyName("_StaticUV1").index, IsBakedUV(textureType) ? 1.0f : 0.0f);
    // The multiplier of the texture's encoding: RGBM of range 97 (emission) or
    // 5 (irradiance, baked lightmaps); -1 for plain colours.
    const float decode = textureType == 2 ? 97.0f : (textureType == 3 || textureType == 5 ? 5.0f : -1.0f);
    material->SetColor(Lumora::FastPropertyName("_Decode_HDR").index, ColorRGBAf(decode, 1.0f, 0.0f, 0.0f));
    // In gamma space type 3 gets a multiplier of 5 and conversion on, while type 5 gets the same
    // multiplier without conversion. In linear space conversion is off for all types.
    const bool linearise = (textureType == 2 || textureType == 3) && GetActiveColorSpace() == kGammaColorSpace;
    material->SetFloat(Lumora::FastPropertyName("_ConvertToLinearSpace").index, linearise ? 1.0f : 0.0f);
    SetStaticAndDynamicLightmapScaleAndOffset(st);
    return SetGIDebugPass(*material);
}

const ChannelAssigns* ApplyColoredShader(const ColorRGBAf& color)
{
    Orvel::Material* material = GetGIDebugMaterial(kGIDebugColor);
    if (material == nullptr)
        return nullptr;
    material->SetColor(Lumora::FastPropertyName("_Color").index, color);
    return SetGIDebugPass(*material);
}

const ChannelAssigns* ApplyVertexColorsShader()
{
    Orvel::Material* material = GetGIDebugMaterial(kGIDebugVertexColors);
    return material != nullptr ? SetGIDebugPass(*material) : nullptr;
}

// A type of none is turned away before the material is touched, so a renderer overlay asked for
// with that type draws no wireframe.
const ChannelAssigns* ApplyUVsAsPositionsShader(const ColorRGBAf& color, const Vector4f& st, LightmapType type)
{
    if (type == kGIOverlayNoLightmap)
        return nullptr;
    Orvel::Material* material = GetGIDebugMaterial(kGIDebugUVsAsPositions);
    if (material == nullptr)
        return nullptr;
    material->SetColor(Lumora::FastPropertyName("_Color").index, color);
    material->SetFloat(Lumora::FastPropertyName("_StaticUV1").index, type == kStaticLightmap ? 1.0f : 0.0f);
    SetStaticAndDynamicLightmapScaleAndOffset(st);
    return SetGIDebugPass(*material);
}

// Draws twelve edges in the space of the current world matrix: four round the bottom, four round
// the top and four uprights. The pass has to be bound already, as the draws here are given no
// channels.
void RenderBoundingBox(GfxDevice& device, const AABB& box)
{
    const Vector3f& centre = box.GetCenter();
    // One percent larger than the box, so the lines stand clear of its faces: an extent of 10
    // becomes 10.1.
    const Vector3f extent = box.GetExtent() * 1.01f;
    const Vector3f lo = centre - extent, hi = centre + extent;
    // The four corners of a level, walked round.
    const float xs[4] = {lo.x, hi.x, hi.x, lo.x};
    // Index i names one corner in xs and zs together. Neighbouring corners differ in one axis, so
    // joining them gives edges and no diagonals.
    const float zs[4] = {lo.z, lo.z, hi.z, hi.z};
    for (float y : {lo.y, hi.y})
    {
        device.ImmediateBegin(kPrimitiveLines, nullptr);
        for (int i = 0; i < 4; ++i)
        {
            device.ImmediateVertex(xs[i], y, zs[i]);
            // The remainder closes the ring: for i of 3 the line runs back to corner 0.
            device.ImmediateVertex(xs[(i + 1) % 4], y, zs[(i + 1) % 4]);
        }
        device.ImmediateEnd();
    }
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateBegin(kPrimitiveLines, nullptr);
        device.ImmediateVertex(xs[i], lo.y, zs[i]);
        device.ImmediateVertex(xs[i], hi.y, zs[i]);
        device.ImmediateEnd();
    }
}

// The box is given in world space, so the world matrix is identity while it is drawn and is put
// back even when the shader is missing. View and projection stay as the caller set them.
void DoRenderBoundingBox(const AABB& box)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity);
    if (ApplyColoredShader(kUVColor) != nullptr)
        RenderBoundingBox(device, box);
    device.SetWorldMatrix(world);
}

void DoRenderUVOverlay(Texture2D* texture, LightmapType type, Object* object, int textureType, float scale)
{
    if (texture == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedOverlayDeviceState saved(device);
    ScreenManager* screen = GetScreenManagerPtr();
    const UVOverlaySize size = ComputeUVOverlaySize(texture->GetDataWidth(), texture->GetDataHeight(),
                                                    screen != nullptr ? screen->GetWidth() : 0,
                                                    screen != nullptr ? screen->GetHeight() : 0, scale);
    LoadOverlayProjection(device, 0.0f, 1.0f, 0.0f, 1.0f);

    const ChannelAssigns* frame = ApplyColoredShader(size.pixelPerfect ? kPixelPerfectBoxColor : kBoxColor);
    if (frame == nullptr)
        return;
    // The frame is a filled quad that reaches one pixel beyond the image on each side. For an
    // image of 256 by 128 it spans 4 to 262 and 4 to 134, and the image drawn over it 5 to 261 and
    // 5 to 133, before any viewport offset.
    SetOverlayViewport(device, RectT<int>(4, 4, size.width + 2, size.height + 2));
    DrawOverlayQuad(device, frame);

    const ChannelAssigns* image = ApplyTextureUVShader(texture, textureType, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    if (image == nullptr)
        return;
    SetOverlayViewport(device, RectT<int>(5, 5, size.width, size.height));
    DrawOverlayQuad(device, image);

    // The image's viewport and the 0 to 1 projection are still set, so the UVs land on the texels
    // they address. A scale of 0 or less gives the texture alone.
    if (object != nullptr && scale > 0.0f)
        DrawObjectUVOverlays(type, *object);
}

// Starts from a scale of 1, 1 and an offset of 0, 0, which leaves UVs unchanged. That is also the
// result for a dynamic type without a scene mapping or record, and for a type of none.
Vector4f GetMeshRendererUVOverlayST(LightmapType type, MeshRenderer& renderer)
{
    Vector4f st(1.0f, 1.0f, 0.0f, 0.0f);
    if (type == kDynamicLightmap)
    {
        const EnlightenSceneMapping* mapping = GetOverlaySceneMapping();
        const EnlightenRendererInformation* record =
            mapping != nullptr ? mapping->GetRendererInformation(renderer.GetInstanceID()) : nullptr;
        if (record != nullptr)
            st = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(&renderer, *record);
    }
    else if (type == kStaticLightmap && renderer.GetSubsetIndexCount() == 0)
    {
        // A statically batched renderer's UVs already hold its placement.
        st = renderer.GetLightmapST(kStaticLightmap);
    }
    return st;
}

void DoRenderMeshRendererUVOverlay(LightmapType type, MeshRenderer& renderer, bool)
{
    const ChannelAssigns* channels = ApplyUVsAsPositionsShader(kUVColor, GetMeshRendererUVOverlayST(type, renderer), type);
    if (channels == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Switched on after the early return, so a missing shader cannot leave the device in wireframe
    // mode.
    device.SetWireframe(true);
    for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        renderer.Render(renderer.GetSubsetIndex(slot), *channels);
    device.SetWireframe(false);
}

void DoRenderTerrainUVOverlay(LightmapType type, Object& object)
{
    Terrain* terrain = OverlayTerrainOf(&object);
    if (terrain == nullptr || type == kGIOverlayNoLightmap)
        return;
    // For the dynamic type this is the fallback; a record in the scene mapping replaces it below.
    Vector4f st = terrain->GetLightmapST(type);
    if (type == kDynamicLightmap)
    {
        const EnlightenSceneMapping* mapping = GetOverlaySceneMapping();
        if (const EnlightenRendererInformation* record =
                mapping != nullptr ? mapping->GetRendererInformation(terrain->GetInstanceID()) : nullptr)
            st = record->dynamicLightmapSTInSystem;
    }
    const ChannelAssigns* channels = ApplyUVsAsPositionsShader(kUVColor, st, type);
    ITerrainManager* terrains = GetITerrainManager();
    // The wireframe comes from the proxy mesh that the terrain module supplies. Without the module
    // or a proxy nothing is drawn.
    Mesh* proxy = terrains != nullptr ? terrains->GetEnlightenProxyMesh(terrain) : nullptr;
    if (channels == nullptr || proxy == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWireframe(true);
    DrawUtil::DrawMeshRaw(*channels, *proxy, 0, terrain->GetInstanceID(), nullptr);
    device.SetWireframe(false);
}

// The screen rectangle is where the whole texture would lie, and visible is the area that may show
// it; the drawing is cut to what they share.
void DrawTextureWithUVOverlay(Texture2D* texture, Orvel::GameObject* go, const Rectf& screen, const Rectf& visible,
                              int textureType, bool)
{
    if (texture == nullptr)
        return;
    const float left = std::max(screen.x, visible.x), bottom = std::max(screen.y, visible.y);
    const float right = std::min(screen.x + screen.width, visible.x + visible.width);
    const float top = std::min(screen.y + screen.height, visible.y + visible.height);
    // Rectangles that do not meet give a negative difference, held at 0 so that the test below
    // rejects them.
    const Rectf shown(left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom));
    // The shown part is no larger than screen, so passing this test also means that screen has
    // sides above zero to divide by.
    if (shown.width < 1.0f || shown.height < 1.0f)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedOverlayDeviceState saved(device);
    // The part of the texture the shown rectangle covers.
    LoadOverlayProjection(device, (shown.x - screen.x) / screen.width,
                          1.0f - (screen.x + screen.width - (shown.x + shown.width)) / screen.width,
                          1.0f - (screen.y + screen.height - (shown.y + shown.height)) / screen.height,
                          (shown.y - screen.y) / screen.height);
    // Viewport and projection are cut alike, so the texture keeps its scale. With screen from 100
    // to 300 across and visible from 150 to 250, the projection runs from 0.25 to 0.75. Vertically
    // the bounds are reversed: a fully shown texture has bottom 1 and top 0, the opposite of
    // DoRenderUVOverlay.
    device.SetViewport(RectfToRectInt(shown));
    const ChannelAssigns* channels = ApplyTextureUVShader(texture, textureType, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    if (channels == nullptr)
        return;
    DrawOverlayQuad(device, channels);
    if (go == nullptr)
        return;
    const LightmapType type = GetLightmapTypeFromGIType(textureType);
    // The class ID test lets through MeshRenderer itself and passes over a component of a derived
    // class. The wireframe is drawn under the same cut projection, so it stays in line with the
    // texture.
    if (MeshRenderer* renderer = static_cast<MeshRenderer*>(go->QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID)))
        if ((int)renderer->GetClassID() == ClassTraits_MeshRenderer::kClassID)
            DoRenderMeshRendererUVOverlay(type, *renderer, false);
    if (Object* terrain = static_cast<Object*>(go->QueryComponentImplementation(ClassTraits_Terrain::kClassID)))
        DoRenderTerrainUVOverlay(type, *terrain);
}
