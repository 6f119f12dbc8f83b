#pragma once

// Immediate drawing of a textured rectangle in GUI pixel space (y down): a
// quad, or a nine-slice grid when borders are given, written into a chunk of
// the device's dynamic vertex buffer and drawn with every pass of a material;
// and the shared GUI material, vertex format and grid indices that the GUI
// texture element draws with too.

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
/// Makes the shared GUI material and shader from the built-in resources unless they exist. Looked up once:
/// when the shader cannot be loaded both stay null (until ForgetGUI2DMaterial).
void EnsureGUI2DMaterial();
/// Sets both pointers to null without destroying anything (shut-down) and lets the next need look them up again.
void ForgetGUI2DMaterial();
/// The indices of a 4 x 4 grid of GUI vertices (vertex i = 4 * row + column): for each cell, rows outer,
/// the triangles (i, i + 4, i + 1) and (i + 1, i + 4, i + 5).
enum { kGUIGridIndexCount = 54 };
const uint16_t* GetGUIGridIndices();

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
/// The same, deciding whether the texture is a power of two by the given sizes (a caller's sizes as it last
/// saw them) instead of the texture's own.
void HandleGUITextureProps(ShaderPropertySheet* properties, Texture* texture, int checkedWidth, int checkedHeight);
