#pragma once

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

namespace TextRenderingPrivate
{
class Font;
}
namespace TextRendering
{
typedef TextRenderingPrivate::Font Font;
}
namespace TextRenderingPrivate
{
class TextMeshGenerator;
}
class Texture2D;
class DizoDadurized;
struct GUIContent;
class UTF16String;
struct GUIState;
namespace Orvel
{
class Material;
}

/// Offsets of the four edges of a rectangle, in pixels.
struct RectOffset
{
    int m_Left = 0;
    int m_Right = 0;
    int m_Top = 0;
    int m_Bottom = 0;
};

/// How a GUI element looks in one state: a background image (a Texture2D by
/// instance ID, 0 for none) and a text colour.
struct GUIStyleState
{
    int m_Background = 0;
    ColorRGBAf m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
};

/// How an immediate-mode GUI element looks: its states, offsets, font and text
/// settings. Defaults are those of a new managed style.
class GUIStyle
{
public:
    OrvelStr m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    /// A Font by instance ID; 0 is the default font.
    int m_Font = 0;
    /// A text anchor, 0 (upper left) to 8 (lower right).
    int m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    /// 0 lets content overflow; any other value clips it.
    int m_TextClipping = 0;
    /// 0 image left of the text, 1 image above, 2 image only, 3 text only.
    int m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    /// 0 is not fixed.
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    /// 0 is the font's own size.
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;
    /// An extra shift of the content's clip rectangle and cursor positions (text
    /// fields set it); never serialized.
    Vector2f m_ClipOffset;

    // Drawing.

    /// Draws the element of a control: the state from the mouse and keyboard, then tooltips.
    void Draw(GUIState& state, const RectT<float>& rect, GUIContent& content, int controlID, bool on) const;
    /// Draws with the given flags; no tooltips.
    void Draw(GUIState& state, const RectT<float>& rect, GUIContent& content, bool hover, bool active, bool on,
              bool hasKeyboardFocus) const;
    /// The state to draw with; always one with a background or m_Normal.
    const GUIStyleState* GetGUIStyleState(GUIState& state, bool hover, bool active, bool on,
                                          bool hasKeyboardFocus) const;
    void DrawBackground(GUIState& state, const RectT<float>& rect, const GUIStyleState* styleState) const;
    void DrawContent(GUIState& state, const RectT<float>& rect, GUIContent& content,
                     const GUIStyleState* styleState) const;
    /// Places image and text inside r (see GUIStyle.cpp); the rectangles are left alone for an unknown position.
    static void CalcContentRects(const RectT<float>& r, Vector2f imageSize, Vector2f textSize, RectT<float>& imageRect,
                                 RectT<float>& textRect, float& contentWidth, float& contentHeight, int imagePosition,
                                 int alignment, const Vector2f& contentOffset);
    /// The rectangle with the fixed width and height where those are set.
    RectT<float> ClampRect(const RectT<float>& rect) const;
    static void SetMouseTooltip(GUIState& state, const UTF16String& tooltip, const RectT<float>& rect);
    /// The text generator of the content in the padded rectangle, in the normal text colour.
    TextRenderingPrivate::TextMeshGenerator* GetGenerator(const RectT<float>& rect, GUIContent& content) const;
    TextRenderingPrivate::TextMeshGenerator* GetGenerator(const RectT<float>& rect, GUIContent& content,
                                                          ColorRGBA32 color) const;
    /// Draws a laid-out text at the rectangle with the GUI text material.
    void RenderText(const RectT<float>& textRect, TextRenderingPrivate::TextMeshGenerator& generator) const;

    // Measuring (GUIStyleMeasure.cpp): sizes include the padding unless fixed.

    /// DoCalcSize without a limit.
    Vector2f CalcSize(GUIContent& content) const;
    /// DoCalcSize with a limit; 0 or below in a direction is no limit there.
    Vector2f CalcSizeWithConstraints(GUIContent& content, const Vector2f& limit) const;
    Vector2f DoCalcSize(GUIContent& content, const Vector2f& limit) const;
    /// The height the content needs at the width.
    float CalcHeight(GUIContent& content, float width) const;
    /// The smallest and largest useful widths; both left alone without the text module.
    void CalcMinMaxWidth(GUIContent& content, float* minWidth, float* maxWidth) const;
    /// The height of one line of the current font (0 without a font).
    float GetLineHeight() const;
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;
    /// The cursor's pixel position at the string index of the laid-out text.
    Vector2f GetCursorPixelPosition(const RectT<float>& rect, GUIContent& content, int index) const;
    /// The string index at the pixel position of the laid-out text.
    int GetCursorStringIndex(const RectT<float>& rect, GUIContent& content, const Vector2f& position) const;
    /// Shrinks size to the width of bound less subtracted, keeping its aspect ratio.
    static void ComputeImageSizeBoundedWidth(const Vector2f& bound, Vector2f& size,
                                             const Vector2f& subtracted = Vector2f(0.0f, 0.0f));
    /// Shrinks size to the height of bound less subtracted, keeping its aspect ratio.
    static void ComputeImageSizeBoundedHeight(const Vector2f& bound, Vector2f& size,
                                              const Vector2f& subtracted = Vector2f(0.0f, 0.0f));

    // Text fields (GUIStyleTextSelection.cpp): cursor, selection and composition underline.

    /// The whole text field: background, then cursor, selection or underline
    /// (with keyboard focus only), then the text over them.
    void DrawWithTextSelection(GUIState& state, const RectT<float>& rect, GUIContent& content, bool hover,
                               bool active, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                               int first, int last, const ColorRGBAf& cursorColor,
                               const ColorRGBAf& selectionColor) const;
    /// A cursor when first equals last, else the highlight of the span.
    void DrawTextSelection(GUIState& state, const RectT<float>& rect, GUIContent& content, int first, int last,
                           const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    /// Underlines the span in the state's text colour.
    void DrawTextUnderline(GUIState& state, const RectT<float>& rect, GUIContent& content, int first, int last,
                           const GUIStyleState* styleState) const;
    void DrawCursor(GUIState& state, const RectT<float>& rect, GUIContent& content, int position,
                    const ColorRGBAf& color) const;

    // Drawing resources shared by every style.

    /// Stores the GUI clip rectangle and writes the matrix that maps it onto the
    /// opaque inside of the clip texture into the device's built-in matrix slot.
    static void SetGUIClipRect(const RectT<float>& rect);
    static RectT<float> GetGUIClipRect();
    /// The 16 x 16 alpha texture the GUI shaders cut against; null before InitializeGUIClipTexture.
    static Texture2D* GetClipTexture();
    /// Font or null: its instance ID becomes the default font (0 for null).
    static void SetDefaultFont(TextRendering::Font* font);
    /// The default font, refilled from the built-in "Arial.ttf" when unset or gone.
    static TextRendering::Font* GetDefaultFont();
    /// The built-in "Arial.ttf"; logs when it is missing.
    static TextRendering::Font* GetBuiltinFont();
    /// The style's font, else the default font (not refilled), else the built-in one.
    TextRendering::Font* GetCurrentFont() const;
};

/// Channels clamped below at 0; above 1 gives 255, else channel x 255 + 0.5 truncated.
ColorRGBA32 GUIColorToRGBA32(const ColorRGBAf& color);

namespace IMGUI
{
/// The text module's generator for the content (null without the module, or
/// for a wrapped image-only element).
TextRenderingPrivate::TextMeshGenerator* GetGenerator(const RectT<float>& rect, const GUIContent& content,
                                                      TextRendering::Font* font, int anchor, bool wordWrap,
                                                      bool richText, ColorRGBA32 color, float pixelsPerPoint,
                                                      int fontSize, int fontStyle, int imagePosition);
}

/// Builds the clip texture once and publishes it as "_GUIClipTexture".
void InitializeGUIClipTexture();
/// Filler of the clip texture: 255 inside, 0 on the one-texel border.
void GUIClipTexture(Texture2D* texture, uint8_t* texel, int x, int y, int width, int height);
/// The materials of the built-in GUI shaders, made on first use (null when the shader is missing).
Orvel::Material* GetGUIBlitMaterial();
Orvel::Material* GetGUIBlendMaterial();
Orvel::Material* GetGUITextMaterial();
/// The built-in skin of the mode (only mode 0, the game skin, exists), or null.
DizoDadurized* GetBuiltinSkin(int skinMode);
/// The game skin, whatever the mode.
DizoDadurized* GetDefaultSkin(int skinMode);
