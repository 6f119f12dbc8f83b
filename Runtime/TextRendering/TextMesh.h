#pragma once

// 3D text (class 102): a component that lays its string out through the text
// mesh cache into a mesh of its own, in the game object's local space, and
// hands that mesh and the font's material to the game object's mesh renderer.

#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;

namespace TextRenderingPrivate
{
class Font;

class TextMesh : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextMesh(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TextMesh() override;

    /// The kDidAddComponent handler, which connects a renderer added later.
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // Each setter stores and rebuilds the mesh only when the value changes.
    void SetText(const std::string& text);
    void SetFont(PPtr<Font> font);
    void SetFontSize(int size);
    void SetFontStyle(int style);
    void SetAlignment(short alignment);
    void SetAnchor(short anchor);
    void SetOffsetZ(float offset);
    void SetCharacterSize(float size);
    void SetLineSpacing(float spacing);
    void SetTabSize(float size);
    void SetRichText(bool richText);
    void SetColor(ColorRGBA32 color);

    const std::string& GetText() const { return m_Text; }
    PPtr<Font> GetFontReference() const { return m_Font; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    short GetAlignment() const { return m_Alignment; }
    short GetAnchor() const { return m_Anchor; }
    float GetOffsetZ() const { return m_OffsetZ; }
    float GetCharacterSize() const { return m_CharacterSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }
    bool GetRichText() const { return m_RichText; }
    ColorRGBA32 GetColor() const { return m_Color; }

    /// The font, or the built-in "Arial.ttf" when none is set or it is gone.
    Font* GetFont() const;
    /// The component's own mesh, made on first use.
    Mesh* GetMesh();
    /// Gives an active game object's mesh renderer the mesh, and the font's
    /// material where its first slot holds none.
    void SetupMeshRenderer();
    /// Lays the text out and copies it, scaled, flipped, anchored and offset,
    /// into the component's mesh.
    void ApplyToMesh();

private:
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ;
    short m_Alignment;
    short m_Anchor;
    float m_CharacterSize;
    float m_LineSpacing;
    float m_TabSize;
    int m_FontSize;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    bool m_RichText;
    Mesh* m_Mesh = nullptr;
};
}

typedef TextRenderingPrivate::TextMesh TextMesh;
