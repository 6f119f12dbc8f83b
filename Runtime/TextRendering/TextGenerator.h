#pragma once

// Lays out one UTF-16 string in one font: one quad per position into a
// caller-sized vertex buffer, line breaks and word wrapping, alignment, the
// height limit, and per position the caret and advance, per line its record.
// Coordinates are pixels at the font's size, x to the right, y downward, the
// first line's top at 0, lines aligned about x = 0.

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/TextRendering/TextFormatting.h"

namespace UI
{
/// The vertex record shared with scripts (60 bytes); the generator writes position, colour and first UV.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is 60 bytes");
}

namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;

/// One finished line: its first position, its height truncated toward zero, and its top.
struct TextLineRecord
{
    int startCharIdx;
    int height;
    float topY;
};
static_assert(sizeof(TextLineRecord) == 12, "line records are 12 bytes");

class NativeTextGenerator
{
public:
    enum { kMaxMaterials = 8, kMaxCharacters = 16382 };

    NativeTextGenerator(const UTF16String& text, Font& font, ColorRGBA32 color, int fontSize, float layoutScale,
                        Vector2f layoutExtents, bool richText, int fontStyle, float lineSpacing, int alignment,
                        int tabSize, bool pixelCorrect, float snapScale, float sizeScale, bool convertColorsForDevice,
                        bool keepOverflowingLines, bool alignToGlyphEdges, dynamic_array<UI::UIVertex>* vertices);

    /// Parses tags, prepares glyphs and buffers; true when the first line fits the height limit.
    bool Setup();
    /// Lays out everything; the fits result (false also when layout stopped early).
    bool ProcessString();
    Rectf GetBounds() const;
    /// Copies the result into the generator's mesh (made on first use) and gives it the carets.
    void SetMeshData(TextMeshGenerator& target) const;

    /// Adds offset to x and y of the first 4 × count vertices and, when given, of count carets.
    static void OffsetCharacters(Vector2f offset, UI::UIVertex* vertices, Vector2f* carets, int count);
    /// Setup, then (unless it failed and a fit is required) ProcessString.
    static bool InternalStringGenerator(NativeTextGenerator& generator, bool requireFit);

    // Results.
    int GetVertexCount() const { return m_VertexCount; }
    int GetCharacterCount() const { return m_CharacterCount; }
    int GetMaterialCount() const { return m_MaterialCount; }
    bool Fits() const { return m_Fits; }
    const dynamic_array<uint16_t>& GetIndices(int material) const { return m_Indices[material]; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const dynamic_array<float>& GetLineHeights() const { return m_LineHeights; }
    const dynamic_array<TextLineRecord>& GetLines() const { return m_Lines; }
    float GetBaseLineHeight() const { return m_BaseLineHeight; }
    /// The height of the line being laid out (the tallest glyph line of it so far).
    float GetCurrentLineHeight() const { return m_CurLineMax; }

private:
    float PixelCorrectRound(float v) const;
    float LineHeightOfSize(int size) const;
    float GetFontAscentForSize(float height) const;
    bool ProcessFormatForPosition();
    bool InsertCharacter(unsigned int c);
    void InsertSpace();
    bool InsertTab();
    bool InsertLineBreak();
    void RegisterNewLine(float height);
    bool WordWrap();
    void FixLineHorizontalOffset(int first, int last, int lastMoved);
    void Truncate(int index);
    UI::UIVertex* Quad(int position) { return m_Vertices->data() + 4 * (size_t)position; }
    void WriteEmptyQuad(int position, float x, float y);
    void MoveQuads(int first, int last, float dx, float dy, bool carets);
    ColorRGBA32 VertexColor(ColorRGBA32 color) const;

    // Inputs.
    UTF16String m_Text;
    Font& m_Font;
    ColorRGBA32 m_Color;
    int m_FontSize;
    float m_LayoutScale;
    Vector2f m_LayoutExtents;
    bool m_RichText;
    int m_FontStyle;
    float m_LineSpacing;
    int m_Alignment;
    int m_TabSize;
    bool m_PixelCorrect;
    float m_SnapScale;
    float m_SizeScale;
    bool m_ConvertColorsForDevice;
    bool m_KeepOverflowingLines;
    bool m_AlignToGlyphEdges;
    dynamic_array<UI::UIVertex>* m_Vertices;

    // Derived values and layout state.
    int m_EffectiveSize;
    float m_BaseLineHeight;
    float m_ExtraSpacing;
    float m_TabStop;
    Vector3f m_Pen;
    int m_CurrentPos;
    size_t m_NextChange;
    unsigned int m_PrevChar;
    int m_WordStart;
    float m_WordStartX;
    int m_LastWordEnd;
    int m_LineStart;
    int m_WhitespaceCount;
    float m_LineWidth;
    float m_WordWidth;
    float m_CurLineMax;
    float m_WidestLine;
    int m_CharacterCount;
    int m_VertexCount;
    bool m_Fits;
    std::vector<TextFormat> m_FormatStack;
    std::vector<TextFormatChange> m_Changes;

    // Outputs.
    dynamic_array<uint16_t> m_Indices[kMaxMaterials];
    int m_MaterialCount;
    dynamic_array<Vector2f> m_CursorPositions;
    dynamic_array<float> m_Advances;
    dynamic_array<float> m_LineHeights;
    dynamic_array<TextLineRecord> m_Lines;
};
}
