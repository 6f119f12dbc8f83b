/*
 * Draws a texture as a nine-slice grid over a camera's image, placed by the transform plus a pixel
 * inset and tinted through the vertex colour. The texture and its scale live in m_Sheet, a
 * property sheet this object owns, which BuildSheet replaces after loading and when the texture or
 * colour is set. RenderGUIElement also rebuilds it when the texture's size or mip shift no longer
 * matches the cached values, then sets a pixel matrix and calls DrawGUITexture. That method writes
 * the grid into the dynamic vertex buffer and applies the shared shader's passes with the sheet.
 */
#include "Runtime/legacy-gui/GUITexture.h"

#include <cmath>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RectTransfer.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/OrvelPropertySheetTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/legacy-gui/DrawGUITexture.h"

namespace
{
const TransferMetaFlags kGUITextureFieldMetaFlags = (TransferMetaFlags)2048;

/// A colour channel as a byte: clamped to [0, 1] (NaN as 0), scaled and rounded.
uint32_t GUITextureColorByte(float value)
{
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // The cast truncates, so the added half makes it round: 0.5 gives 127.5 + 0.5 = 128.
    return (uint32_t)(clamped * 255.0f + 0.5f);
}

/// The tint as the device's vertex colour: red to alpha from the low byte, or blue, green, red, alpha.
uint32_t GUITextureVertexColor(const ColorRGBAf& color)
{
    const uint32_t r = GUITextureColorByte(color.r), g = GUITextureColorByte(color.g);
    const uint32_t b = GUITextureColorByte(color.b), a = GUITextureColorByte(color.a);
    // The tint (1, 0.5, 0, 1) packs to 0xFFFF8000 here and to 0xFF0080FF below.
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        return b | g << 8 | r << 16 | a << 24;
    return r | g << 8 | b << 16 | a << 24;
}

float GUITextureRoundPixel(float value)
{
    // floor rounds halves up on both sides of zero: 2.5 gives 3 and -1.5 gives -1.
    return std::floor(value + 0.5f);
}

int GUITextureMipShift(const Texture& texture)
{
    // The master texture limit drops mip levels, so a texture without mipmaps has a shift of 0.
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}
}

GUITexture::GUITexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_LeftBorder(0), m_RightBorder(0), m_TopBorder(0), m_BottomBorder(0),
      m_Color(0.5f, 0.5f, 0.5f, 0.5f), m_Sheet(nullptr), m_PrevTextureWidth(0), m_PrevTextureHeight(0),
      m_PrevTextureBaseLevel(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    ThreadedCleanup();
}

void GUITexture::ThreadedCleanup()
{
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    // Cleared so that a second call, such as the destructor's after an explicit one, releases
    // nothing twice.
    m_Sheet = nullptr;
}

void GUITexture::CleanupClass()
{
    ForgetGUI2DMaterial();
}

void GUITexture::Reset()
{
    // Only the tint, inset and borders are reset here; the texture reference and the sheet are not
    // touched.
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    SetBorders(0, 0, 0, 0);
}

void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The cached sizes are not transferred, so on a newly loaded object they are still 0, which
    // HandleGUITextureProps takes as a power of two and gives scale 1. The first RenderGUIElement
    // notices the difference and rebuilds the sheet with the real sizes.
    BuildSheet();
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    // No sheet is rebuilt, because borders affect only the vertices, which are computed anew at
    // each draw.
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::CacheTextureSize(const Texture& texture)
{
    // These must be the same three quantities that RenderGUIElement compares; if they differed, it
    // would rebuild the sheet at every draw.
    m_PrevTextureWidth = texture.GetDataWidth();
    m_PrevTextureHeight = texture.GetDataHeight();
    m_PrevTextureBaseLevel = GUITextureMipShift(texture);
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    // The sizes are cached before BuildSheet, which hands them on to decide whether the texture
    // needs a padding scale.
    if (texture != nullptr)
        CacheTextureSize(*texture);
    else
        m_PrevTextureBaseLevel = Texture::GetMasterTextureLimit();
    BuildSheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildSheet();
}

void GUITexture::BuildSheet()
{
    EnsureGUI2DMaterial();
    Texture* texture = m_Texture;
    // Without a texture the old sheet is kept; RenderGUIElement draws nothing in that state, and
    // the next texture set replaces the sheet.
    if (texture == nullptr)
        return;
    // The old sheet is released before m_Sheet is overwritten, as this is the only reference the
    // object keeps. If the shader is missing, m_Sheet stays null.
    ThreadedCleanup();
    if (gGUI2DShader == nullptr)
        return;
    m_Sheet = gGUI2DShader->CreatePropertySheet(GetMemoryLabel());
    if (m_Sheet != nullptr)
        HandleGUITextureProps(m_Sheet, texture, m_PrevTextureWidth, m_PrevTextureHeight);
}

Rectf GUITexture::CalculateDrawBox(const Rectf& cameraRect) const
{
    // Without a transform both stay 0, and the box is then exactly the pixel inset.
    Vector3f position(0.0f, 0.0f, 0.0f), scale(0.0f, 0.0f, 0.0f);
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr)
    {
        position = transform->GetPosition();
        scale = transform->GetWorldScaleLossy();
    }
    const float width = cameraRect.width, height = cameraRect.height;
    // Position and scale are fractions of the camera rectangle, the inset is in pixels. At width
    // 800 with position 0.5, scale 0.25, inset x 10 and inset width 20, xMin is 0.375 * 800 + 10 =
    // 310 and xMax is 0.625 * 800 + 30 = 530: the scaled 200 pixels plus the inset's 20.
    const float xMin = (position.x - 0.5f * scale.x) * width + m_PixelInset.x;
    const float yMin = (position.y - 0.5f * scale.y) * height + m_PixelInset.y;
    const float xMax = (position.x + 0.5f * scale.x) * width + m_PixelInset.x + m_PixelInset.width;
    const float yMax = (position.y + 0.5f * scale.y) * height + m_PixelInset.y + m_PixelInset.height;
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    // Catches a texture that was resized, or a master texture limit that changed, since the sheet
    // was built; its padding scale may be out of date.
    if (texture->GetDataWidth() != m_PrevTextureWidth || texture->GetDataHeight() != m_PrevTextureHeight ||
        GUITextureMipShift(*texture) != m_PrevTextureBaseLevel)
    {
        CacheTextureSize(*texture);
        BuildSheet();
    }
    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState savedMatrices(device);
    // The pixel space starts at 0, 0 rather than at the camera rectangle's corner, matching
    // CalculateDrawBox, which uses only the rectangle's width and height.
    LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
    DrawGUITexture(CalculateDrawBox(cameraRect));
}

void GUITexture::DrawGUITexture(const Rectf& box)
{
    EnsureGUI2DMaterial();
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    const uint32_t color = GUITextureVertexColor(m_Color);

    // The grid's columns and rows in whole pixels; a texture without pixels
    // gives its borders the outer coordinates instead of dividing by 0.
    const float x0 = GUITextureRoundPixel(box.x), x3 = GUITextureRoundPixel(box.x + box.width);
    // In this space the bottom border is added at the low y, so row 0 is the bottom row with v =
    // 0. The free DrawGUITexture reaches the same row order from a y axis that points down.
    const float y0 = GUITextureRoundPixel(box.y), y3 = GUITextureRoundPixel(box.y + box.height);
    const float width = (float)texture->GetDataWidth(), height = (float)texture->GetDataHeight();
    // For edges at 10 and 110 with borders of 16 on both sides, xs is 10, 26, 94, 110; with a
    // texture 64 wide, us is 0, 0.25, 0.75, 1. The grid is written even when all borders are 0,
    // and the outer cells then have no area.
    const float xs[4] = {x0, x0 + (float)m_LeftBorder, x3 - (float)m_RightBorder, x3};
    const float ys[4] = {y0, y0 + (float)m_BottomBorder, y3 - (float)m_TopBorder, y3};
    const float us[4] = {0.0f, width != 0.0f ? (float)m_LeftBorder / width : 0.0f,
                         width != 0.0f ? 1.0f - (float)m_RightBorder / width : 1.0f, 1.0f};
    const float vs[4] = {0.0f, height != 0.0f ? (float)m_BottomBorder / height : 0.0f,
                         height != 0.0f ? 1.0f - (float)m_TopBorder / height : 1.0f, 1.0f};

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // When no chunk is available the element is left out of this draw.
    if (!vbo.GetChunk(sizeof(GUIVertex), 16, kGUIGridIndexCount, kPrimitiveTriangles, &chunk))
        return;
    GUIVertex* vertices = reinterpret_cast<GUIVertex*>(chunk.vertexData);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = {xs[column], ys[row], 0.0f, color, us[column], vs[row]};
    uint16_t* indices = reinterpret_cast<uint16_t*>(chunk.indexData);
    const uint16_t* grid = GetGUIGridIndices();
    for (int i = 0; i < kGUIGridIndexCount; ++i)
        indices[i] = grid[i];
    vbo.ReleaseChunk(chunk, 16, kGUIGridIndexCount);

    // Without the shared shader (no built-in resources) the grid is written but not drawn.
    Lumora::IntShader* shader = gGUI2DShader != nullptr ? gGUI2DShader->GetParsedShader() : nullptr;
    const int subShaderIndex = shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    // The test for a negative index has to come first: it stops the condition before a null shader
    // is dereferenced.
    if (subShaderIndex < 0 || subShaderIndex >= (int)shader->GetSubShaders().size())
        return;
    MeshVertexFormat* format = GetGUI2DVertexFormat();
    const Lumora::SubShader& subShader = *shader->GetSubShaders()[(size_t)subShaderIndex];
    for (int pass = 0; pass < subShader.GetValidPassCount(); ++pass)
    {
        // Counted before the pass is applied, so a pass that then yields no channels is included.
        device.AddSetPassStat();
        // The texture and scale come from this element's own sheet, so elements can share the
        // shader without overwriting each other's values.
        const ChannelAssigns* channels =
            subShader.GetPass(pass)->ApplyPass(0, m_Sheet, *g_SharedPassContext, gGUI2DShader, pass);
        if (channels == nullptr)
            continue;
        vbo.DrawChunk(chunk, *channels, format->GetAvailableChannels(),
                      format->GetVertexDeclaration(channels->GetSourceMap()), nullptr);
    }
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first. The sheet and the cached texture sizes are derived
    // values and are not transferred; AwakeFromLoad builds the sheet again.
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Texture, "m_Texture", kGUITextureFieldMetaFlags);
    transfer.Transfer(m_Color, "m_Color", kGUITextureFieldMetaFlags);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

IMPLEMENT_OBJECT_CLASS(GUITexture, GUITexture)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)
