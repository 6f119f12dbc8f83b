/*
 * Turns a pixel rectangle into vertices and indices in a chunk of the dynamic vertex buffer, then
 * draws that chunk once for each pass of the material that yields channels. The shorter overloads
 * fill in a whole-texture source or zero borders and forward to the full form, which sets the
 * texture on the material through HandleGUITextureProps before applying passes. The shared
 * material and shader are globals: EnsureGUI2DMaterial must run before they are read, and
 * ForgetGUI2DMaterial clears them together with the flag that limits the lookup to one attempt.
 */
#include "Runtime/legacy-gui/DrawGUITexture.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/Texture.h"

Orvel::Material* gGUI2DMaterial = nullptr;
Shader* gGUI2DShader = nullptr;

namespace
{
/// "_MainTex", interned on first use (a name interned at static
/// initialisation would change the registry's order in every program linking this).
const Lumora::FastPropertyName& MainTexName()
{
    static const Lumora::FastPropertyName kSLPropMainTex("_MainTex");
    return kSLPropMainTex;
}

// The grid's cell pattern with two vertices per row instead of four: (i, i + 2, i + 1) and (i + 1,
// i + 2, i + 3) for i = 0, so the quad and the grid wind the same way.
const uint16_t kQuadIndices[6] = {0, 2, 1, 1, 2, 3};

/// The 54 indices of the 4 x 4 grid: two triangles per cell, rows outer.
struct GridIndices
{
    uint16_t values[kGUIGridIndexCount];
    GridIndices()
    {
        int n = 0;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                // Row 1, column 2 gives i = 6 and the triangles (6, 10, 7) and (7, 10, 11). Rows
                // and columns stop at 2 because i + 5 has to stay within the 16 vertices.
                const uint16_t i = (uint16_t)(4 * row + column);
                const uint16_t triangles[6] = {i, (uint16_t)(i + 4), (uint16_t)(i + 1), (uint16_t)(i + 1),
                                               (uint16_t)(i + 4), (uint16_t)(i + 5)};
                for (uint16_t index : triangles)
                    values[n++] = index;
            }
    }
};
const GridIndices kGridIndices;

/// v rounded half up: truncation of v + 0.5, taken one lower first when that is negative.
float RoundPixel(float v)
{
    float shifted = v + 0.5f;
    // The cast truncates toward zero, so a negative sum is lowered first: -1.7 becomes -1.2, then
    // about -2.2, and the cast gives -2 where it would otherwise give -1.
    if (shifted < 0.0f)
        shifted -= 0.99999994f;
    return (float)(int)shifted;
}

bool IsPowerOfTwo(int value)
{
    // Zero and negative sizes count as powers of two, so an unknown size of 0 selects the unpadded
    // case in HandleGUITextureProps. For 8, 8 & 7 is 0; for 6, 6 & 5 is 4.
    return value <= 0 || (value & (value - 1)) == 0;
}
}

namespace
{
/// Set by the first lookup: a resource file without the shader is reported
/// once, not at every draw of every frame.
bool s_GUI2DMaterialLookedUp = false;
}

void EnsureGUI2DMaterial()
{
    if (gGUI2DMaterial != nullptr)
    {
        // Through the material's reference: a shader destroyed under the
        // material (its file unloaded) is never used through a stale pointer.
        gGUI2DShader = gGUI2DMaterial->GetShader();
        return;
    }
    if (s_GUI2DMaterialLookedUp)
        return;
    // Set before the outcome is known, so a failed lookup counts as well and later calls return
    // above.
    s_GUI2DMaterialLookedUp = true;
    // The cast gives null both for a missing resource and for one that is not a shader.
    Shader* shader = dynamic_cast<Shader*>(GetBuiltinResourceManager().GetResource(48, "Internal-GUITexture.shader"));
    if (shader == nullptr)
        return;
    gGUI2DMaterial = Orvel::Material::CreateMaterial(shader, 61);
    gGUI2DShader = gGUI2DMaterial != nullptr ? gGUI2DMaterial->GetShader() : nullptr;
}

void ForgetGUI2DMaterial()
{
    gGUI2DMaterial = nullptr;
    gGUI2DShader = nullptr;
    // Without this reset the next EnsureGUI2DMaterial would return early with both pointers still
    // null.
    s_GUI2DMaterialLookedUp = false;
}

const uint16_t* GetGUIGridIndices()
{
    return kGridIndices.values;
}

MeshVertexFormat* GetGUI2DVertexFormat()
{
    static MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(kGUI2DVertexChannels);
    return format;
}

void DrawGUITexture(const RectT<float>& rect, Texture* texture, const RectT<float>& source, int left, int right,
                    int top, int bottom, ColorRGBA32 color, Orvel::Material* material)
{
    EnsureGUI2DMaterial();
    if (texture == nullptr)
    {
        DebugStringToFile("DrawGUITexture: texture is null", 0, __FILE__, __LINE__, 1);
        return;
    }
    // The colour was passed by value, so the swap does not reach the caller.
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(color.r, color.b);
    const uint32_t packed = color.GetUInt32();
    const float W = (float)texture->GetDataWidth();
    const float H = (float)texture->GetDataHeight();
    // The edges are rounded, not the size: x 10.4 with width 5.3 covers 10 to 16. Rectangles that
    // share an edge value therefore meet on the same pixel.
    const float xMin = RoundPixel(rect.x), xMax = RoundPixel(rect.x + rect.width);
    const float yMin = RoundPixel(rect.y), yMax = RoundPixel(rect.y + rect.height);
    const float uMin = source.x, uMax = source.x + source.width;
    const float vMin = source.y, vMax = source.y + source.height;

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // One non-zero border is enough for the grid. With only left set, the last two columns
    // coincide and their cells have no width.
    const bool borders = left != 0 || right != 0 || top != 0 || bottom != 0;
    const uint32_t vertexCount = borders ? 16 : 4;
    const uint32_t indexCount = borders ? 54 : 6;
    if (!vbo.GetChunk(sizeof(GUIVertex), vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    GUIVertex* vertices = reinterpret_cast<GUIVertex*>(chunk.vertexData);
    uint16_t* indices = reinterpret_cast<uint16_t*>(chunk.indexData);
    if (!borders)
    {
        // With y pointing down, yMax is the bottom edge on screen and takes vMin, the low end of
        // the source rectangle.
        vertices[0] = {xMin, yMax, 0.0f, packed, uMin, vMin};
        vertices[1] = {xMax, yMax, 0.0f, packed, uMax, vMin};
        vertices[2] = {xMin, yMin, 0.0f, packed, uMin, vMax};
        vertices[3] = {xMax, yMin, 0.0f, packed, uMax, vMax};
        for (int i = 0; i < 6; ++i)
            indices[i] = kQuadIndices[i];
    }
    else
    {
        // Borders keep their pixel size while the middle stretches. For x from 0 to 100, borders
        // 10 and 20 and a whole texture 64 wide, xs is 0, 10, 80, 100 and us is 0, 0.15625,
        // 0.6875, 1.
        const float xs[4] = {xMin, xMin + left, xMax - right, xMax};
        const float us[4] = {uMin, uMin + left / W, uMax - right / W, uMax};
        const float ys[4] = {yMax, yMax - bottom, yMin + top, yMin};
        const float vs[4] = {vMin, vMin + bottom / H, vMax - top / H, vMax};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                vertices[4 * row + column] = {xs[column], ys[row], 0.0f, packed, us[column], vs[row]};
        for (int i = 0; i < kGUIGridIndexCount; ++i)
            indices[i] = kGridIndices.values[i];
    }
    // Writing ends here, but the handle stays in use: DrawChunk takes it again for each pass.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);

    if (material == nullptr)
        material = gGUI2DMaterial;
    // Reached with null when the caller gave no material and the shared one could not be made; the
    // chunk is then left undrawn.
    if (material == nullptr)
        return;
    HandleGUITextureProps(&material->GetWritableProperties(), texture);
    MeshVertexFormat* format = GetGUI2DVertexFormat();
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        const ChannelAssigns* channels = material->SetPassSlow(pass, *g_SharedPassContext, 0, false);
        // A pass without channels is skipped alone; the passes after it are still drawn.
        if (channels == nullptr)
            continue;
        vbo.DrawChunk(chunk, *channels, format->GetAvailableChannels(),
                      format->GetVertexDeclaration(channels->GetSourceMap()), nullptr);
    }
}

void DrawGUITexture(const RectT<float>& rect, Texture* texture, int left, int right, int top, int bottom,
                    ColorRGBA32 color, Orvel::Material* material)
{
    DrawGUITexture(rect, texture, RectT<float>(0.0f, 0.0f, 1.0f, 1.0f), left, right, top, bottom, color, material);
}

// Weak so that tests can record the rectangles the text-field drawing asks for.
__attribute__((weak)) void DrawGUITexture(const RectT<float>& rect, Texture* texture, ColorRGBA32 color,
                                          Orvel::Material* material)
{
    DrawGUITexture(rect, texture, RectT<float>(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, material);
}

void HandleGUITextureProps(ShaderPropertySheet* properties, Texture* texture)
{
    HandleGUITextureProps(properties, texture, texture != nullptr ? texture->GetDataWidth() : 0,
                          texture != nullptr ? texture->GetDataHeight() : 0);
}

void HandleGUITextureProps(ShaderPropertySheet* properties, Texture* texture, int checkedWidth, int checkedHeight)
{
    // Set even when texture is null, so the previous texture is replaced; only the scale below is
    // left alone then.
    properties->SetTexture(MainTexName().index, texture);
    const int index = properties->FindPropertyIndex(MainTexName().index, ShaderPropertySheet::kTexture);
    if (index < 0 || texture == nullptr)
        return;
    // The checked sizes only decide whether a scale is needed; the scale itself comes from the
    // texture's current sizes. The other branch writes scale 1 and offset 0, which clears what an
    // earlier padded texture left behind.
    if (texture->GetDimension() == kTexDim2D && !(IsPowerOfTwo(checkedWidth) && IsPowerOfTwo(checkedHeight)) &&
        !texture->IsNPOTAllowed() && (int)texture->GetUsageMode() != 6)
    {
        const int W = texture->GetDataWidth(), H = texture->GetDataHeight();
        const int shift = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
        // An image of 100 x 50 in a 128 x 64 upload gives the scale 0.78125 on both axes. With a
        // shift of 1 it is 50 / 64 and 25 / 32, the same value. A side shifted down to 0 falls
        // back to 1 instead of dividing by it.
        const int glWidth = texture->GetGLWidth() >> shift, glHeight = texture->GetGLHeight() >> shift;
        const Vector2f scale(glWidth != 0 ? (float)(W >> shift) / glWidth : 1.0f,
                             glHeight != 0 ? (float)(H >> shift) / glHeight : 1.0f);
        properties->SetTextureUnscaled(MainTexName().index, texture, scale, Vector2f(0.0f, 0.0f));
    }
    else
        properties->SetTextureScaleAndOffset(MainTexName().index, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}
