#pragma once

// Immediate drawing of a textured rectangle in GUI pixel space (y down): a
// quad, or a nine-slice grid when borders are given, written into a chunk of
// the device's dynamic vertex buffer and drawn with every pass of a material.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Texture;
class ShaderPropertySheet;
class Shader;
class MeshVertexFormat;
namespace Orvel
{
class Material;
}

/// The shared GUI material ("Internal-GUITexture.shader"), made on first need; null when the shader is missing.
extern Orvel::Material* gGUI2DMaterial;
extern Shader* gGUI2DShader;
/// Position, colour and first texture coordinate.
enum { kGUI2DVertexChannels = 13 };
/// The format of GUI vertices, looked up once.
MeshVertexFormat* GetGUI2DVertexFormat();

/// One GUI vertex: position (z 0), colour bytes, texture coordinate.
struct GUIVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "GUI vertices are 24 bytes");

/// The full form: source in UV units, borders in pixels; material null for the shared one.
void DrawGUITexture(const RectT<float>& screenRect, Texture* texture, const RectT<float>& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Orvel::Material* material);
/// With the whole texture.
void DrawGUITexture(const RectT<float>& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Orvel::Material* material);
/// With the whole texture and no borders.
void DrawGUITexture(const RectT<float>& screenRect, Texture* texture, ColorRGBA32 color, Orvel::Material* material);
/// Sets "_MainTex" to the texture with the scale that hides the padding of a padded upload.
void HandleGUITextureProps(ShaderPropertySheet* properties, Texture* texture);
