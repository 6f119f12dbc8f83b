// The measuring side of GUI styles (sizes, heights, widths, line height and
// cursor positions inside laid-out text) and the drawing of text fields with
// their cursor, selection highlight and composition underline.

#include <algorithm>
#include <cmath>

#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleHelpers.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

using IMGUI::MultiplyColors;
using IMGUI::Resolve;

namespace
{
enum
{
    kMaxLineHeightFontSize = 500,
    kWordWrapMinWidth = 32
};
const float kHeightProbe = 1000.0f;

Vector2f TextSize(TextRenderingPrivate::TextMeshGenerator* generator)
{
    return generator != nullptr ? Vector2f(generator->m_Bounds.width, generator->m_Bounds.height)
                                : Vector2f(0.0f, 0.0f);
}

RectT<float> Padded(const RectOffset& padding, const RectT<float>& rect)
{
    return RectT<float>(rect.x + padding.m_Left, rect.y + padding.m_Top, rect.width - padding.m_Left - padding.m_Right,
                        rect.height - padding.m_Top - padding.m_Bottom);
}
}

// Measuring.

float GUIStyle::GetLineHeight() const
{
    TextRendering::Font* font = GetCurrentFont();
    if (font == nullptr)
        return 0.0f;
    if (m_FontSize == 0 || font->m_FontSize == 0)
        return font->m_LineSpacing;
    return std::min(m_FontSize, (int)kMaxLineHeightFontSize) * font->m_LineSpacing / font->m_FontSize;
}

void GUIStyle::ComputeImageSizeBoundedWidth(const Vector2f& bound, Vector2f& size, const Vector2f& subtracted)
{
    const float width = bound.x - subtracted.x;
    size.y = size.y * width / size.x;
    size.x = width;
}

void GUIStyle::ComputeImageSizeBoundedHeight(const Vector2f& bound, Vector2f& size, const Vector2f& subtracted)
{
    const float height = bound.y - subtracted.y;
    size.x = size.x * height / size.y;
    size.y = height;
}

Vector2f GUIStyle::CalcSize(GUIContent& content) const
{
    return DoCalcSize(content, Vector2f(0.0f, 0.0f));
}

Vector2f GUIStyle::CalcSizeWithConstraints(GUIContent& content, const Vector2f& limit) const
{
    return DoCalcSize(content, limit);
}

Vector2f GUIStyle::DoCalcSize(GUIContent& content, const Vector2f& c) const
{
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);

    Vector2f text(0.0f, 0.0f);
    if (content.m_Text.length > 0 && m_ImagePosition != 2)
        text = TextSize(GetGenerator(RectT<float>(0.0f, 0.0f, 0.0f, 0.0f), content));

    Texture* image = Resolve<Texture>(content.m_Image);
    Vector2f img(0.0f, 0.0f);
    if (image != nullptr && m_ImagePosition != 3)
        img = Vector2f((float)image->GetDataWidth(), (float)image->GetDataHeight());

    Vector2f size(0.0f, 0.0f);
    switch (m_ImagePosition)
    {
        case 0: // image left of the text
            if (img.x > 0.0f)
            {
                const bool tooWide = c.x > 0.0f && img.x + text.x > c.x;
                if (c.y > 0.0f && img.y > c.y)
                {
                    if (tooWide && c.x / img.x <= c.y / img.y)
                        ComputeImageSizeBoundedWidth(c, img, text);
                    else
                        ComputeImageSizeBoundedHeight(c, img);
                }
                else if (tooWide)
                    ComputeImageSizeBoundedWidth(c, img, text);
            }
            size = Vector2f(img.x + text.x, std::max(img.y, text.y));
            break;
        case 1: // image above the text
            if (img.y > 0.0f)
            {
                const bool tooWide = c.x > 0.0f && img.x > c.x;
                if (c.y > 0.0f && text.y + img.y > c.y)
                {
                    if (tooWide && c.x / img.x <= c.y / img.y)
                        ComputeImageSizeBoundedWidth(c, img);
                    else
                        ComputeImageSizeBoundedHeight(c, img, text);
                }
                else if (tooWide)
                    ComputeImageSizeBoundedWidth(c, img);
            }
            size = Vector2f(std::max(img.x, text.x), img.y + text.y);
            break;
        case 2:
            size = img;
            break;
        case 3:
            size = text;
            break;
        default:
            break;
    }

    if (m_ImagePosition != 2 && image == nullptr && content.m_Text.length == 0)
        size.y = GetLineHeight();

    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : size.x + m_Padding.m_Left + m_Padding.m_Right,
                    m_FixedHeight != 0.0f ? m_FixedHeight : size.y + m_Padding.m_Top + m_Padding.m_Bottom);
}

float GUIStyle::CalcHeight(GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    Texture* image = Resolve<Texture>(content.m_Image);
    const float imageHeight = image != nullptr ? (float)image->GetDataHeight() : 0.0f;
    const float textHeight = TextSize(GetGenerator(RectT<float>(0.0f, 0.0f, width, kHeightProbe), content)).y;
    float height = 0.0f;
    switch (m_ImagePosition)
    {
        case 0: height = std::max(imageHeight, textHeight); break;
        case 1: height = imageHeight + textHeight; break;
        case 2: height = imageHeight; break;
        case 3: height = textHeight; break;
        default: break;
    }
    return height + m_Padding.m_Top + m_Padding.m_Bottom;
}

void GUIStyle::CalcMinMaxWidth(GUIContent& content, float* minWidth, float* maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        *minWidth = *maxWidth = m_FixedWidth;
        return;
    }
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return;
    // The text on one line, whatever the word wrap and the image position say.
    const float textWidth =
        TextSize(text->TMGenGet(content.m_Text, GetCurrentFont(), m_Alignment, 3, 0.0f, 16.0f, 1.0f, m_RichText, true,
                                ColorRGBA32(255, 255, 255, 255), GetGUIState().m_PixelsPerPoint, m_FontSize,
                                m_FontStyle))
            .x;
    *maxWidth = textWidth;
    *minWidth = m_WordWrap ? std::min(textWidth, (float)kWordWrapMinWidth) : textWidth;
    if (content.m_Image != 0)
    {
        if (Texture* image = Resolve<Texture>(content.m_Image))
        {
            const float imageWidth = (float)image->GetDataWidth();
            switch (m_ImagePosition)
            {
                case 0:
                    *minWidth += imageWidth;
                    *maxWidth += imageWidth;
                    break;
                case 1:
                    *minWidth = std::max(*minWidth, imageWidth);
                    *maxWidth = std::max(*maxWidth, imageWidth);
                    break;
                case 2:
                    *minWidth = *maxWidth = imageWidth;
                    break;
                default:
                    break;
            }
        }
    }
    *minWidth += m_Padding.m_Left + m_Padding.m_Right;
    *maxWidth += m_Padding.m_Left + m_Padding.m_Right;
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const
{
    TextRendering::ITextRendering* rendering = TextRendering::GetITextRendering();
    if (rendering == nullptr)
        return 0;
    return rendering->FontGetNumCharactersThatFitWithinWidth(
        GetCurrentFont(), text, width - m_Padding.m_Left - m_Padding.m_Right, m_FontSize, m_FontStyle);
}

Vector2f GUIStyle::GetCursorPixelPosition(const RectT<float>& rect, GUIContent& content, int index) const
{
    TextRenderingPrivate::TextMeshGenerator* generator = GetGenerator(rect, content);
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector2f position =
        TextRendering::GetITextRendering()->TMGenGetCursorPosition(generator, Padded(m_Padding, rect), index);
    return position + m_ContentOffset + m_ClipOffset;
}

int GUIStyle::GetCursorStringIndex(const RectT<float>& rect, GUIContent& content, const Vector2f& position) const
{
    TextRenderingPrivate::TextMeshGenerator* generator = GetGenerator(rect, content);
    if (generator == nullptr)
        return 0;
    return TextRendering::GetITextRendering()->TMGenGetCursorIndexAtPosition(
        generator, Padded(m_Padding, rect), position - m_ContentOffset - m_ClipOffset);
}

// Text fields.

namespace
{
/// One filled rectangle of a cursor, highlight or underline.
void DrawFilledRect(const RectT<float>& rect, const ColorRGBAf& color)
{
    DrawGUITexture(rect, builtintex::GetWhiteTexture(), GUIColorToRGBA32(color), GetGUIBlendMaterial());
}

/// The area the text lies in: where lines start and how wide they are, with
/// the GUI clip rectangle set to it while the style clips its text.
class TextArea
{
public:
    TextArea(const GUIStyle& style, GUIState& state, const RectT<float>& rect)
        : m_Visible(state.m_ClipState.GetVisibleRect())
    {
        GUIStyle::SetGUIClipRect(m_Visible);
        const RectT<float> p = Padded(style.m_Padding, rect);
        if (style.m_TextClipping == 0)
        {
            lineStart = p.x;
            lineWidth = p.width;
            return;
        }
        // Cut against the visible area before the offsets are added; an empty
        // area still draws (it is clipped away).
        const float x0 = std::max(p.x, m_Visible.x), x1 = std::min(p.x + p.width, m_Visible.x + m_Visible.width);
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
            DrawTextUnderline(state, r, content, first, last, styleState);
            DrawTextSelection(state, r, content, last, last, cursorColor, selectionColor);
        }
        else
            DrawTextSelection(state, r, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(state, r, content, styleState);
}

void GUIStyle::DrawTextSelection(GUIState& state, const RectT<float>& rect, GUIContent& content, int first, int last,
                                 const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (state.m_OnGUIState.m_Enabled == 0)
        return;
    TextArea area(*this, state, rect);
    const float lineHeight = GetLineHeight();
    if (first == last)
    {
        Vector2f q = GetCursorPixelPosition(rect, content, first) - m_ClipOffset;
        if (first == content.m_Text.length && q.x >= rect.x + rect.width)
            q.x -= 1.0f;
        DrawFilledRect(RectT<float>(q.x, q.y, 1.0f, lineHeight), MultiplyColors(cursorColor, state.m_OnGUIState.m_Color));
        return;
    }
    const ColorRGBAf color = MultiplyColors(selectionColor, state.m_OnGUIState.m_Color);
    const Vector2f p1 = GetCursorPixelPosition(rect, content, std::min(first, last)) - m_ClipOffset;
    const Vector2f p2 = GetCursorPixelPosition(rect, content, std::max(first, last)) - m_ClipOffset;
    if (p1.y != p2.y)
    {
        DrawFilledRect(RectT<float>(p1.x, p1.y, area.lineStart + area.lineWidth - p1.x, lineHeight), color);
        DrawFilledRect(RectT<float>(area.lineStart, p1.y + lineHeight, area.lineWidth, p2.y - p1.y - lineHeight),
                       color);
        if (p2.x != area.lineStart)
            DrawFilledRect(RectT<float>(area.lineStart, p2.y, p2.x - area.lineStart + 1.0f, lineHeight), color);
    }
    else
        DrawFilledRect(RectT<float>(p1.x, p1.y, p2.x - p1.x + 1.0f, lineHeight), color);
}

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
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const float offset = 0.95f * lineHeight - thickness; // at the foot of the line
    const double end = (double)p2.y - 0.01;
    if (end <= p1.y)
    {
        DrawFilledRect(RectT<float>(p1.x, p1.y + offset, p2.x - p1.x + 1.0f, thickness), color);
        return;
    }
    float x = p1.x, y = p1.y;
    do
    {
        DrawFilledRect(RectT<float>(x, y + offset, area.lineStart + area.lineWidth - x + 1.0f, thickness), color);
        y += std::ceil(lineHeight);
        x = area.lineStart;
    } while (y < end);
    DrawFilledRect(RectT<float>(area.lineStart, y + offset, p2.x - area.lineStart + 1.0f, thickness), color);
}

void GUIStyle::DrawCursor(GUIState& state, const RectT<float>& rect, GUIContent& content, int position,
                          const ColorRGBAf& color) const
{
    if (state.m_OnGUIState.m_Enabled == 0)
        return;
    const Vector2f q = GetCursorPixelPosition(rect, content, position) - m_ClipOffset;
    DrawFilledRect(RectT<float>(q.x, q.y, 1.0f, GetLineHeight()), MultiplyColors(color, state.m_OnGUIState.m_Color));
}
