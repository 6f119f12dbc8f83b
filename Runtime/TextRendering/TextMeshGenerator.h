#pragma once

// Laid-out strings turned into meshes, cached in one list keyed by every
// layout input, reused while asked for, dropped after six unused frames or on
// a flush.

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Mesh;

namespace TextRenderingPrivate
{
class Font;
class NativeTextGenerator;

/// Where text sits in its rectangle: 0 upper left ... 8 lower right; Get also takes 9, no anchor.
enum TextAnchor { kUpperLeft, kUpperCenter, kUpperRight, kMiddleLeft, kMiddleCenter, kMiddleRight, kLowerLeft,
                  kLowerCenter, kLowerRight, kDontCare };
/// 0 left, 1 centre, 2 right; 3 derives it from the anchor.
enum TextAlignment { kLeft, kCenter, kRight, kAuto };
extern const int kTextAnchorToAlignment[9];

class TextMeshGenerator
{
public:
    ~TextMeshGenerator();

    /// The cached generator of these inputs, laid out on a miss; valid until the next
    /// garbage collection that finds it unused for six frames, or the next flush.
    static TextMeshGenerator* Get(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                  float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                  ColorRGBA32 color, float snapScale, int fontSize, int fontStyle);
    /// Destroys generators unused for six frames or more.
    static void GarbageCollect();
    /// Destroys every generator.
    static void Flush();
    /// The cached generators, in order.
    static const std::vector<TextMeshGenerator*>& GetGenerators();

    /// Where the text's origin goes inside rect.
    Vector2f GetTextOffset(const Rectf& rect) const;
    /// The caret before the character at index, in rect's coordinates.
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    /// The character index nearest to point.
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;

    // Fields, in order.
    Mesh* m_Mesh = nullptr;
    int m_Font = 0;
    Rectf m_Bounds;
    int m_Anchor = 0;
    bool m_PixelCorrect = false;
    float m_WrapWidth = 0.0f;
    int m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_RichText = false;
    int m_FontSize = 0;
    float m_SnapScale = 1.0f;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color;
    UTF16String m_UTF16Text;
    dynamic_array<Vector2f> m_CursorPos;
    int m_LastUsedFrame = 0;

private:
    void Generate();
};

/// A mesh made by code for text: reset, awake as created by code, hidden and not saved.
Mesh* NewHiddenTextMesh();

/// The default font: the built-in "Arial.ttf", looked up once.
Font* GetDefaultFont();
/// Forgets the default font (tests register another).
void ResetDefaultFont();
}

namespace TextRendering
{
typedef TextRenderingPrivate::TextMeshGenerator TextMeshGenerator;
}
