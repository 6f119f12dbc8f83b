/*
 * Draws a text string over the screen and reports the rectangle it covers. Font and material are
 * resolved first, from the object's own references, the font's default material or a built-in font
 * that all instances share through two globals. Drawing and measuring use the same layout step, so
 * they start from the same bounds and offset. One mode places the text on whole pixels, the other
 * scales it in viewport units from 0 to 1. The globals hold a plain pointer, so
 * ResetDefaultGUIFont has to run before the shared font is destroyed or replaced.
 */
#include "Runtime/TextRendering/GUIText.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
namespace
{
const TransferMetaFlags kGUITextFieldMetaFlags = (TransferMetaFlags)2048;

Font* gDefaultGUIFont = nullptr;
// Kept apart from the pointer, and set before the lookup, so that a failed lookup is not repeated
// or logged again until ResetDefaultGUIFont.
bool gDefaultGUIFontLookedUp = false;

// Halves go up: 2.5 gives 3 and -2.5 gives -2, unlike std::round, which takes halves away from
// zero.
float GUITextRound(float value)
{
    return std::floor(value + 0.5f);
}

// Without a game object or Transform the text sits at the origin; GUITextLossyScale likewise falls
// back to a scale of 1.
Vector3f GUITextPosition(const GUIText& text)
{
    const Orvel::GameObject* gameObject = text.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f GUITextLossyScale(const GUIText& text)
{
    const Orvel::GameObject* gameObject = text.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
}
}

void ResetDefaultGUIFont()
{
    gDefaultGUIFont = nullptr;
    gDefaultGUIFontLookedUp = false;
}

GUIText::GUIText(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Alignment(0), m_Anchor(0), m_LineSpacing(1.0f), m_TabSize(4.0f), m_PixelCorrect(true),
      m_RichText(true), m_PixelOffset(0.0f, 0.0f), m_FontSize(0), m_FontStyle(0), m_Color(255, 255, 255, 255)
{
}

GUIText::~GUIText()
{
}

// Restores the layout fields only: text, font, material, font size, style, colour and the rich
// text flag keep their values.
void GUIText::Reset()
{
    Super::Reset();
    m_PixelCorrect = true;
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kGUITextFieldMetaFlags);
    // The string can end at any byte, so the stream is realigned before the fields that follow.
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", kGUITextFieldMetaFlags);
    transfer.Transfer(m_Alignment, "m_Alignment", kGUITextFieldMetaFlags);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    // The colour holds no reference: the remapping transfer skips it.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        GradientTransferDetail::TransferKey(transfer, m_Color, "m_Color", kNoTransferFlags);
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

// The object's own references win, then the font's default material; the built-in font and its
// material fill what is still missing. Either result can come back null, so callers test what they
// use.
void GUIText::GetFontAndMaterial(Font*& font, Orvel::Material*& material) const
{
    font = m_Font;
    material = m_Material;
    if (font != nullptr && material == nullptr)
        material = dynamic_cast<Orvel::Material*>((Object*)font->m_DefaultMaterial);
    if (font != nullptr && material != nullptr)
        return;

    if (!gDefaultGUIFontLookedUp)
    {
        gDefaultGUIFontLookedUp = true;
        Object* resource = GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf");
        gDefaultGUIFont = resource != nullptr && resource->IsDerivedFrom(Font::GetClassIDStatic())
                              ? static_cast<Font*>(resource) : nullptr;
        if (gDefaultGUIFont == nullptr)
        {
            DebugStringToFile("Couldn't load default font!", 0, __FILE__, __LINE__, kLogModeLog);
            font = nullptr;
            material = nullptr;
            return;
        }
        if (dynamic_cast<Orvel::Material*>((Object*)gDefaultGUIFont->m_DefaultMaterial) == nullptr)
        {
            DebugStringToFile("Couldn't load default font material!", 0, __FILE__, __LINE__, kLogModeLog);
            font = nullptr;
            material = nullptr;
            return;
        }
    }
    if (gDefaultGUIFont == nullptr)
    {
        font = nullptr;
        material = nullptr;
        return;
    }
    // An object with a material but no font takes only the built-in font and keeps its material.
    if (font == nullptr)
        font = gDefaultGUIFont;
    if (material == nullptr)
        material = dynamic_cast<Orvel::Material*>((Object*)gDefaultGUIFont->m_DefaultMaterial);
}

Font* GUIText::GetFont() const
{
    // The object's own font is returned without resolving a material, so a missing material cannot
    // turn it into null.
    Font* font = m_Font;
    if (font != nullptr)
        return font;
    Orvel::Material* material = nullptr;
    GetFontAndMaterial(font, material);
    return font;
}

Orvel::Material* GUIText::GetMaterial() const
{
    Font* font = nullptr;
    Orvel::Material* material = nullptr;
    GetFontAndMaterial(font, material);
    return material;
}

void GUIText::SetMaterial(Orvel::Material* material)
{
    // Id 0 clears the reference, which brings back the fallback to the font's default material.
    m_Material.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0);
}

// The offset is written only on success, so callers must test the generator before reading it.
// Neither caller frees the generator.
TextMeshGenerator* GUIText::LayOut(Font* font, Vector2f& offset) const
{
    TextMeshGenerator* generator =
        TextMeshGenerator::Get(UTF16String(m_Text.c_str()), font, m_Anchor, m_Alignment, 0.0f, m_TabSize,
                               m_LineSpacing, m_RichText, m_PixelCorrect, m_Color, 1.0f, m_FontSize, m_FontStyle);
    if (generator == nullptr)
        return nullptr;
    const float w = generator->m_Bounds.width, h = generator->m_Bounds.height;
    offset = generator->GetTextOffset(Rectf(0.0f, 0.0f, -w, h * 2.0f));
    return generator;
}

// The negative y factor flips the text, because viewport y grows upward: m_PixelScale 0.1 with an
// object scale of 2 gives 0.01 and -0.01.
Vector3f GUIText::ViewportScale(const Font& font) const
{
    const Vector3f k = GUITextLossyScale(*this);
    return Vector3f(font.m_PixelScale * 0.05f * k.x, font.m_PixelScale * -0.05f * k.y, 1.0f);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    Font* font = nullptr;
    Orvel::Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr || material == nullptr)
        return;
    Vector2f offset;
    TextMeshGenerator* generator = LayOut(font, offset);
    if (generator == nullptr || generator->m_Mesh == nullptr || generator->m_Mesh->GetTotalIndexCount() == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    // Constructed before the first matrix change, so that its scope spans both the changes and the
    // draws. The early exits above leave the device's matrices untouched.
    DeviceMVPMatricesState savedMatrices(device);

    const float w = generator->m_Bounds.width;
    // Centred text moves by half its width and right-aligned text by all of it. Pixel mode rounds
    // the half, so a width of 15 shifts by 8 and not 7.5, which would blur the glyphs.
    if (m_Alignment == kCenter)
        offset.x += m_PixelCorrect ? GUITextRound(w * 0.5f) : w * 0.5f;
    else if (m_Alignment == kRight)
        offset.x += w;

    const Vector3f p = GUITextPosition(*this);
    Matrix4x4f view;
    if (!m_PixelCorrect)
    {
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        const Vector3f s = ViewportScale(*font);
        // The scale is applied to the mesh before this translation, so the offset has to be scaled
        // by hand. As s.y is normally negative, subtracting its product moves the text up for a
        // positive offset.
        view.SetTranslate(Vector3f(s.x * offset.x + p.x, p.y - s.y * offset.y, 0.0f));
        view.Scale(s);
    }
    else
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
        // Rounds the anchor to a whole pixel: 0.5 of a width of 801 plus an offset of 10 is 410.5
        // and becomes 411.
        const Vector3f t(std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5f),
                         std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5f), 0.0f);
        view.SetTranslate(t);
        view.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        view.Translate(Vector3f(offset.x, -offset.y, 0.0f));
    }
    device.SetViewMatrix(view);

    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        const ChannelAssigns* channels = material->SetPassSlow(pass, *g_SharedPassContext);
        // A pass that yields no channels is skipped, and the remaining passes are still drawn.
        if (channels != nullptr)
            DrawUtil::DrawTextMeshRaw(*channels, *generator->m_Mesh, 13);
    }
}

// Ignores its argument and measures against the screen manager's size, whereas RenderGUIElement
// uses the camera rectangle. Empty text, no font or no generator gives an empty rectangle; a
// missing material does not matter here.
Rectf GUIText::GetScreenRect(const Rectf&)
{
    if (m_Text.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Font* font = nullptr;
    Orvel::Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector2f offset;
    TextMeshGenerator* generator = LayOut(font, offset);
    if (generator == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const float w = generator->m_Bounds.width, h = generator->m_Bounds.height;
    ScreenManager* screen = GetScreenManagerPtr();
    const float screenWidth = screen != nullptr ? (float)screen->GetWidth() : 0.0f;
    const float screenHeight = screen != nullptr ? (float)screen->GetHeight() : 0.0f;
    const Vector3f p = GUITextPosition(*this);
    Rectf r;
    if (m_PixelCorrect)
    {
        r = Rectf(offset.x + std::floor(screenWidth * p.x + m_PixelOffset.x + 0.5f),
                  offset.y + std::floor(screenHeight * p.y + m_PixelOffset.y + 0.5f), w, -h);
    }
    else
    {
        const Vector3f s = ViewportScale(*font);
        r = Rectf((offset.x * s.x + p.x) * screenWidth, (p.y - offset.y * s.y) * screenHeight, w * s.x * screenWidth,
                  h * s.y * screenHeight);
    }
    // The flipped y axis usually gives a negative height. Moving y to the other edge keeps the
    // same area: y = 100 with height -20 becomes y = 80 with height 20.
    if (r.height < 0.0f)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

}

IMPLEMENT_OBJECT_CLASS(TextRenderingPrivate::GUIText, GUIText)
IMPLEMENT_OBJECT_SERIALIZE(TextRenderingPrivate::GUIText)
