#pragma once
// The drawing of the GI debug overlays: a GI texture in a corner of the
// screen with the UV layout of a renderer or terrain traced over it, and a box
// around that object. Each draw applies one of four debug materials, made on
// first use from shaders found by name; without its shader a draw is skipped
// and the device's viewport and matrices are left as they were.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/RenderRecords/RendererTypes.h"

class ChannelAssigns;
class GfxDevice;
class MeshRenderer;
class Object;
class Texture;
class Texture2D;
namespace Orvel
{
class GameObject;
class Material;
}

enum GIDebugMaterial
{
    kGIDebugTextureUV = 0,     // "Hidden/GIDebug/TextureUV"
    kGIDebugColor,             // "Unlit/Color"
    kGIDebugVertexColors,      // "Hidden/GIDebug/VertexColors"
    kGIDebugUVsAsPositions,    // "Hidden/GIDebug/UV1sAsPositions"
    kGIDebugMaterialCount
};

// The debug material, made when its shader can be found; null (tried again
// next time) while it is missing.
Orvel::Material* GetGIDebugMaterial(GIDebugMaterial which);

void SetStaticAndDynamicLightmapScaleAndOffset(const Vector4f& st);
const ChannelAssigns* ApplyTextureUVShader(Texture* texture, int textureType, const Vector4f& st);
const ChannelAssigns* ApplyColoredShader(const ColorRGBAf& color);
const ChannelAssigns* ApplyVertexColorsShader();
const ChannelAssigns* ApplyUVsAsPositionsShader(const ColorRGBAf& color, const Vector4f& st, LightmapType type);

// The box's twelve edges, enlarged by 1 %, as immediate-mode lines.
void RenderBoundingBox(GfxDevice& device, const AABB& box);
void DoRenderBoundingBox(const AABB& box);
// The texture in the lower left of the screen, framed, scaled to the screen
// (scale > 0, with the object's UV overlay) or at its own size.
void DoRenderUVOverlay(Texture2D* texture, LightmapType type, Object* object, int textureType, float scale);
// The scale and offset a mesh renderer's UV overlay is drawn with.
Vector4f GetMeshRendererUVOverlayST(LightmapType type, MeshRenderer& renderer);
void DoRenderMeshRendererUVOverlay(LightmapType type, MeshRenderer& renderer, bool unused);
void DoRenderTerrainUVOverlay(LightmapType type, Object& terrain);
// The part of the texture inside the visible rectangle, with the UV overlay
// of the game object's mesh renderer and terrain.
void DrawTextureWithUVOverlay(Texture2D* texture, Orvel::GameObject* go, const Rectf& screen, const Rectf& visible,
                              int textureType, bool unused);
