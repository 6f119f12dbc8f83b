#pragma once

// Screen-space text of the legacy GUI layer (class 132): its transform's
// position read as viewport coordinates, its string laid out through the text
// mesh cache on every draw, so the setters only store values.

#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/legacy-gui/GUIElement.h"

namespace Orvel
{
class Material;
}

namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;

class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUIText(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GUIText() override;

    void Reset() override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    /// The font: m_Font, or the default GUI font when none is set.
    Font* GetFont() const;
    /// The font and material to draw with; (null, null) when even the default font is missing.
    void GetFontAndMaterial(Font*& font, Orvel::Material*& material) const;
    Orvel::Material* GetMaterial() const;
    void SetMaterial(Orvel::Material* material);
    void SetFont(PPtr<Font> font) { m_Font = font; }

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    short GetAlignment() const { return m_Alignment; }
    void SetAlignment(short alignment) { m_Alignment = alignment; }
    short GetAnchor() const { return m_Anchor; }
    void SetAnchor(short anchor) { m_Anchor = anchor; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }
    Vector2f GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    PPtr<Font> GetFontReference() const { return m_Font; }
    int GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }

private:
    /// Lays the text out with font; the generator, and the offset that puts the text's anchor point at the origin.
    TextMeshGenerator* LayOut(Font* font, Vector2f& offset) const;
    /// The per-font-pixel scale of the viewport branch: pixel scale × 0.05 × the lossy scale, y mirrored.
    Vector3f ViewportScale(const Font& font) const;

    std::string m_Text;
    short m_Alignment;
    short m_Anchor;
    float m_LineSpacing;
    float m_TabSize;
    bool m_PixelCorrect;
    bool m_RichText;
    Vector2f m_PixelOffset;
    int m_FontSize;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    PPtr<Font> m_Font;
    PPtr<Orvel::Material> m_Material;
};

/// Forgets the default GUI font, so that the next lookup runs (and logs) again; for tests.
void ResetDefaultGUIFont();
}

typedef TextRenderingPrivate::GUIText GUIText;
