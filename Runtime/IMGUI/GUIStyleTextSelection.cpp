// Text fields drawn through a style: the background, then the cursor, the
// selection highlight or the composition underline, then the text over them.
// Every cursor, highlight and underline is a white rectangle in the GUI blend
// material.

#include <algorithm>
#include <cmath>

#include "Runtime/legacy-gui/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleHelpers.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

using IMGUI::MultiplyColors;

namespace
{
/// One filled rectangle of a cursor, highlight or underline.
void DrawFilledRect(const RectT<float>& rect, const ColorRGBAf& color)
{
    // GUIColorToRGBA32 packs the float colour here, so callers pass colours already multiplied by
    // the GUI tints.
    DrawGUITexture(rect, builtintex::GetWhiteTexture(), GUIColorToRGBA32(color), GetGUIBlendMaterial());
}

/// The area the text lies in: where lines start and how wide they are, with
/// the GUI clip rectangle set to it while the style clips its text.
class TextArea
{
public:
    // The constructor can change the GUI clip rectangle and the destructor puts it back, so the
    // object has to stay alive until the last rectangle of its caller is drawn. The style's
    // padding is taken off the rectangle before anything else.
    TextArea(const GUIStyle& style, GUIState& state, const RectT<float>& rect)
        : m_Visible(state.m_ClipState.GetVisibleRect())
    {
        GUIStyle::SetGUIClipRect(m_Visible);
        const RectT<float> p = IMGUI::PaddedRect(style.m_Padding, rect);
        if (style.m_TextClipping == 0)
        {
            // With clipping off, lines span the full padded width even where that reaches past the
            // visible area, and neither offset is added to the start.
            lineStart = p.x;
            lineWidth = p.width;
            return;
        }
        // Cut against the visible area before the offsets are added; an empty
        // area still draws (it is clipped away).
        const float x0 = std::max(p.x, m_Visible.x), x1 = std::min(p.x + p.width, m_Visible.x + m_Visible.width);
        // The same cut as for x. For example, a padded area from x = 10 to 110 in a visible area
        // from 0 to 80 gives x0 = 10, x1 = 80 and a width of 70; without overlap the width or
        // height becomes 0, not negative.
        const float y0 = std::max(p.y, m_Visible.y), y1 = std::min(p.y + p.height, m_Visible.y + m_Visible.height);
        const float width = std::max(0.0f, x1 - x0), height = std::max(0.0f, y1 - y0);
        lineStart = x0 + style.m_ContentOffset.x + style.m_ClipOffset.x;
        lineWidth = width;
        GUIStyle::SetGUIClipRect(
            RectT<float>(lineStart, y0 + style.m_ContentOffset.y + style.m_ClipOffset.y, width, height));
        m_Clipped = true;
    }
    ~TextArea()
    {
        // Only the clipping branch set a narrower rectangle, so only then is there something to
        // undo.
        if (m_Clipped)
            GUIStyle::SetGUIClipRect(m_Visible);
    }
    TextArea(const TextArea&) = delete;
    TextArea& operator=(const TextArea&) = delete;

    float lineStart = 0.0f;
    float lineWidth = 0.0f;

private:
    RectT<float> m_Visible;
    bool m_Clipped = false;
};
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const RectT<float>& rect, GUIContent& content, bool hover,
                                     bool active, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                     int first, int last, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor) const
{
    // A fixed size of 0 means "not fixed", and the caller's size is used. Position and size are
    // then each rounded to the nearest whole number, so 10.5 becomes 11.
    const float width = m_FixedWidth != 0.0f ? m_FixedWidth : rect.width;
    const float height = m_FixedHeight != 0.0f ? m_FixedHeight : rect.height;
    const RectT<float> r(std::floor(rect.x + 0.5f), std::floor(rect.y + 0.5f), std::floor(width + 0.5f),
                         std::floor(height + 0.5f));
    const GUIStyleState* styleState = GetGUIStyleState(state, hover, active, on, hasKeyboardFocus);
    DrawBackground(state, r, styleState);
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            // While composing, the range is underlined instead of highlighted. Passing last as
            // both ends makes DrawTextSelection take its cursor branch, so a cursor stands at the
            // end of the composition.
            DrawTextUnderline(state, r, content, first, last, styleState);
            DrawTextSelection(state, r, content, last, last, cursorColor, selectionColor);
        }
        else
            DrawTextSelection(state, r, content, first, last, cursorColor, selectionColor);
    }
    // The content comes after the highlight; drawn earlier, the text would be covered by it.
    DrawContent(state, r, content, styleState);
}

// Draws a one pixel wide cursor when first equals last, and otherwise a highlight of one to three
// rectangles. The two ends may come in either order.
void GUIStyle::DrawTextSelection(GUIState& state, const RectT<float>& rect, GUIContent& content, int first, int last,
                                 const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (state.m_OnGUIState.m_Enabled == 0)
        return;
    TextArea area(*this, state, rect);
    const float lineHeight = GetLineHeight();
    if (first == last)
    {
        // The cursor position includes the clip offset, which is taken off again before drawing
        // here and at the other position lookups.
        Vector2f q = GetCursorPixelPosition(rect, content, first) - m_ClipOffset;
        // A cursor behind the last character that lands on or past the right edge is pulled one
        // pixel back to the left.
        if (first == content.m_Text.length && q.x >= rect.x + rect.width)
            q.x -= 1.0f;
        DrawFilledRect(RectT<float>(q.x, q.y, 1.0f, lineHeight),
                       MultiplyColors(cursorColor, state.m_OnGUIState.m_Color));
        return;
    }
    const ColorRGBAf color = MultiplyColors(selectionColor, state.m_OnGUIState.m_Color);
    const Vector2f p1 = GetCursorPixelPosition(rect, content, std::min(first, last)) - m_ClipOffset;
    const Vector2f p2 = GetCursorPixelPosition(rect, content, std::max(first, last)) - m_ClipOffset;
    // Ends on different lines need the rest of the first line, a block for the lines between, and
    // the start of the last line. With p1 = (50, 0), p2 = (30, 40), a line height of 20 and lines
    // from x = 10 to 110, these are 60 wide at y = 0, 100 by 20 at y = 20, and 21 wide at y = 40.
    if (p1.y != p2.y)
    {
        DrawFilledRect(RectT<float>(p1.x, p1.y, area.lineStart + area.lineWidth - p1.x, lineHeight), color);
        DrawFilledRect(RectT<float>(area.lineStart, p1.y + lineHeight, area.lineWidth, p2.y - p1.y - lineHeight),
                       color);
        // A selection ending right at a line start covers nothing on that line, and the extra
        // pixel of width would leave a sliver there.
        if (p2.x != area.lineStart)
            DrawFilledRect(RectT<float>(area.lineStart, p2.y, p2.x - area.lineStart + 1.0f, lineHeight), color);
    }
    else
        DrawFilledRect(RectT<float>(p1.x, p1.y, p2.x - p1.x + 1.0f, lineHeight), color);
}

// Underlines the range line by line in the text's own colour, tinted by both the GUI colour and
// the content colour. styleState is read without a check, so it must not be null.
void GUIStyle::DrawTextUnderline(GUIState& state, const RectT<float>& rect, GUIContent& content, int first, int last,
                                 const GUIStyleState* styleState) const
{
    if (state.m_OnGUIState.m_Enabled == 0)
        return;
    TextArea area(*this, state, rect);
    const ColorRGBAf color = MultiplyColors(MultiplyColors(styleState->m_TextColor, state.m_OnGUIState.m_Color),
                                            state.m_OnGUIState.m_ContentColor);
    const Vector2f p1 = GetCursorPixelPosition(rect, content, std::min(first, last)) - m_ClipOffset;
    const Vector2f p2 = GetCursorPixelPosition(rect, content, std::max(first, last)) - m_ClipOffset;
    const float lineHeight = GetLineHeight();
    // At least one pixel thick: a line height of 20 gives 0.6, raised to 1, and an offset of 18; a
    // height of 40 gives 1.2 and 36.8.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const float offset = 0.95f * lineHeight - thickness; // at the foot of the line
    // The small margin keeps rounding in y from counting as one more line.
    const double end = (double)p2.y - 0.01;
    if (end <= p1.y)
    {
        DrawFilledRect(RectT<float>(p1.x, p1.y + offset, p2.x - p1.x + 1.0f, thickness), color);
        return;
    }
    float x = p1.x, y = p1.y;
    do
    {
        // Runs once for each line before the last. From y = 0 to p2.y = 40 with a line height of
        // 20, it draws at 0 and 20 and leaves y at 40 for the final piece, which stops at p2.x.
        DrawFilledRect(RectT<float>(x, y + offset, area.lineStart + area.lineWidth - x + 1.0f, thickness), color);
        y += std::ceil(lineHeight);
        x = area.lineStart;
    } while (y < end);
    DrawFilledRect(RectT<float>(area.lineStart, y + offset, p2.x - area.lineStart + 1.0f, thickness), color);
}

// Draws only the cursor. No TextArea is made here, so the clip rectangle stays as the caller set
// it.
void GUIStyle::DrawCursor(GUIState& state, const RectT<float>& rect, GUIContent& content, int position,
                          const ColorRGBAf& color) const
{
    if (state.m_OnGUIState.m_Enabled == 0)
        return;
    const Vector2f q = GetCursorPixelPosition(rect, content, position) - m_ClipOffset;
    DrawFilledRect(RectT<float>(q.x, q.y, 1.0f, GetLineHeight()), MultiplyColors(color, state.m_OnGUIState.m_Color));
}
